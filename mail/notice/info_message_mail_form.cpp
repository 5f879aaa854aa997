/*
 * The new-mail notice, built in code: a framed panel holding read-only, centred text, with a close
 * button beneath it. The global InfoMessageMailForm points at the live form; the constructor sets
 * it and the destructor clears it. WA_DeleteOnClose makes closing destroy the form.
 * ShowNewMailNotice and AddNewMailNotice create the form on demand, set or extend its text and
 * show it. Showing it, or re-sizing it while visible, runs FormShow, which fits text, panel and
 * window height to the line count.
 */
#include "mail/notice/info_message_mail_form.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>

#include "monitor/layout/form_settings.h"
#include "monitor/layout/looks.h"
#include "platform/base/timer.h"
#include "platform/qt/qt_screens.h"

namespace zuv {

TInfoMessageMailForm* InfoMessageMailForm = nullptr;

TInfoMessageMailForm::TInfoMessageMailForm(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint) {
    InfoMessageMailForm = this;
    setObjectName("InfoMessageMailForm");
    setWindowTitle(QStringLiteral("Informace"));
    // Closing deletes the form; the destructor then clears the global, so the next notice builds a
    // new form.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(204, 161);
    Panel = new QFrame(this);
    Panel->setObjectName("Panel");
    Panel->setFrameShape(QFrame::StyledPanel);
    Panel->setGeometry(4, 4, 197, 125);
    InfoText = new QTextEdit(Panel);
    InfoText->setObjectName("InfoText");
    InfoText->setReadOnly(true);
    InfoText->setFocusPolicy(Qt::NoFocus);
    InfoText->setFrameShape(QFrame::NoFrame);
    InfoText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    InfoText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    InfoText->setGeometry(7, 7, 183, 109);  // 7 + lines + 8 is the panel
    // As designed: bold 8 points (the default sans-serif family stands for "MS Sans Serif").
    QFont bold = InfoText->font();
    bold.setPointSize(8);
    bold.setBold(true);
    ApplyLooksFont(InfoText, TLooksFont{bold, 1, clHighlightText});
    ApplyBackground(InfoText, clHighlight);
    BtnCancel = new QPushButton(QStringLiteral("&Zavřít"), this);
    BtnCancel->setObjectName("BtnCancel");
    BtnCancel->setGeometry(122, 133, 75, 25);
    BtnCancel->setDefault(true);
    BtnCancel->setFocus();
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
    // A settings failure is reported, and the form is still built.
    try {
        LoadFormSettings(this);
    } catch (...) {
        HandleApplicationException();
    }
}

TInfoMessageMailForm::~TInfoMessageMailForm() {
    try {
        SaveFormSettings(this);
    } catch (...) {
        HandleApplicationException();
    }
    // Cleared only when the global still names this form, since a later form may have replaced it.
    if (InfoMessageMailForm == this) InfoMessageMailForm = nullptr;
}

std::string TInfoMessageMailForm::Text() const {
    QString t = InfoText->toPlainText();
    // Lines come back separated by CR, the separator AddNewMailNotice joins with and SetText
    // accepts.
    t.replace('\n', '\r');
    return t.toStdString();
}

void TInfoMessageMailForm::SetText(const std::string& text) {
    InfoText->setPlainText(TextWithLineFeeds(text));
    // Selects the whole document so the centring reaches every block, not only the one at the
    // cursor.
    QTextCursor all(InfoText->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    all.mergeBlockFormat(centred);
}

void TInfoMessageMailForm::FormShow() {
    const QFont f = InfoText->font();
    // Falls back to the pixel size when the font is set in pixels.
    const int points = f.pointSize() > 0 ? f.pointSize() : f.pixelSize();
    // Each line takes points + 10 pixels. Example: three lines at 8 points give 54, so the panel
    // is 7 + 54 + 8 = 69, the button sits at 77 and the window is 106 high.
    int textHeight = ShownTextLines(*InfoText) * (points + 10);
    // A long list of accounts or rules must not push the button off the screen.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().height() - 80 : textHeight + 53;
    // Always allows at least one line, however little room the screen leaves.
    const int maxText = std::max(points + 10, room - InfoText->y() - 8 - 37 - 4);
    InfoText->setVerticalScrollBarPolicy(textHeight > maxText ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    textHeight = std::min(textHeight, maxText);
    InfoText->resize(InfoText->width(), textHeight);
    Panel->resize(Panel->width(), InfoText->y() + textHeight + 8);
    // With the button hidden, the window ends 8 pixels below the panel.
    if (BtnCancel->isVisibleTo(this)) {
        BtnCancel->move(BtnCancel->x(), Panel->height() + 8);
        setFixedHeight(Panel->height() + 37);
    } else {
        setFixedHeight(Panel->height() + 8);
    }
}

void TInfoMessageMailForm::BtnCancelClick() { close(); }

void TInfoMessageMailForm::showEvent(QShowEvent* event) {
    FormShow();
    QWidget::showEvent(event);
}

// The notice stays visible above everything while the watcher hides in the notification
// area: on activation it leaves its owner and stays top-most.
void TInfoMessageMailForm::changeEvent(QEvent* event) {
    // Runs only while the form still has a parent, so it runs once. setParent hides the widget, so
    // the frame position is taken first and the form is moved back and shown again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && parentWidget()) {
        const QPoint at = FrameGeometry(this).topLeft();
        setParent(nullptr, windowFlags() | Qt::WindowStaysOnTopHint);
        MoveFrameTo(this, at);
        show();
    }
    QWidget::changeEvent(event);
}

void ShowNewMailNotice(QWidget* owner, const std::string& text) {
    if (!InfoMessageMailForm) new TInfoMessageMailForm(owner);
    InfoMessageMailForm->SetText(text);
    // A hidden form is sized by showEvent, so FormShow runs here only for one already shown.
    if (InfoMessageMailForm->isVisible()) InfoMessageMailForm->FormShow();
    InfoMessageMailForm->show();
}

void AddNewMailNotice(QWidget* owner, const std::string& text) {
    if (!InfoMessageMailForm) new TInfoMessageMailForm(owner);
    const std::string old = InfoMessageMailForm->Text();
    // A substring test: a text already contained anywhere, even inside a longer line, leaves the
    // notice unchanged, though it is still shown.
    if (old.find(text) == std::string::npos) {
        InfoMessageMailForm->SetText(old.empty() ? text : old + "\r" + text);
        if (InfoMessageMailForm->isVisible()) InfoMessageMailForm->FormShow();
    }
    InfoMessageMailForm->show();
}

}  // namespace zuv

/*
 * Builds the notice window's fixed layout in code, fills it from each TNotice and keeps one
 * countdown per entry that hangs up that entry's call when it runs out. ShowNotice frees stopped
 * countdowns, then replaces or stops the notice's entry's countdown and shows the window;
 * showEvent sizes the window to its text just before it appears. Each countdown's timer callback
 * holds a raw pointer into countdowns_, and ShowNotice erases only countdowns whose timer is
 * disabled. Colour and font are kept in fields, while stay-on-top and border style are read back
 * from the window flags through the looks helpers.
 */
#include "monitor/notice/info_message_form.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextEdit>
#include <QWindow>
#include <algorithm>

#include "monitor/layout/looks.h"
#include "platform/base/format.h"

namespace zuv {

// The destructor clears this only while it still points at that window, so an older window going
// away never clears a newer one.
TInfoMessageForm* InfoMessageForm = nullptr;

namespace {

const char* const kHangUp = "Zavěsit";

// For example, a counter of 7 gives the hang-up caption followed by " - 7".
QString HangUpCaption(int counter) { return QString::fromUtf8(kHangUp) + " - " + QString::number(counter); }

}  // namespace

TInfoMessageForm::TInfoMessageForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint) {
    InfoMessageForm = this;
    setObjectName("InfoMessageForm");
    setWindowTitle(QStringLiteral("Informace"));
    // Closing deletes the window, which runs the destructor: the layout is saved and every
    // countdown is dropped.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(204, 161);

    Panel = new QFrame(this);
    Panel->setObjectName("Panel");
    Panel->setFrameShape(QFrame::StyledPanel);
    Panel->setGeometry(4, 4, 197, 125);
    // Presses on Panel are watched so that a borderless window can also be dragged by the panel.
    Panel->installEventFilter(this);
    const char* const captions[] = {"Připojení:", "Doba spojení:", "Protelefonováno:"};
    QLineEdit** edits[] = {&Edit1, &Edit2, &Edit3};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QString::fromUtf8(captions[i]), Panel);
        label->setGeometry(6, 8 + 24 * i, 90, 21);
        auto* edit = new QLineEdit(Panel);
        edit->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        edit->setReadOnly(true);
        edit->setGeometry(98, 8 + 24 * i, 92, 21);
        *edits[i] = edit;
    }
    InfoText = new QTextEdit(Panel);
    InfoText->setObjectName("InfoText");
    InfoText->setReadOnly(true);
    InfoText->setFrameShape(QFrame::NoFrame);
    InfoText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    InfoText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // This height is provisional; SizeToText sets the real height from the number of lines shown.
    InfoText->setGeometry(6, 82, 185, 35);

    BtnOK = new QPushButton(QString::fromUtf8(kHangUp), this);
    BtnOK->setObjectName("BtnOK");
    BtnOK->setGeometry(36, 133, 75, 25);
    BtnCancel = new QPushButton(QStringLiteral("Zavřít"), this);
    BtnCancel->setObjectName("BtnCancel");
    BtnCancel->setGeometry(122, 133, 75, 25);
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });

    // As designed: the notice text bold, in the highlight colours.
    QFont bold = InfoText->font();
    bold.setBold(true);
    // These defaults are set before FormCreate, so a stored layout loaded there replaces them.
    SetLooksColor(clHighlight);
    SetLooksFont(TLooksFont{bold, 1, clHighlightText});
    FormCreate();
}

TInfoMessageForm::~TInfoMessageForm() {
    countdowns_.clear();
    try {
        // A failing save is passed to HandleApplicationException and does not leave the
        // destructor.
        SaveFormSettings(this);
    } catch (...) {
        HandleApplicationException();
    }
    if (InfoMessageForm == this) InfoMessageForm = nullptr;
}

void TInfoMessageForm::FormCreate() {
    try {
        LoadFormSettings(this);
    } catch (...) {
        HandleApplicationException();
    }
}

void TInfoMessageForm::ShowNotice(const TNotice& notice) {
    // Frees countdowns that have already stopped (finished, cancelled or replaced); running ones
    // stay, including other entries'.
    std::erase_if(countdowns_, [](const auto& c) { return !c->Timer1.Enabled(); });
    entry_ = notice.EntryName;
    Edit1->setText(QString::fromStdString(notice.EntryName));
    Edit2->setText(QString::fromStdString(notice.Duration));
    InfoText->setPlainText(TextWithLineFeeds(notice.Text));
    QTextCursor all(InfoText->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // Merging into a whole-document selection centres every paragraph and leaves the character
    // formats untouched.
    all.mergeBlockFormat(centred);
    BtnOK->setVisible(notice.HangUpButton);
    BtnCancel->setVisible(notice.CloseButton);
    Edit3->setText(QString::fromStdString(FormatFloat("0.00", notice.Price)));
    if (notice.AutoHangUp) {
        // A fresh countdown for this entry; the countdowns of other entries run on untouched.
        StopCountdown(notice.EntryName);
        auto countdown = std::make_unique<TCountdown>();
        countdown->EntryName = notice.EntryName;
        countdown->Handle = notice.Handle;
        // The button starts at 10; ticks one to nine show 9 down to 1, and the tenth tick, about
        // ten seconds in, hangs up.
        countdown->Counter = 9;
        TCountdown* raw = countdown.get();
        countdown->Timer1.SetInterval(1000);
        // The raw pointer stays valid because countdowns_ owns the countdown and erases it only
        // after its timer is disabled, or when the window is destroyed.
        countdown->Timer1.OnTimer = [this, raw](TTimer*) { Timer1Timer(raw); };
        countdown->Timer1.SetEnabled(true);
        countdowns_.push_back(std::move(countdown));
        BtnOK->setText(HangUpCaption(10));
    } else {
        // No automatic hang-up: a countdown still running for this entry is stopped, so a later
        // plain notice cancels a pending hang-up.
        StopCountdown(notice.EntryName);
        BtnOK->setText(QString::fromUtf8(kHangUp));
    }
    show();
    raise();
    activateWindow();
}

void TInfoMessageForm::showEvent(QShowEvent* event) {
    // Sized to its text as it becomes visible, before the window manager maps it: resized
    // once mapped, it could keep its old height, and Qt would hand the window manager a stale
    // position along with the new size.
    if (!event->spontaneous()) SizeToText();
    QWidget::showEvent(event);
}

void TInfoMessageForm::SizeToText() {
    const int lines = ShownTextLines(*InfoText);
    const QFont f = InfoText->font();
    // A font set in pixels reports a point size of -1, so the pixel size is used instead.
    const int points = f.pointSize() > 0 ? f.pointSize() : f.pixelSize();
    // For example, two shown lines in an 8-point font give a height of 2 × (8 + 10) = 36 pixels.
    InfoText->resize(InfoText->width(), lines * (points + 10));
    Panel->resize(Panel->width(), InfoText->y() + InfoText->height() + 8);
    // isVisibleTo reads the buttons' own visibility relative to this window, so it works while the
    // window is still hidden, before show() maps it.
    if (BtnOK->isVisibleTo(this) || BtnCancel->isVisibleTo(this)) {
        BtnOK->move(BtnOK->x(), Panel->height() + 8);
        BtnCancel->move(BtnCancel->x(), Panel->height() + 8);
        // The 37 pixels leave a gap of 8 above the 25-pixel buttons and 4 below them; without
        // buttons, only an 8-pixel margin is added.
        resize(width(), Panel->height() + 37);
    } else {
        resize(width(), Panel->height() + 8);
    }
}

std::string TInfoMessageForm::InfoLines() const { return InfoText->toPlainText().toStdString(); }

TInfoMessageForm::TCountdown* TInfoMessageForm::CountdownOf(const std::string& entryName) const {
    for (const auto& c : countdowns_)
        if (c->EntryName == entryName && c->Timer1.Enabled()) return c.get();
    return nullptr;
}

void TInfoMessageForm::StopCountdown(const std::string& entryName) {
    if (TCountdown* c = CountdownOf(entryName)) c->Timer1.SetEnabled(false);
}

bool TInfoMessageForm::CountdownRunning(const std::string& entryName) const { return CountdownOf(entryName) != nullptr; }

int TInfoMessageForm::CountdownCounter(const std::string& entryName) const {
    const TCountdown* c = CountdownOf(entryName);
    return c ? c->Counter : -1;
}

void TInfoMessageForm::Timer1Timer(TCountdown* countdown) {
    if (countdown->Counter >= 1) {
        // The caption is updated only for the entry being shown; the countdowns of other entries
        // tick without touching the button.
        if (countdown->EntryName == entry_) BtnOK->setText(HangUpCaption(countdown->Counter));
        --countdown->Counter;
        return;
    }
    // Ten seconds after the notice: hang up the call it was about. A hang-up that fails
    // raises, and the next tick tries again; once it went through, the countdown is over.
    if (HangUpConnection) HangUpConnection(countdown->EntryName, countdown->Handle);
    countdown->Timer1.SetEnabled(false);
}

void TInfoMessageForm::BtnOKClick() {
    // Passes handle 0, so the entry's current connection is hung up whatever call it is, unlike a
    // countdown, which passes its stored handle.
    if (HangUpConnection && !entry_.empty()) HangUpConnection(entry_, 0);
}

void TInfoMessageForm::BtnCancelClick() { close(); }

void TInfoMessageForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // While stay-on-top is set, the window is raised again each time it becomes active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && StayOnTop()) raise();
}

void TInfoMessageForm::mousePressEvent(QMouseEvent* event) {
    // Without a border the window is moved by dragging its body.
    if (event->button() == Qt::LeftButton && BorderStyle() == bsNone)
        if (QWindow* handle = windowHandle()) handle->startSystemMove();
    QWidget::mousePressEvent(event);
}

bool TInfoMessageForm::eventFilter(QObject* watched, QEvent* event) {
    // A left press on Panel starts the same borderless drag as a press on the window body, and the
    // event still goes on to its normal handling.
    if (watched == Panel && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && BorderStyle() == bsNone)
            if (QWindow* handle = windowHandle()) handle->startSystemMove();
    }
    return QWidget::eventFilter(watched, event);
}

bool TInfoMessageForm::StayOnTop() const { return IsStayOnTop(this); }

void TInfoMessageForm::SetStayOnTop(bool on) { zuv::SetStayOnTop(this, on); }

void TInfoMessageForm::SetLooksColor(TColor color) {
    color_ = color;
    // Only the text box takes the colour, not the panel or the window.
    ApplyBackground(InfoText, color);
}

void TInfoMessageForm::SetLooksFont(const TLooksFont& font) {
    font_ = font;
    ApplyLooksFont(InfoText, font);
}

TFormBorderStyle TInfoMessageForm::BorderStyle() const { return BorderStyleOf(this); }

void TInfoMessageForm::SetBorderStyle(TFormBorderStyle style) { zuv::SetBorderStyle(this, style); }

}  // namespace zuv

/*
 * Builds three small windows: a read-only table of system values, an about box with the program's
 * icon, version and registered owner and organisation, and a list of three support contacts that
 * open when clicked. Each constructor lays out its widgets and sets WA_DeleteOnClose, so closing a
 * window also deletes it. The information and support windows restore a saved layout when built,
 * and their destructors save it again. Each destructor resets the matching global pointer only
 * while it still names that window, so the pointer never outlives the window it names. F1 in any
 * of the three raises a help event with that window's own context number.
 */
#include "monitor/smallforms/info_forms.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "monitor/layout/form_settings.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/base/timer.h"

namespace zuv {

// Each pointer is null unless set elsewhere; a window's destructor resets only its own pointer.
TInformationForm* InformationForm = nullptr;
TAboutForm* AboutForm = nullptr;
TSupportForm* SupportForm = nullptr;

// The support window passes each link string whole to ShellOpen; only the text it shows drops a
// mailto: prefix.
const TSupportContact kSupportContacts[3] = {
    {"WWW:", "https://www.example.com/zuv/"},
    {"E-mail: prodej a distribuce", "mailto:prodej@example.com"},
    {"E-mail: technická podpora", "mailto:podpora@example.com"},
};

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A sunken horizontal rule, parented so that Qt frees it with the window.
QFrame* Separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// F1 opens the window's topic of the help file.
bool HelpKey(QKeyEvent* e, int context) {
    // Returning true tells the caller the key is consumed; every other key falls through to the
    // base class handler and keeps its usual behaviour.
    if (e->key() != Qt::Key_F1) return false;
    PlatformEvent("HELP", {ProgramFile("Zuv.hlp"), std::to_string(context)});
    return true;
}

// Adds a Close button under the given layout, pushed to the right by the stretch; closing deletes
// the window, because every window here sets WA_DeleteOnClose.
QPushButton* CloseButton(QWidget* w, QBoxLayout* layout) {
    auto* row = new QHBoxLayout();
    row->addStretch();
    auto* b = new QPushButton("Zavřít", w);
    b->setDefault(true);
    QObject::connect(b, &QPushButton::clicked, w, [w] { w->close(); });
    row->addWidget(b);
    layout->addLayout(row);
    return b;
}

}  // namespace

// ---- TInformationForm ----

TInformationForm::TInformationForm(QWidget* owner, const TInformation& info) : QWidget(owner, Qt::Tool) {
    setObjectName("InformationForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Informace");
    auto* top = new QVBoxLayout(this);
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* form = new QFormLayout(panel);
    // Errors while restoring the saved layout are reported through ReportErrors and do not stop
    // construction.
    ReportErrors([this] { LoadFormSettings(this); });
    // Values become text before they reach the labels. The version row joins two fields with a
    // space, e.g. "4.0" and "1381" give "4.0 1381", and the memory rows append their unit, e.g.
    // 65536 becomes "65536 Kb".
    const std::pair<const char*, std::string> rows[] = {
        {"Počítač:", info.NetComputerName},
        {"Uživatel:", info.NetUserName},
        {"Organizace:", info.RegOrganisation},
        {"Systém:", info.ProductName},
        {"Verze:", info.VersionNumber + " " + info.BuildNumber},
        {"Procesor:", info.ProcessorArchitecture + " " + info.ProcessorLevel},
        {"Paměť:", std::to_string(info.PhysMemTotal) + " Kb"},
        {"Volná fyzická paměť:", std::to_string(info.PhysMemAvail) + " Kb"},
        {"Použitá fyzická paměť:", std::to_string(info.PhysMemUsage) + " %"},
    };
    // Each caption becomes its value label's object name, so Value finds the label with findChild;
    // the caption must match exactly, colon included, e.g. Value("Paměť:").
    for (const auto& [caption, value] : rows) {
        auto* v = new QLabel(Q(value), panel);
        v->setObjectName(caption);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(new QLabel(caption, panel), v);
    }
    top->addWidget(panel);
    CloseButton(this, top);
}

TInformationForm::~TInformationForm() {
    ReportErrors([this] { SaveFormSettings(this); });
    // The pointer is compared with this so that deleting an older window does not clear a newer
    // one already stored there.
    if (InformationForm == this) InformationForm = nullptr;
}

// Returns null when no child label carries that object name.
QLabel* TInformationForm::Value(const QString& caption) const { return findChild<QLabel*>(caption); }

void TInformationForm::keyPressEvent(QKeyEvent* e) {
    if (!HelpKey(e, 25)) QWidget::keyPressEvent(e);
}

// ---- TAboutForm ----

TAboutForm::TAboutForm(QWidget* owner, const TInformation& info) : QDialog(owner) {
    setObjectName("AboutForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("O aplikaci");
    // Only the system menu's close among the border icons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    auto* top = new QVBoxLayout(this);
    auto* head = new QHBoxLayout();
    Image1 = new QLabel(this);
    const std::string exe = ProgramExecutable();
    QIcon icon = QApplication::windowIcon();
    // Icons are tried in order: the application's window icon, then the icon the file system gives
    // the executable (only when its path is known), then the style's computer icon.
    if (icon.isNull() && !exe.empty()) icon = QFileIconProvider().icon(QFileInfo(Q(exe)));
    if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_ComputerIcon);
    Image1->setPixmap(icon.pixmap(32, 32));
    head->addWidget(Image1, 0, Qt::AlignTop);
    auto* text = new QGridLayout();
    Title = new QLabel("Talvena", this);
    QFont titleFont = font();
    titleFont.setPointSize(9);
    titleFont.setBold(true);
    Title->setFont(titleFont);
    text->addWidget(Title, 0, 0, 1, 2);
    text->addWidget(new QLabel("Verze", this), 1, 0);
    Label7 = new QLabel("1.1.0.0", this);
    text->addWidget(Label7, 1, 1);
    head->addLayout(text, 1);
    top->addLayout(head);
    top->addWidget(Separator(this));
    Label5 = new QLabel(Q(info.RegOwner), this);
    Label6 = new QLabel(Q(info.RegOrganisation), this);
    top->addWidget(Label5);
    top->addWidget(Label6);
    CloseButton(this, top);

    TFileVersion version;
    version.SetFileName(exe);
    version.ReadVersionInfo();
    // A file without a version leaves the label empty.
    Label7->setText(Q(version.ProductVersion));
    // adjustSize runs first so that rect() has the final size. Centring then subtracts the two
    // centres: an available area of 1920 by 1040 has centre (959, 519) and a 300 by 150 window has
    // centre (149, 74), so the window moves to (810, 445). Without a primary screen the window
    // stays where Qt placed it.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TAboutForm::~TAboutForm() {
    if (AboutForm == this) AboutForm = nullptr;
}

void TAboutForm::keyPressEvent(QKeyEvent* e) {
    if (!HelpKey(e, 11)) QDialog::keyPressEvent(e);
}

// ---- TSupportForm ----

TSupportForm::TSupportForm(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setObjectName("SupportForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Podpora");
    auto* top = new QVBoxLayout(this);
    // One row per contact: its caption, its picture and its link, each in a column of its own so
    // that every row starts its parts at the same indents; separator lines between the rows.
    auto* rows = new QGridLayout();
    rows->setHorizontalSpacing(10);
    // Only the link column takes extra width, so captions and pictures keep their natural widths.
    rows->setColumnStretch(2, 1);
    static const QStyle::StandardPixmap kPictures[3] = {QStyle::SP_DriveNetIcon, QStyle::SP_FileDialogContentsView,
                                                        QStyle::SP_MessageBoxQuestion};
    for (int i = 0; i < 3; ++i) {
        // Contacts take the even grid rows 0, 2 and 4; separators take the odd rows 1 and 3 and
        // span all three columns.
        const int row = 2 * i;
        if (i > 0) rows->addWidget(Separator(this), row - 1, 0, 1, 3);
        auto* caption = new QLabel(kSupportContacts[i].Caption, this);
        caption->setObjectName(QString("Caption%1").arg(i));
        rows->addWidget(caption, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        auto* picture = new QLabel(this);
        picture->setObjectName(QString("Picture%1").arg(i));
        picture->setPixmap(style()->standardIcon(kPictures[i]).pixmap(24, 24));
        rows->addWidget(picture, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        QString shown = kSupportContacts[i].Link;
        // Only the shown text loses the seven-character mailto: prefix; the stored link keeps it.
        if (shown.startsWith("mailto:")) shown = shown.mid(7);
        // The anchor points nowhere; the click is routed by index to LinkClick, which opens the
        // full stored link. The text is HTML-escaped because the label renders it as rich text.
        auto* link = new QLabel("<a href=\"#\">" + shown.toHtmlEscaped() + "</a>", this);
        link->setObjectName(QString("Link%1").arg(i));
        link->setCursor(Qt::PointingHandCursor);
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        connect(link, &QLabel::linkActivated, this, [this, i] { LinkClick(i); });
        rows->addWidget(link, row, 2, Qt::AlignLeft | Qt::AlignVCenter);
    }
    top->addLayout(rows);
    CloseButton(this, top);
    ReportErrors([this] { LoadFormSettings(this); });
}

TSupportForm::~TSupportForm() {
    ReportErrors([this] { SaveFormSettings(this); });
    if (SupportForm == this) SupportForm = nullptr;
}

void TSupportForm::LinkClick(int i) {
    // Indices outside 0..2 open nothing.
    if (i >= 0 && i < 3) ShellOpen(kSupportContacts[i].Link);
}

void TSupportForm::keyPressEvent(QKeyEvent* e) {
    if (!HelpKey(e, 26)) QWidget::keyPressEvent(e);
}

}  // namespace zuv

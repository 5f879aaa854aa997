/*
 * Builds the folder dialog and the disk prompt as fixed-size Qt forms laid out in code, and plugs
 * the prompt into AskForDisk. TSelDirForm keeps DirEdit in step with its directory list through
 * DirListChange; AskForFolder and ShellPickFolder run it modally and copy DirEdit's text back only
 * on OK. TNewDiskForm is filled by Prepare, lets Browse run AskForFolder on the trimmed path, and
 * sends every way of closing through done(), where FormCloseQuery checks the folder on OK or asks
 * to quit otherwise. InstallDiskPromptWindow registers a callback that builds, prepares and runs
 * one prompt per call.
 */
#include "setup/wizard/dialogs.h"

#include <QCloseEvent>
#include <QPainter>

#include "setup/helpers/syshelpers.h"
#include "setup/wizard/diskprompt.h"
#include "setup/wizard/wizard.h"
#include "setup/winsys/winpaths.h"

namespace zuv::setup {

namespace {

// Conversions between the std::string of the setup helpers and QString, using QString's UTF-8
// std::string conversions.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The form library's "&" accelerator marks become Qt's.
QPushButton* Button(QWidget* parent, const char* caption, const QRect& r) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setGeometry(r);
    return b;
}

// The diskette picture, painted by the prompt.
class TDiskPaintBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Draws the picture unscaled at the top-left; with the 48×48 geometry TNewDiskForm gives the
    // box, anything larger is cut off.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawPixmap(0, 0, DiskImage());
    }
};

}  // namespace

// --- Folder dialog ---

TSelDirForm::TSelDirForm(QWidget* owner, const QString& caption) : TSetupChildForm(owner) {
    setWindowTitle(caption);
    setFixedSize(257, 233);
    SelectDirectoryLabel = new QLabel(this);
    SelectDirectoryLabel->setWordWrap(true);
    SelectDirectoryLabel->setGeometry(8, 8, 241, 28);
    DirEdit = new QLineEdit(this);
    DirEdit->setGeometry(8, 40, 241, 21);
    DirList = new TNewDirectoryListBox(this);
    DirList->setGeometry(8, 66, 241, 102);
    DriveList = new TNewDriveComboBox(this);
    DriveList->setGeometry(8, 172, 241, 22);
    // The list is handed to the drive combo here, so DirList must already be created above.
    DriveList->SetDirList(DirList);
    OKButton = Button(this, "OK", QRect(94, 202, 75, 23));
    OKButton->setDefault(true);
    CancelButton = Button(this, "Storno", QRect(174, 202, 75, 23));
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(DirList, &TNewDirectoryListBox::Change, this, &TSelDirForm::DirListChange);
    // Runs last because it fills the label, DirList and DirEdit created above.
    FormCreate();
}

void TSelDirForm::FormCreate() {
    SelectDirectoryLabel->setText("Prosím, zadejte umístění dalšího disku.");
    try {
        // Any exception from moving the list is swallowed, so the list stays where it was, and
        // DirListChange below still copies its directory into the edit.
        DirList->GoToFolder(winsys::GetCurrentDirectory());
    } catch (...) {
    }
    DirListChange();
}

// Each change of the list overwrites whatever the user typed into DirEdit.
void TSelDirForm::DirListChange() { DirEdit->setText(Q(DirList->Directory())); }

bool ShellPickFolder(std::string& path, QWidget* owner) {
    // The shell's browser starts at its default place: the first drive.
    TSelDirForm form(owner, "Procházet složky");
    if (form.exec() != QDialog::Accepted) return false;
    // Unlike AskForFolder, the form is not moved to the incoming path first, and the answer is cut
    // to winsys::MAX_PATH characters.
    path = S(form.DirEdit->text()).substr(0, winsys::MAX_PATH);
    return true;
}

bool AskForFolder(std::string& path, QWidget* owner) {
    // WindowsIs4 alone picks the route; path is left untouched whenever the dialog is cancelled.
    if (WindowsIs4()) return ShellPickFolder(path, owner);
    TSelDirForm form(owner);
    try {
        form.DirList->GoToFolder(path);
    } catch (...) {
    }
    if (form.exec() != QDialog::Accepted) return false;
    path = S(form.DirEdit->text());
    return true;
}

// --- Disk prompt ---

TNewDiskForm::TNewDiskForm(QWidget* owner) : TSetupChildForm(owner) {
    setFixedSize(377, 169);
    DiskPaintBox = new TDiskPaintBox(this);
    DiskPaintBox->setGeometry(12, 12, 48, 48);
    SelectDiskLabel = new QLabel(this);
    SelectDiskLabel->setWordWrap(true);
    SelectDiskLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SelectDiskLabel->setGeometry(72, 10, 297, 80);
    PathLabel = new QLabel(this);
    PathLabel->setGeometry(72, 96, 297, 14);
    PathEdit = new QLineEdit(this);
    PathEdit->setGeometry(72, 112, 209, 21);
    PathLabel->setBuddy(PathEdit);
    // The buttons start without captions; FormCreate sets their texts after construction.
    BrowseButton = Button(this, "", QRect(287, 111, 82, 23));
    OKButton = Button(this, "", QRect(206, 140, 75, 23));
    OKButton->setDefault(true);
    CancelButton = Button(this, "", QRect(287, 140, 82, 23));
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(BrowseButton, &QPushButton::clicked, this, &TNewDiskForm::BrowseButtonClick);
    FormCreate();
}

void TNewDiskForm::FormCreate() {
    setWindowTitle(DiskPromptCaption);
    PathLabel->setText("&Cesta:");
    BrowseButton->setText("&Nalistovat...");
    OKButton->setText("OK");
    CancelButton->setText("Storno");
}

void TNewDiskForm::Prepare(int disk, const std::string& fileName, const std::string& folder) {
    fileName_ = fileName;
    // SelectDiskText separates paragraphs with "\r\n", which the label turns into plain "\n"
    // breaks.
    SelectDiskLabel->setText(Q(SelectDiskText(disk)).replace("\r\n", "\n"));
    PathEdit->setText(Q(folder));
    // Centring happens on each Prepare, after the label has its text.
    CentreOnBackground();
}

void TNewDiskForm::BrowseButtonClick() {
    // The path is trimmed before the picker sees it, and the edit changes only when the picker
    // answers OK.
    std::string path = Trim(S(PathEdit->text()));
    if (AskForFolder(path, this)) PathEdit->setText(Q(path));
}

bool TNewDiskForm::FormCloseQuery(int result) {
    // On OK the folder check shows its own error box and leaves chosen_ unchanged on failure; a
    // false answer keeps the dialog open.
    if (result == QDialog::Accepted) return AcceptDiskFolder(S(PathEdit->text()), fileName_, chosen_);
    return ConfirmQuit();
}

void TNewDiskForm::done(int result) {
    // Every accept or reject comes through here, so a failed check or a declined quit leaves the
    // prompt on screen.
    if (FormCloseQuery(result)) QDialog::done(result);
}

void TNewDiskForm::closeEvent(QCloseEvent* event) {
    // The close query runs once, in done().
    event->ignore();
    // The title-bar close is turned into reject, so ConfirmQuit is asked exactly once through
    // done().
    reject();
}

void InstallDiskPromptWindow() {
    // The callback writes folder only when the prompt was accepted, giving the chosen folder with
    // its trailing backslash.
    SetDiskPromptWindow([](int disk, const std::string& fileName, std::string& folder) {
        TNewDiskForm form;
        form.Prepare(disk, fileName, folder);
        if (form.exec() != QDialog::Accepted) return false;
        folder = form.ChosenFolder();
        return true;
    });
}

}  // namespace zuv::setup

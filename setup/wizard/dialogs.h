#pragma once
// The folder dialog (TSelDirForm), the folder picker and the disk prompt (TNewDiskForm).
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "setup/wizard/childform.h"
#include "setup/wizard/newfctrl.h"

namespace zuv::setup {

class TSelDirForm : public TSetupChildForm {
    Q_OBJECT
public:
    explicit TSelDirForm(QWidget* owner = nullptr, const QString& caption = "Vyber adresář");

    QLabel* SelectDirectoryLabel;
    QLineEdit* DirEdit;
    TNewDirectoryListBox* DirList;
    TNewDriveComboBox* DriveList;
    QPushButton* OKButton;
    QPushButton* CancelButton;

private:
    void FormCreate();
    void DirListChange();
};

// The shell's folder browser: a folder of the drive table, chosen in a dialog titled
// "Prosím, zadejte umístění dalšího disku.". False when cancelled.
bool ShellPickFolder(std::string& path, QWidget* owner);
// The folder picker: the shell's browser on Windows 4.0 or later, else TSelDirForm moved to the
// path. On OK path receives the chosen folder.
bool AskForFolder(std::string& path, QWidget* owner);

class TNewDiskForm : public TSetupChildForm {
    Q_OBJECT
public:
    explicit TNewDiskForm(QWidget* owner = nullptr);

    QWidget* DiskPaintBox;
    QLabel* SelectDiskLabel;
    QLabel* PathLabel;
    QLineEdit* PathEdit;
    QPushButton* BrowseButton;
    QPushButton* OKButton;
    QPushButton* CancelButton;

    // Fills the label and the folder for disk n holding fileName.
    void Prepare(int disk, const std::string& fileName, const std::string& folder);
    // The folder accepted by OK (full, with a trailing backslash).
    const std::string& ChosenFolder() const { return chosen_; }

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void BrowseButtonClick();
    bool FormCloseQuery(int result);

    std::string fileName_, chosen_;
};

// Installs TNewDiskForm as the window of AskForDisk.
void InstallDiskPromptWindow();

}  // namespace zuv::setup

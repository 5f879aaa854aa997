#pragma once
// TWizardForm: the wizard's window, a thin class over TWizard.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include "setup/wizard/childform.h"
#include "setup/wizard/newfctrl.h"
#include "setup/wizard/wizard.h"

namespace zuv::setup {

class TWizardForm : public TSetupChildForm {
    Q_OBJECT
public:
    explicit TWizardForm(TWizardContext context, QWidget* owner = nullptr);

    // Shows CurrentPageNo.
    void RefreshPage();
    // Step 3: the finished page's text and controls, then page 6 or 7, shown again.
    void ShowFinished(bool rebootNeeded, bool readmeToShow);
    // The page logic with the controls' state (read by the background window when it ends).
    TWizard& Logic();

    void reject() override;

signals:
    // The window closed without ending its step (the user quit, or closed the finished page).
    void Closed();

public:

    QStackedWidget* Notebook1;
    QStackedWidget* Notebook2;
    QWidget* PicturePaintBox;
    QLabel* ClickLabel;
    QLabel* LicenseLabel1;
    QPlainTextEdit* LicenseMemo;
    QLabel* LicenseLabel2;
    QLabel* InfoBeforeLabel;
    QPlainTextEdit* InfoBeforeMemo;
    QLabel* InfoBeforeClickLabel;
    QLabel* InfoAfterLabel;
    QPlainTextEdit* InfoAfterMemo;
    QLabel* InfoAfterClickLabel;
    QWidget* WelcomeBox;
    QLabel* SelectFolderLabel;
    QLineEdit* DirEdit;
    TNewDirectoryListBox* DirList;
    TNewDriveComboBox* DriveList;
    QLabel* DiskSpaceLabel;
    QLabel* IconsLabel;
    QLineEdit* GroupEdit;
    QListWidget* GroupList;
    QCheckBox* NoIconsCheck;
    QLabel* ReadyLabel;
    QLabel* FinishedLabel;
    QCheckBox* ShowReadmeCheck;
    QRadioButton* YesRadio;
    QRadioButton* NoRadio;
    QPushButton* BackButton;
    QPushButton* NextButton;
    QPushButton* CancelButton;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void NextButtonClick();
    void BackButtonClick();
    void DirListChange();
    void GroupEditChange();
    void GroupListClick();
    void NoIconsCheckClick();
    void toLogic();
    void fromLogic();

    TWizard wizard_;
    bool shownOnce_ = false;
    bool syncing_ = false;
};

}  // namespace zuv::setup

#pragma once
// The installer's wizard without its window: the pages and when they are skipped, their texts
// with the placeholders "[name]", "[name/ver]" and "[mb]", the buttons, the folder and group
// tests with their boxes, and the state of the controls the background window reads when the
// wizard ends. The Qt window (TWizardForm) and the headless run both drive this class.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "setup/data/catalog.h"

namespace zuv::setup {

// What the wizard takes from the start-up and gives back to it.
struct TWizardContext {
    const TSetupData* Data = nullptr;
    // The values given with "/DIR=" and "/GROUP=" (empty when absent).
    std::string DirOverride, GroupOverride;
    // Expands the placeholders of a path ("{pf}\Zuv"); without it the text stays as it is.
    std::function<std::string(const std::string&)> ExpandPathVars;
    // The value of the placeholder for the common programs folder (existing groups are read
    // there on the Explorer shell); may raise, failures are ignored.
    std::function<std::string()> CommonProgramsFolder;
    // Posts the step message to the background window (the wizard's last button on a step).
    std::function<void()> PostStepMessage;
    // Asks the background window to close; true when it really closes. Without it the
    // question to quit is asked here.
    std::function<bool()> CloseBackground;
};

enum TWizardPage {
    wpWelcome = 0,
    wpLicense = 1,
    wpInfoBefore = 2,
    wpSelectDir = 3,
    wpSelectProgramGroup = 4,
    wpReady = 5,
    wpInfoAfter = 6,
    wpFinished = 7,
};

// The control that gets the focus when a page is shown.
enum class TWizardFocus {
    NextButton,
    LicenseMemo,
    InfoBeforeMemo,
    DirEdit,
    GroupEdit,
    NoIconsCheck,
    InfoAfterMemo,
    ShowReadmeCheck,
    YesRadio,
    NoRadio,
};

// What a page shows: the notebook pages, the buttons, the caption and the click hint.
struct TWizardPageView {
    int Notebook1Page = 0;
    int Notebook2Page = -1;  // -1: the page has none
    std::string Caption;
    bool BackVisible = false, CancelVisible = false;
    std::string BackCaption, NextCaption, CancelCaption;
    std::string ClickLabel;
    TWizardFocus Focus = TWizardFocus::NextButton;
};

// The question to quit the installation (caption "Ukončení instalace", No as default).
bool AskConfirmQuit();
// The question asked where the installer offers to quit (the wizard's close and the disk
// prompt's cancel). The start-up installs its own; until then it is AskConfirmQuit.
void SetConfirmQuit(std::function<bool()> confirm);
bool ConfirmQuit();

// The Windows 4.x shell's wording ("složku", "Start Menu") or the older one ("adresář",
// "Program Manager").
bool WindowsIs4();
const char* FolderWord();

class TWizard {
public:
    explicit TWizard(TWizardContext context);

    // --- Texts ---
    // Replaces "[name]", "[name/ver]" and "[mb]" (case-sensitive).
    std::string FillMessagePlaceholders(const std::string& text) const;
    // The space needed in megabytes, rounded up to one decimal ("1.5").
    std::string MegabytesText() const;
    static std::string MegabytesText(uint64_t bytes);
    std::string LicenseLabel1() const;
    std::string LicenseLabel2() const;
    std::string InfoLabel() const;       // before and after installing
    std::string InfoClickLabel() const;  // before and after installing
    std::string DiskSpaceLabel() const;
    std::string NoIconsCheckCaption() const;
    std::string ReadyLabel() const;
    std::string ShowReadmeCheckCaption() const;
    std::string YesRadioCaption() const;
    std::string NoRadioCaption() const;
    std::string SelectFolderLabel() const;
    std::string IconsLabel() const;
    std::string WelcomeText() const;
    const std::string& LicenseText() const { return data().LicenseBody; }
    const std::string& InfoBeforeText() const { return data().InfoBeforeBody; }
    const std::string& InfoAfterText() const { return data().InfoAfterBody; }
    static const char* PageCaption(int page);

    // --- Pages ---
    bool PageIsSkipped(int page) const;
    TWizardPageView View() const;  // what RefreshPage shows for CurrentPageNo
    bool HasInfoAfter() const { return data().Header.InfoAfterBytes != 0; }

    // The first showing: the proposed folder and group, the check box, page 0, the existing
    // groups. moveDirList moves the window's folder list (true when it could); may be empty.
    void FormShow(const std::function<bool(const std::string&)>& moveDirList = {});
    void LoadExistingGroups();

    enum class TNextResult { Stayed, Moved, Ended };
    // Tests the folder and group pages, moves on past skipped pages, or ends the step on the
    // ready and finished pages: the hidden mark is set, close closes the window without asking,
    // and the step message is posted.
    TNextResult NextButtonClick(const std::function<void()>& close = {});
    // False on page 0.
    bool BackButtonClick();
    // The close query: true when the wizard may close (it closes itself, or the background
    // window really closes).
    bool FormCloseQuery();

    // The folder test on DirEdit (trimmed and written back); shows the boxes.
    bool FolderTest();
    // The group test on GroupEdit (tidied and written back); shows the boxes.
    bool GroupTest();

    // The folder list moved: DirEdit := the folder, a backslash, the last part of the default.
    void DirListChange(const std::string& folder);
    // The index of the first existing group equal to the text without regard to case, or -1.
    int GroupIndexOf(const std::string& text) const;
    // After the installation: the finished page's text and which of its controls show, and the
    // page to go to (6 with a text to show after installing, else 7).
    void PrepareFinished(bool rebootNeeded, bool readmeToShow);
    static const char* RebootQuestion();

    // --- The controls' state ---
    int CurrentPageNo = 0;
    std::string DirEdit, GroupEdit;
    bool NoIconsCheck = false, NoIconsCheckVisible = false;
    std::vector<std::string> GroupList;  // sorted
    std::string FinishedLabel;
    bool ShowReadmeCheck = false, ShowReadmeCheckVisible = false;
    bool YesRadio = false, NoRadio = false, RadiosVisible = false;
    bool HiddenMark = false;  // the child form's hidden mark
    bool Closing = false;     // the wizard closes itself

    const TWizardContext& Context() const { return context_; }
    const TSetupData& data() const { return *context_.Data; }

private:
    bool flag(uint8_t bit) const { return (data().Header.HeaderFlags & bit) != 0; }
    std::string expand(const std::string& path) const;

    TWizardContext context_;
    mutable std::string megabytes_;
};

// The tests of the folder and group pages, usable without a wizard (the tables of cases).
// folder is trimmed and, when accepted, written back without a trailing backslash.
bool TestInstallFolder(std::string& folder, uint64_t neededBytes, bool warnWhenExists);
// group is tidied (runs of backslashes made one, one leading and one trailing dropped).
bool TestProgramGroup(std::string& group);

// The free bytes of the drive of a folder ("C:\Apps"), 64-bit; false when they cannot be asked.
bool FreeBytesOfDrive(const std::string& folder, uint64_t& freeBytes);

}  // namespace zuv::setup

#pragma once
// What the step machine needs of the wizard: the pages up to "Instalovat" (step 1) and the
// pages after the installation (step 3). A page set runs its pages modally and answers when the
// user has gone past the last one or has quit.
//
// Texts handed to the pages may hold the wizard placeholders "[name]", "[name/ver]" and "[mb]";
// the pages fill them in.
#include <string>

namespace zuv::setup {

// What the wizard hands back when step 1 ends (its folder field, group field and the check box
// for installing without shortcuts).
struct TWizardChoices {
    std::string DirEdit;
    std::string GroupEdit;
    bool NoIconsCheck = false;
};

// What the finished page shows in step 3.
struct TFinishedPage {
    bool ShowInfoAfter = false;        // page 6 comes first (there is a text to show after installing)
    bool RebootOffer = false;          // YesRadio and NoRadio are shown
    std::string FinishedLabel;         // replaces the page's own text when not empty
    bool ShowReadmeCheckVisible = false;
};

// What the finished page hands back.
struct TFinishedChoices {
    bool YesRadio = false;
    bool ShowReadmeCheck = false;
};

class TWizardPages {
public:
    virtual ~TWizardPages() = default;
    // Pages 0 to 5. True when the user chose "Instalovat" (choices filled); false when the user
    // quit (the quit question was asked and answered Yes).
    virtual bool RunWizard(TWizardChoices& choices) = 0;
    // Pages 6 (when asked for) and 7. True when the user chose "Dokončit"; false when the window
    // was closed without it (the finishing actions are then left out).
    virtual bool RunFinished(const TFinishedPage& page, TFinishedChoices& choices) = 0;
};

}  // namespace zuv::setup

/*
 * Ties the wizard to the installer for the headless run. The context is built from the installer's
 * data, folder and group overrides and path expansion, and the installer's quit question replaces
 * the default one. RunWizard runs the pages headless and copies the folder, group and check box
 * into the choices; RunFinished prepares and runs the finished page on the same wizard.
 */
#include "setup/wizard/wizardpages.h"

#include "setup/install/installer.h"
#include "setup/wizard/headless.h"

namespace zuv::setup {

TWizardContext InstallerWizardContext() {
    TWizardContext c;
    c.Data = &Installer().Data;
    c.DirOverride = Installer().DirOverride;
    c.GroupOverride = Installer().GroupOverride;
    c.ExpandPathVars = [](const std::string& text) { return ExpandPathVars(text); };
    c.CommonProgramsFolder = [] { return ExpandPathVars("{commonprograms}"); };
    // The background close answers with the installer's quit question.
    c.CloseBackground = [] { return QuitConfirmed(); };
    return c;
}

void UseInstallerConfirmQuit() { SetConfirmQuit([] { return QuitConfirmed(); }); }

void TakeWizardChoices(const TWizard& wizard, TWizardChoices& choices) {
    choices.DirEdit = wizard.DirEdit;
    choices.GroupEdit = wizard.GroupEdit;
    choices.NoIconsCheck = wizard.NoIconsCheck;
}

bool TWizardPromptPages::RunWizard(TWizardChoices& choices) {
    // A new wizard each run, kept in the member so RunFinished can reuse its state.
    wizard_ = std::make_unique<TWizard>(InstallerWizardContext());
    if (!RunWizardHeadless(*wizard_)) return false;
    TakeWizardChoices(*wizard_, choices);
    return true;
}

bool TWizardPromptPages::RunFinished(const TFinishedPage& page, TFinishedChoices& choices) {
    // Without an earlier RunWizard a fresh wizard is made, with the controls at their initial
    // values.
    if (!wizard_) wizard_ = std::make_unique<TWizard>(InstallerWizardContext());
    wizard_->PrepareFinished(page.RebootOffer, page.ShowReadmeCheckVisible);
    RunFinishedHeadless(*wizard_);
    choices.YesRadio = wizard_->YesRadio;
    choices.ShowReadmeCheck = wizard_->ShowReadmeCheck;
    return true;
}

}  // namespace zuv::setup

#pragma once
// The wizard as the step machine runs it: its pages up to "Instalovat" and after the
// installation, over the installer's state. TWizardPromptPages asks through the prompt service
// (headless runs); TWizardWindowPages shows the wizard's window.
#include <memory>

#include "setup/install/pages.h"
#include "setup/wizard/wizard.h"

namespace zuv::setup {

// The wizard's context over the installer's state: its setup data, the command line's folder and
// group, the placeholders and the question before quitting.
TWizardContext InstallerWizardContext();
// Makes the installer's question before quitting the one the disk prompt and the wizard ask.
void UseInstallerConfirmQuit();

class TWizardPromptPages : public TWizardPages {
public:
    bool RunWizard(TWizardChoices& choices) override;
    bool RunFinished(const TFinishedPage& page, TFinishedChoices& choices) override;

private:
    std::unique_ptr<TWizard> wizard_;
};

// The wizard's state handed back to the step machine.
void TakeWizardChoices(const TWizard& wizard, TWizardChoices& choices);

}  // namespace zuv::setup

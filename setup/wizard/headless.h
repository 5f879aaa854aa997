#pragma once
// The wizard in headless runs: every page is a prompt of the prompt service with the page's
// caption and text (journalled), answered from the answer file. Plain pages are boxes (OK or
// Yes goes on; Cancel or No asks whether to quit, as the window's cancel button does); the
// folder and group pages are input boxes taking the folder or group as text; the check box for
// installing without shortcuts is a Yes/No box before the group.
#include "setup/wizard/wizard.h"

namespace zuv::setup {

// Steps through the pages from the welcome page until the ready page's Install (true) or a
// confirmed quit (false). Runs FormShow first.
bool RunWizardHeadless(TWizard& wizard);
// After the installation (PrepareFinished called): the information page, if any, and the
// finished page, whose Yes/No answer sets YesRadio or ShowReadmeCheck.
void RunFinishedHeadless(TWizard& wizard);

}  // namespace zuv::setup

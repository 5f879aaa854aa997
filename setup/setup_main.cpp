// The installer program. With ZUV_ANSWERS set it runs headless: every box and every wizard page
// is answered from the answer file. Otherwise it shows its background window, the wizard and
// the install window.
//
// Exit status: 0 installed, 1 failed or cancelled (everything rolled back), 2 stopped at
// start-up (nothing was changed).
#include <cstdlib>
#include <exception>

#include "platform/base/prompts.h"
#include "setup/install/installer.h"
#include "setup/install/stepmachine.h"
#include "setup/ui/setup_windows.h"
#include "setup/wizard/diskprompt.h"
#include "setup/wizard/wizardpages.h"
#include "setup/winsys/rtl.h"
#include "setup/winsys/system.h"

using namespace zuv::setup;

int main(int argc, char** argv) {
    zuv::winsys::SetCommandLineA(zuv::winsys::CommandLineFromArgs(argc, argv));
    const char* answers = std::getenv("ZUV_ANSWERS");
    const bool headless = answers && *answers;
    if (!headless) InstallSetupWindowsPlatform(argc, argv);

    if (!PrepareInstallerShown()) return ExitStartupStop;

    int status = ExitFailed;
    try {
        if (headless) {
            TWizardPromptPages pages;
            TStepMachine machine(pages);
            machine.AskForDisk = AskForDisk;
            UseInstallerConfirmQuit();
            status = RunStepsHeadless(machine);
        } else {
            status = RunSetupWindows();
        }
    } catch (const std::exception& e) {
        // A failure outside the installation (an unanswered page in a headless run, say).
        ShowFatalError(e.what());
    }
    try {
        CleanupInstaller();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowFatalError(e.what());
    }
    return status;
}

#pragma once
// The installer's steps: the wizard (1), the installation (2), the finished page (3) and the
// end (4). Each step ends with the private step message, which finishes the step and starts
// the next. The background window posts the message through its own queue; a headless run
// handles it in a loop.
#include <functional>
#include <memory>

#include "setup/install/engine.h"
#include "setup/install/pages.h"

namespace zuv::setup {

// Exit statuses of the program.
constexpr int ExitInstalled = 0;
constexpr int ExitFailed = 1;     // failed or cancelled (rolled back)
constexpr int ExitStartupStop = 2;

constexpr int StepMessageId = 0x133C;

class TStepMachine {
public:
    TStepMachine(TWizardPages& pages, TInstallView* view = nullptr);

    // Posts the step message (the background window's queue; headless: a flag).
    std::function<void()> PostStepMessage;
    // Ends the message loop (the main form closes).
    std::function<void()> CloseMainForm;
    // Lets the user interface process its pending events (while launched programs run).
    std::function<void()> ProcessEvents;
    // Installed on the engine of step 2.
    std::function<bool(int disk, const std::string& fileName, std::string& folder)> AskForDisk;

    void HandleStepMessage();
    // The user closes the background window: false refuses (step 2 asks the install form).
    bool FormCloseQuery();

    int StepNo = 0;
    int ExitCode = ExitFailed;
    TInstallEngine* Engine() { return engine_.get(); }

private:
    void RunAfterInstallLaunches();
    void OpenReadme();

    TWizardPages& pages_;
    TInstallView* view_;
    std::unique_ptr<TInstallEngine> engine_;
    TWizardChoices choices_;
    TFinishedChoices finished_;
    bool finishedDone_ = false;
    bool launching_ = false;
};

// Runs every step without a message loop (headless); answers the exit status.
int RunStepsHeadless(TStepMachine& machine);

}  // namespace zuv::setup

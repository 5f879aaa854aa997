/*
 * Drives the installer through its steps. Each call to HandleStepMessage first finishes the
 * current step, then increments StepNo and starts the next. A successful start posts the next
 * message through PostStepMessage, while a failure or the end calls CloseMainForm instead. The
 * wizard choices and finished-page choices are kept in the machine between steps. The engine
 * exists only from the start of step 2 until step 2 is finished.
 */
#include "setup/install/stepmachine.h"

#include "platform/base/prompts.h"
#include "setup/helpers/syshelpers.h"
#include "setup/install/installer.h"

namespace zuv::setup {

using namespace zuv::winsys;

TStepMachine::TStepMachine(TWizardPages& pages, TInstallView* view) : pages_(pages), view_(view) {}

void TStepMachine::HandleStepMessage() {
    TInstallerState& s = Installer();
    // Finish the current step.
    switch (StepNo) {
    case 1:
        // Copies the wizard's fields into the shared installer state, which the engine of step 2
        // reads.
        s.AppFolder = choices_.DirEdit;
        s.GroupName = choices_.GroupEdit;
        s.NoShortcutsChosen = choices_.NoIconsCheck;
        break;
    case 2:
        // Releases the engine before the after-install programs run.
        engine_.reset();
        RunAfterInstallLaunches();
        break;
    case 3:
        // If the finished page was not completed, its choices are not applied.
        if (!finishedDone_) break;
        if (s.RebootNeeded) s.RebootChosen = finished_.YesRadio;
        else if (!s.ReadmePath.empty() && finished_.ShowReadmeCheck) OpenReadme();
        break;
    default: break;
    }
    ++StepNo;
    switch (StepNo) {
    case 1:
        choices_ = TWizardChoices();
        // A quit in the wizard closes the form with the failed status and posts no further
        // message.
        if (!pages_.RunWizard(choices_)) {
            ExitCode = ExitFailed;
            if (CloseMainForm) CloseMainForm();
            return;
        }
        break;
    case 2:
        // A new engine is created for each installation, and the disk prompt callback is passed to
        // it before it runs.
        engine_ = std::make_unique<TInstallEngine>(view_);
        engine_->AskForDisk = AskForDisk;
        if (!engine_->RunInstallation()) {
            engine_.reset();
            ExitCode = ExitFailed;
            if (CloseMainForm) CloseMainForm();
            return;
        }
        ExitCode = ExitInstalled;
        break;
    case 3: {
        TFinishedPage page;
        page.ShowInfoAfter = !s.Data.InfoAfterBody.empty();
        if (s.RebootNeeded) {
            page.RebootOffer = true;
            page.FinishedLabel =
                "K dokončení instalace [name] musí nyní Setup restartovat váš počítač. Chcete nyní provést restart?";
        } else {
            // Only the first file marked ReadmeToShow is offered, and only when no reboot is
            // needed.
            for (const FileItem& f : s.Data.FileItems)
                if (f.FileFlags & FileItem::ReadmeToShow) {
                    page.ShowReadmeCheckVisible = true;
                    s.ReadmePath = ExpandPath(f.TargetName);
                    break;
                }
        }
        // Returning false here closes the form without posting the finishing message.
        finishedDone_ = pages_.RunFinished(page, finished_);
        if (!finishedDone_) {
            if (CloseMainForm) CloseMainForm();
            return;
        }
        break;
    }
    // Step 4 or later closes the form.
    default:
        if (CloseMainForm) CloseMainForm();
        return;
    }
    if (PostStepMessage) PostStepMessage();
}

bool TStepMachine::FormCloseQuery() {
    // While launched programs are still running, closing is refused.
    if (launching_) return false;
    // During installation the window never closes directly. A confirmed quit only requests a
    // cancel from the engine.
    if (StepNo == 2 && engine_) {
        if (!engine_->Finished() && QuitConfirmed()) engine_->RequestCancel();
        return false;
    }
    // After installation, closing is allowed without a question; before it, the user is asked to
    // confirm.
    if (StepNo > 2) return true;
    return QuitConfirmed();
}

void TStepMachine::RunAfterInstallLaunches() {
    const auto& launches = Installer().Data.AfterInstallLaunches;
    if (launches.empty()) return;
    // The guard clears launching_ when the loop ends, including by exception.
    launching_ = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{launching_};
    for (const LaunchItem& l : launches) {
        const std::string program = ExpandPath(l.ProgramFile);
        DWORD error = 0;
        // Waits for each program unless it is marked DontWait. A failure shows its error and the
        // remaining programs still run.
        if (!LaunchProgram(program, ExpandPathVars(l.Arguments), l.StartFolder.empty() ? "" : ExpandPath(l.StartFolder),
                           error, ProcessEvents, !(l.LaunchFlags & LaunchItem::DontWait)))
            ModalMessageBox(Format("Není možné spustit soubor:\r\n%s\r\n\r\nError #%d: %s", program.c_str(),
                                   static_cast<int>(error), SysErrorMessage(error)),
                            "", BoxCritical, MB_OK);
    }
}

void TStepMachine::OpenReadme() {
    // By the ShellExecute convention, a result of 32 or less means an error.
    if (ShellExecuteOpen(Installer().ReadmePath, ProcessEvents) <= 32)
        ModalMessageBox("Vyskytla se chyba při pokusu otevřít README soubor.", "", BoxCritical, MB_OK);
}

int RunStepsHeadless(TStepMachine& machine) {
    bool pending = true, closed = false;
    // Replaces both callbacks with flags, so each posted message becomes one more loop round.
    // Starting from step 0 makes the first round start the wizard.
    machine.PostStepMessage = [&] { pending = true; };
    machine.CloseMainForm = [&] { closed = true; };
    machine.StepNo = 0;
    while (pending && !closed) {
        pending = false;
        machine.HandleStepMessage();
    }
    return machine.ExitCode;
}

}  // namespace zuv::setup

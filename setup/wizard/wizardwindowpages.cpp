/*
 * Runs the wizard's window as one blocking step at a time. Each page call builds or reuses the
 * form, shows it and spins a local event loop until the form posts its step message (true) or
 * closes (false). The loop pointer and the ended flag are shared between run and the form's
 * callbacks.
 */
#include "setup/wizard/wizardwindowpages.h"

#include "setup/install/installer.h"
#include "setup/wizard/wizardform.h"
#include "setup/wizard/wizardpages.h"

namespace zuv::setup {

TWizardWindowPages::TWizardWindowPages() = default;
TWizardWindowPages::~TWizardWindowPages() = default;

void TWizardWindowPages::makeForm() {
    TWizardContext context = InstallerWizardContext();
    context.PostStepMessage = [this] {
        ended_ = true;
        if (loop_) loop_->quit();
    };
    // After the installation the background window closes without asking.
    context.CloseBackground = [this] { return afterInstall_ || QuitConfirmed(); };
    form_ = std::make_unique<TWizardForm>(context);
    QObject::connect(form_.get(), &TWizardForm::Closed, [this] {
        if (loop_) loop_->quit();
    });
}

bool TWizardWindowPages::run(const std::function<void()>& show) {
    QEventLoop loop;
    loop_ = &loop;
    ended_ = false;
    show();
    // If showing leaves the form hidden, the loop is skipped and run returns at once.
    if (form_->isVisible()) loop.exec();
    // Cleared so that a callback firing after run returns never quits a loop that is already gone.
    loop_ = nullptr;
    return ended_;
}

bool TWizardWindowPages::RunWizard(TWizardChoices& choices) {
    afterInstall_ = false;
    makeForm();
    if (!run([this] { form_->show(); })) return false;
    TakeWizardChoices(form_->Logic(), choices);
    return true;
}

bool TWizardWindowPages::RunFinished(const TFinishedPage& page, TFinishedChoices& choices) {
    afterInstall_ = true;
    // The finished page reuses the window RunWizard made; a new form is built only when none
    // exists.
    if (!form_) makeForm();
    if (!run([&] { form_->ShowFinished(page.RebootOffer, page.ShowReadmeCheckVisible); })) return false;
    const TWizard& w = form_->Logic();
    choices.YesRadio = w.YesRadio;
    choices.ShowReadmeCheck = w.ShowReadmeCheck;
    return true;
}

}  // namespace zuv::setup

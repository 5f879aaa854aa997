#pragma once
// The wizard's window as the step machine runs it: shown over the background window, its
// pages run until "Instalovat" or "Dokončit" ends the step, or the window closes.
#include <QEventLoop>
#include <functional>
#include <memory>

#include "setup/install/pages.h"

namespace zuv::setup {

class TWizardForm;

class TWizardWindowPages : public TWizardPages {
public:
    TWizardWindowPages();
    ~TWizardWindowPages() override;
    bool RunWizard(TWizardChoices& choices) override;
    bool RunFinished(const TFinishedPage& page, TFinishedChoices& choices) override;

private:
    void makeForm();
    // Shows the window and waits until its step ends (true) or it closes (false).
    bool run(const std::function<void()>& show);

    std::unique_ptr<TWizardForm> form_;
    QEventLoop* loop_ = nullptr;
    bool ended_ = false;
    bool afterInstall_ = false;
};

}  // namespace zuv::setup

#pragma once
// The installer with its windows: the full-screen background window (`TMainForm`) that walks
// the steps on its private message, and the install window (`TInstallForm`) with its status,
// file name, progress gauge and "Storno".
#include <QDialog>
#include <functional>
#include <string>

#include "setup/install/engine.h"

class QLabel;
class QPushButton;

namespace zuv::setup {

class TNewPathLabel;
class TNewGauge;

// The install window: status, the file being placed, the gauge and "Storno".
class TInstallForm : public QDialog, public TInstallView {
public:
    explicit TInstallForm(QWidget* owner);

    // Asked when the user closes the window (the cancel button too).
    std::function<bool()> CloseQuery;

    void Begin() override;
    void End() override;
    void SetStatus(const std::string& text) override;
    void SetFilename(const std::string& text) override;
    void SetGauge(int64_t position, int64_t maximum) override;
    void ProcessEvents() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    QLabel* statusLabel_;
    TNewPathLabel* filenameLabel_;
    TNewGauge* gauge_;
    QPushButton* cancel_;
};

// Creates the application object (title "Setup") and installs the real dialogs.
void InstallSetupWindowsPlatform(int& argc, char** argv);
// Shows the background window and runs the message loop until the last step; answers the
// exit status.
int RunSetupWindows();

// The background's colour from the class library's colour value (system colours mapped to
// their usual values) as 0xRRGGBB, and one band's colour dimmed by a factor (0–255).
unsigned BackdropRgb(int32_t color);
unsigned DimColor(unsigned rgb, int factor);

}  // namespace zuv::setup

#pragma once
// TSetupChildForm: the base of the installer's dialogs over the background window, and the
// pictures the installer draws itself.
#include <QDialog>
#include <QPixmap>

namespace zuv::setup {

// The background window that owns every installer dialog (none: the screen).
void SetBackgroundWindow(QWidget* window);
QWidget* BackgroundWindow();

class TSetupChildForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetupChildForm(QWidget* owner = nullptr);
    // While set, the form stays hidden when the background window shows its children again.
    bool HiddenMark = false;

protected:
    // Centres the window on the background window's client area (or the screen), never at
    // negative coordinates.
    void CentreOnBackground();
};

// The pictures of the deliverable: the wizard picture, the disk on the disk prompt, the
// application's icon.
QPixmap WizardImage();
QPixmap DiskImage();
QPixmap SetupIconImage();

// Shows an error that reached a window's handler (the default error caption).
void ShowHandlerError(const std::exception& e);

}  // namespace zuv::setup

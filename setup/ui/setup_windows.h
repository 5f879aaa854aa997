#pragma once
// The installer with its windows: the full-screen background window (`TMainForm`) that walks
// the steps on its private message, and the install window (`TInstallForm`) with its status,
// file name, progress gauge and "Storno".
#include <string>

namespace zuv::setup {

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

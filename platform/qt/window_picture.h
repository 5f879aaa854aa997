#pragma once
// Draws a window into a PNG file for the documentation's screenshots.
#include <string>

class QWidget;

namespace zuv {

// Shows the window, lets its layout settle, saves what it draws to path and prints the path.
void SaveWindowPicture(QWidget* window, const std::string& path);

}  // namespace zuv

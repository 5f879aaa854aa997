#pragma once
// The form library's fonts on Linux. Designed sizes are pixels for the form library's fonts
// ("MS Sans Serif" 8 pt above all); the Linux fallback for an unknown family is a much wider
// font that cuts texts the designed sizes hold. Every font name the form library and the
// settings use is mapped here, in one place, to a metric-compatible font (Liberation, from
// fonts-liberation; its Arimo, Tinos and Cousine twins where only those exist).
#include <QString>
#include <QStringList>

namespace zuv {

// The family a form font name is drawn with, as found on this machine; the name itself when
// it is no form font or no substitute is installed.
QString FormFontFamily(const QString& name);

// Registers the substitutions with Qt and makes the form's default font ("MS Sans Serif",
// 8 points) the application's font. Call once after the application object exists.
void InstallFormFonts();

}  // namespace zuv

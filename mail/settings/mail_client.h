#pragma once
// Helpers of the mail settings window that need no window: the desktop's default mail client,
// the program part of a command line, and the masking of a POP3 transcript.
#include <string>
#include <vector>

namespace zuv {

// The desktop's handler for mailto links as a command line: the desktop file that
// `xdg-mime query default x-scheme-handler/mailto` names, looked up in the XDG data folders,
// and its Exec line with the field codes (%u, %U, %f, …) stripped, "%%" read as "%", and
// double-quote characters removed. Empty when there is no handler or its file cannot be read.
std::string DefaultMailClientCommand();

// The desktop file's Exec value as a command line (as above); empty when the file has none.
std::string CommandFromDesktopFile(const std::string& path);
// Where a desktop file id lies in the data folders (each with "applications/"; an id
// "a-b.desktop" is also looked for as "a/b.desktop"); empty when nowhere.
std::string FindDesktopFile(const std::string& id, const std::vector<std::string>& dataDirs);
// $XDG_DATA_HOME (or ~/.local/share) and then $XDG_DATA_DIRS (or /usr/local/share:/usr/share).
std::vector<std::string> XdgDataDirs();
// Strips the field codes of an Exec value.
std::string StripFieldCodes(const std::string& exec);

// The program a command line names, for starting a file dialog there. Parameters begin with
// " /" (a blank and a slash) as the command runner splits them: the text before the first
// " /" when there is one, otherwise the whole text.
std::string ProgramOfCommandLine(const std::string& commandLine);

// A transcript line as shown: the line of the PASS command never shows the password.
std::string MaskTranscriptLine(const std::string& line);
// Removes the password from an error text, wherever it stands.
std::string WithoutPassword(const std::string& text, const std::string& password);

}  // namespace zuv

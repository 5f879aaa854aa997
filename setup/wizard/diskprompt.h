#pragma once
// The disk prompt without its window: its texts, the check of the typed folder, and AskForDisk,
// which shows the prompt window the program installs, or asks through the prompt service in
// headless runs (an input box taking the folder).
#include <functional>
#include <string>

namespace zuv::setup {

// "Instalace vyžaduje další disketu" and the label asking for disk n.
extern const char* const DiskPromptCaption;
std::string SelectDiskText(int disk);

// The check of the prompt's OK: the trimmed folder with the file name must exist; otherwise a
// box says so and false comes back. On success folder receives the full folder with a trailing
// backslash.
bool AcceptDiskFolder(const std::string& typed, const std::string& fileName, std::string& folder);

// Asks for disk n holding fileName; folder is the proposed folder in and the chosen one out
// (full, with a trailing backslash). False when the user cancelled (and confirmed quitting).
bool AskForDisk(int disk, const std::string& fileName, std::string& folder);

// The prompt window (installed by the program with windows); without one AskForDisk asks
// through the prompt service.
using TDiskPromptWindow = std::function<bool(int disk, const std::string& fileName, std::string& folder)>;
void SetDiskPromptWindow(TDiskPromptWindow window);

}  // namespace zuv::setup

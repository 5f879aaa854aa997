#pragma once
// The desktop's autostart entries: "<name>.desktop" in $XDG_CONFIG_HOME/autostart (default
// ~/.config/autostart), which session managers run at login.
#include <string>

namespace zuv {

std::string AutostartDir();
std::string AutostartFile(const std::string& name);

// The Exec line for a program started without arguments: the path in double quotes with the
// characters the desktop-entry format reserves escaped. Empty for a path it cannot hold (a
// line break or another control character).
std::string AutostartExec(const std::string& program);

// Writes the entry that starts `program` (creating the folder); false when it cannot.
bool WriteAutostartEntry(const std::string& name, const std::string& program);
// Removes the entry; true when none is left.
bool RemoveAutostartEntry(const std::string& name);
bool AutostartEntryExists(const std::string& name);

}  // namespace zuv

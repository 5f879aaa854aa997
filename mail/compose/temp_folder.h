#pragma once
// The folder "Temp" in the program folder: fetched messages waiting to be decoded and the
// attachment files of a message being forwarded. The folder is private to the user (mode
// 0700); every file in it is created anew (never opened when it exists, never through a
// link) with mode 0600.
#include <string>

namespace zuv {

// ProgramDir() + "Temp".
std::string TempFolderPath();
// True when "Temp" exists as a folder (a link in its place does not count).
bool TempFolderExists();
// Creates "Temp" when missing and makes it private; false when that fails or a link or a
// file stands in its place.
bool EnsureTempFolder();

// A new empty file "Mes" + hexadecimal digits + ".tmp" in "Temp" (created when missing); its
// full path, or empty when the folder or the file cannot be made.
std::string CreateTempMessageFile();

// A new empty file in "Temp" for a part named `name` (as a message gives it): only its last
// component is kept, a drive prefix goes, and an empty name, "." or ".." becomes "priloha".
// When the name is taken, " (2)", " (3)", … is put before the extension, so an earlier file is
// never replaced. Its full path, or empty when "Temp" does not exist or no file can be made.
std::string CreateTempPartFile(const std::string& name);

// The name a part's file gets before it is made unique.
std::string TempPartName(const std::string& name);

// Deletes every file in "Temp" (not its sub-folders); true when every deletion succeeded
// (and when there is no "Temp").
bool ClearTempFolder();

}  // namespace zuv

#pragma once
// Small host file-system helpers shared by the installer's platform layers.
#include <string>
#include <vector>

#include "setup/winsys/winerror.h"

namespace zuv::winsys {

// Reads a whole host file; false when it cannot be opened.
bool ReadHostFile(const std::string& path, std::string& bytes);
// Replaces a host file atomically (a temporary file beside it, then a rename), keeping its mode;
// a new file gets mode 0644. A file without its owner's write permission is read-only and
// refused with ERROR_ACCESS_DENIED. Answers the Windows error code (ERROR_SUCCESS on success).
DWORD ReplaceHostFile(const std::string& path, const std::string& bytes);
// Creates a host folder with its missing parents.
bool MakeHostDirs(const std::string& path);
// The folder part of a host path (without the trailing slash).
std::string HostDirOf(const std::string& path);

// The lines of a text (split at "\n", a "\r" before it dropped; no empty last line).
std::vector<std::string> SplitLines(const std::string& bytes);
// Fields of the platform's own tab-separated state files: backslash, tab, CR and LF escaped.
std::string EscapeField(const std::string& field);
std::vector<std::string> SplitFields(const std::string& line);
// Bytes as lower-case hexadecimal digits, and back.
std::string HexOfBytes(const std::string& bytes);
std::string BytesOfHex(const std::string& text);

}  // namespace zuv::winsys

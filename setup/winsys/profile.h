#pragma once
// The profile functions over Windows paths: private initialisation files, and WIN.INI in the
// Windows folder for the calls without a file name. A file name without a folder lies in the
// Windows folder.
#include <string>

#include "setup/winsys/winerror.h"

namespace zuv::winsys {

// GetPrivateProfileString: key null lists the section's keys (each ended by a zero, a second
// zero at the end); section null lists the sections. The value (or the default, trailing
// blanks dropped) is cut to size - 1 bytes; answers the count copied (size - 1 when cut; size - 2
// for a cut list).
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* def, char* buffer,
                               DWORD size, const char* file);
// WritePrivateProfileString: key null deletes the section, value null deletes the key.
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file);
DWORD GetProfileStringA(const char* section, const char* key, const char* def, char* buffer, DWORD size);
BOOL WriteProfileStringA(const char* section, const char* key, const char* value);

// The Windows path of an initialisation file (WIN.INI for an empty name).
std::string ProfilePath(const std::string& file);

}  // namespace zuv::winsys

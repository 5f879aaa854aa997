#pragma once
// Windows paths over the drive table. Full paths follow the lexical rules of the system:
// "/" is a separator like "\", doubled separators count once, "." is dropped, ".." drops the
// previous folder, trailing dots and blanks of a name are dropped, a drive-relative or
// rootless path is completed from the current folder. A path that ".." would lead above its
// drive's root, a UNC path, a name with a character that Windows forbids, or an unknown drive
// is refused. On the host, each name is matched without regard to case, and a path that
// reaches through a symbolic link out of its drive's folder is refused.
#include <string>

#include "setup/winsys/winerror.h"

namespace zuv::winsys {

// The full form of a path ("C:\Apps\x"); a trailing separator of the input is kept. False with
// the Windows error in error (ERROR_INVALID_NAME, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED for
// a path leaving its drive) when the path is refused.
bool FullPathName(const std::string& path, std::string& full, DWORD* error = nullptr);
// GetFullPathName: the full form in a buffer; answers its length, the size needed when the
// buffer is too small, 0 on failure (last error set).
DWORD GetFullPathNameA(const char* path, DWORD size, char* buffer);

// The host path of a Windows path; false with the Windows error when refused.
bool HostPathOf(const std::string& winPath, std::string& hostPath, DWORD* error = nullptr);
// The Windows path of a host path inside one of the drives; empty when outside every drive.
std::string WindowsPathOfHost(const std::string& hostPath);

// The current folder (full form, "C:\" at start).
std::string GetCurrentDirectory();
bool SetCurrentDirectory(const std::string& path);

// True when the character may not appear in a Windows file name (<>:"|?* and controls).
bool IsForbiddenNameChar(unsigned char c);

}  // namespace zuv::winsys

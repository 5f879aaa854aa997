/*
 * Keeps the last error and translates host errors into Windows ones. A host failure's errno goes
 * through WinErrorFromErrno, the resulting code is stored with SetLastError, and SysErrorMessage
 * gives its English text for display.
 */
#include "setup/winsys/winerror.h"

#include <cerrno>

namespace zuv::winsys {

namespace {
// This is a single namespace-level value: each SetLastError overwrites it, and GetLastError reads
// it back unchanged until the next set.
DWORD lastError = 0;
}

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD code) { lastError = code; }

DWORD WinErrorFromErrno(int err) {
    switch (err) {
    // Any errno not listed maps to ERROR_ACCESS_DENIED, the same code that EACCES, EPERM, EROFS
    // and EISDIR get; 0 maps to ERROR_SUCCESS.
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ELOOP: return ERROR_ACCESS_DENIED;
    default: return ERROR_ACCESS_DENIED;
    }
}

const char* SysErrorMessage(DWORD code) {
    // The answers are string literals that last for the whole program and must not be freed. Codes
    // without a text here, such as ERROR_FILENAME_EXCED_RANGE or ERROR_NOT_READY, give Unknown
    // error.
    switch (code) {
    case ERROR_SUCCESS: return "The operation completed successfully.";
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_INVALID_HANDLE: return "The handle is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY: return "Not enough storage is available to process this command.";
    case ERROR_NOT_SAME_DEVICE: return "The system cannot move the file to a different disk drive.";
    case ERROR_SHARING_VIOLATION:
        return "The process cannot access the file because it is being used by another process.";
    case ERROR_FILE_EXISTS: return "The file exists.";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
    case ERROR_DISK_FULL: return "There is not enough space on the disk.";
    case ERROR_INVALID_NAME: return "The filename, directory name, or volume label syntax is incorrect.";
    case ERROR_DIR_NOT_EMPTY: return "The directory is not empty.";
    case ERROR_ALREADY_EXISTS: return "Cannot create a file when that file already exists.";
    case ERROR_MORE_DATA: return "More data is available.";
    case ERROR_NO_MORE_ITEMS: return "No more data is available.";
    case ERROR_BAD_EXE_FORMAT: return "The program is not a valid application.";
    default: return "Unknown error.";
    }
}

}  // namespace zuv::winsys

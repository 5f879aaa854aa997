#pragma once
// Files and folders by Windows path, over the drive table. The layer keeps the Windows rules
// itself, so they hold even when the installer runs as root: a read-only file (or folder) is
// never written, truncated, deleted or removed; a file opened by the installer while denying
// others write access, or locked by another process, cannot be opened for writing or deleted
// until it is closed or let go. Read-only is the host's owner write permission; hidden, system
// and archive bits are kept in a table under the platform root.
#include <cstdint>
#include <string>
#include <vector>

#include "setup/winsys/winerror.h"

namespace zuv::winsys {

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// 100-nanosecond intervals since 1 January 1601 (UTC unless said otherwise).
using FILETIME = uint64_t;

DWORD GetFileAttributesA(const std::string& path);
bool SetFileAttributesA(const std::string& path, DWORD attributes);
bool DeleteFileA(const std::string& path);
bool CreateDirectoryA(const std::string& path);
bool RemoveDirectoryA(const std::string& path);
// Renames within a drive; the target must not exist.
bool MoveFileA(const std::string& source, const std::string& target);
// Copies a file; with failIfExists an existing target is refused.
bool CopyFileA(const std::string& source, const std::string& target, bool failIfExists);
bool GetFileWriteTime(const std::string& path, FILETIME& time);
bool SetFileTimes(const std::string& path, FILETIME creation, FILETIME lastWrite);
// Free space of the drive holding the path (32-bit values, as the old call gives them).
bool GetDiskFreeSpaceA(const std::string& root, DWORD& sectorsPerCluster, DWORD& bytesPerSector,
                       DWORD& freeClusters, DWORD& totalClusters);

// Free bytes available on the drive holding the path, as a 64-bit figure.
bool GetDiskFreeSpaceExA(const std::string& root, uint64_t& freeBytesAvailable);

// The drives of the drive table: bit n of the mask stands for letter 'A' + n.
DWORD GetLogicalDrives();
constexpr unsigned DRIVE_UNKNOWN = 0, DRIVE_NO_ROOT_DIR = 1, DRIVE_REMOVABLE = 2, DRIVE_FIXED = 3,
                   DRIVE_REMOTE = 4, DRIVE_CDROM = 5, DRIVE_RAMDISK = 6;
// The kind of the drive of a root such as "C:\".
unsigned GetDriveTypeA(const std::string& root);
constexpr DWORD FS_CASE_SENSITIVE = 0x1, FS_CASE_IS_PRESERVED = 0x2;
// Label and file-system flags of a drive's volume; false (ERROR_NOT_READY) for a drive whose
// medium is missing (its host folder does not exist). Never shows a system dialog.
bool GetVolumeInformationA(const std::string& root, std::string& label, DWORD& flags);
// The connected remote name of a remote drive ("N:"); false when there is none.
bool WNetGetConnectionA(const std::string& drive, std::string& remoteName);

// Local-time conversion of file times.
FILETIME FileTimeToLocal(FILETIME utc);
FILETIME LocalToFileTime(FILETIME local);

struct TFindData {
    std::string name;
    DWORD attributes = 0;
    uint64_t size = 0;
    FILETIME lastWrite = 0;
};
// The entries of a folder matching a mask ("C:\Apps\*.txt"; "*" and "*.*" match every name,
// "." and ".." included for a folder other than a root). Names are matched without regard to case.
std::vector<TFindData> FindFiles(const std::string& pattern);
// Windows wildcard matching of one name ("*", "?", case-insensitive; "*.*" matches names
// without a dot too).
bool MatchesMask(const std::string& name, const std::string& mask);

// An open file. Reads and writes that fail raise the run time's input/output error.
class TWinFile {
public:
    enum class Mode { Read, ReadDenyWrite, CreateNew, CreateAlways, OpenWrite };

    TWinFile() = default;
    ~TWinFile();
    TWinFile(TWinFile&& other) noexcept;
    TWinFile& operator=(TWinFile&& other) noexcept;
    TWinFile(const TWinFile&) = delete;
    TWinFile& operator=(const TWinFile&) = delete;

    // Opens a file by Windows path; false with the last error set when it cannot.
    bool Open(const std::string& winPath, Mode mode);
    // Opens a host file directly (files that are not on a drive, such as test fixtures).
    bool OpenHost(const std::string& hostPath, Mode mode);
    bool IsOpen() const { return fd_ >= 0; }
    void Close();

    // Reads up to count bytes; answers how many (0 at the end).
    size_t Read(void* buffer, size_t count);
    // Reads exactly count bytes or raises the input/output error 100.
    void ReadExact(void* buffer, size_t count);
    // Writes every byte or raises the input/output error.
    void Write(const void* buffer, size_t count);
    void Seek(uint64_t position);
    uint64_t Position() const;
    uint64_t Size() const;
    void SetTimes(FILETIME creation, FILETIME lastWrite);
    const std::string& HostPath() const { return hostPath_; }

private:
    int fd_ = -1;
    bool denyWrite_ = false;
    std::string hostPath_;
};

// Whether the host file is in use: the installer holds it open while denying others write
// access, or another process holds a lock (flock) on it, as a running program does.
bool IsHeldDenyWrite(const std::string& hostPath);

}  // namespace zuv::winsys

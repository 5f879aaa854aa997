/*
 * Implements Windows-style file calls on the host file system: each Windows path is resolved to a
 * host path, the POSIX call is made, and failures become Windows error codes set through
 * SetLastError. The hidden, system and archive bits, which the host lacks, live in an attribute
 * table in the setup state folder, keyed by host path; deletes, moves and attribute changes keep
 * it in step, and read-only maps to the owner write bit. Drives, their kinds, labels and
 * free-space figures come from SystemConfig. TWinFile wraps a descriptor, and its deny-write opens
 * are counted per path, so later opens for writing, deletes and moves see a sharing violation.
 */
#include "setup/winsys/files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/base/format.h"
#include "setup/winsys/hostfs.h"
#include "setup/winsys/hostini.h"
#include "setup/winsys/rtl.h"
#include "setup/winsys/system.h"
#include "setup/winsys/winpaths.h"

namespace zuv::winsys {

namespace {

// Only these bits go into the table; read-only comes from the mode and the directory bit from
// stat, so both are dropped before storing.
constexpr DWORD StoredBits = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
// Seconds between 1601-01-01 and 1970-01-01.
constexpr int64_t EpochDelta = 11644473600LL;

// Per host path, the number of TWinFile objects in this process open with ReadDenyWrite; a path is
// erased when its count reaches zero.
std::map<std::string, int> denyWriteHolders;

// Returns false so that callers can write `return Fail(code);`.
bool Fail(DWORD code) {
    SetLastError(code);
    return false;
}

bool FailErrno() { return Fail(WinErrorFromErrno(errno)); }

// The attribute table: lines "bits<TAB>host path" (escaped) for entries whose stored bits differ from
// the default (archive for files, none for folders).
std::map<std::string, DWORD> LoadAttributeTable() {
    std::map<std::string, DWORD> table;
    std::string bytes;
    // A missing table means every entry has its default bits; lines without exactly two fields are
    // skipped.
    if (!ReadHostFile(SetupStateFile("attributes"), bytes)) return table;
    for (const std::string& line : SplitLines(bytes)) {
        auto f = SplitFields(line);
        if (f.size() == 2) table[f[1]] = static_cast<DWORD>(std::strtoul(f[0].c_str(), nullptr, 10));
    }
    return table;
}

void StoreAttributeTable(const std::map<std::string, DWORD>& table) {
    std::string bytes;
    for (const auto& [path, bits] : table) bytes += std::to_string(bits) + "\t" + EscapeField(path) + "\n";
    MakeHostDirs(SetupStateDir());
    ReplaceHostFile(SetupStateFile("attributes"), bytes);
}

DWORD DefaultBits(bool dir) { return dir ? 0 : FILE_ATTRIBUTE_ARCHIVE; }

// A value equal to the default is removed rather than stored, and the table is rewritten only on a
// change: archive alone on a file erases its line, while hidden on a folder adds one.
void SetStoredBits(const std::string& host, bool dir, DWORD bits) {
    auto table = LoadAttributeTable();
    bits &= StoredBits;
    if (bits == DefaultBits(dir)) {
        if (table.erase(host) == 0) return;
    } else {
        auto it = table.find(host);
        if (it != table.end() && it->second == bits) return;
        table[host] = bits;
    }
    StoreAttributeTable(table);
}

void ForgetStoredBits(const std::string& host) {
    auto table = LoadAttributeTable();
    if (table.erase(host)) StoreAttributeTable(table);
}

// Any entry already at the target is dropped, because the rename replaced what was there; the
// source's entry, if any, then moves over.
void MoveStoredBits(const std::string& from, const std::string& to) {
    auto table = LoadAttributeTable();
    auto it = table.find(from);
    bool had = table.erase(to) > 0;
    if (it != table.end()) {
        table[to] = it->second;
        table.erase(from);
        had = true;
    }
    if (had) StoreAttributeTable(table);
}

// A writable file with no entry answers archive only; a read-only folder answers read-only plus
// directory; a writable file stored as 0 adds up to 0 and so answers FILE_ATTRIBUTE_NORMAL. A stat
// failure leaves errno for the caller.
DWORD AttributesOfHost(const std::string& host) {
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
    bool dir = S_ISDIR(st.st_mode);
    DWORD bits = DefaultBits(dir);
    auto table = LoadAttributeTable();
    if (auto it = table.find(host); it != table.end()) bits = it->second;
    if (!(st.st_mode & S_IWUSR)) bits |= FILE_ATTRIBUTE_READONLY;
    if (dir) bits |= FILE_ATTRIBUTE_DIRECTORY;
    if (bits == 0) bits = FILE_ATTRIBUTE_NORMAL;
    return bits;
}

// On failure, the resolver's error becomes the last error.
bool Resolve(const std::string& winPath, std::string& host) {
    DWORD err = 0;
    if (!HostPathOf(winPath, host, &err)) return Fail(err);
    return true;
}

// FILETIME counts 100-nanosecond ticks from 1601, so the Unix epoch (0 seconds, 0 nanoseconds)
// becomes 116444736000000000 ticks.
FILETIME FromTimespec(const timespec& ts) {
    return static_cast<FILETIME>((ts.tv_sec + EpochDelta) * 10'000'000LL + ts.tv_nsec / 100);
}

// The inverse: the ticks left over below a whole second become nanoseconds, at 100 each.
timespec ToTimespec(FILETIME t) {
    timespec ts{};
    int64_t ticks = static_cast<int64_t>(t);
    ts.tv_sec = ticks / 10'000'000LL - EpochDelta;
    ts.tv_nsec = (ticks % 10'000'000LL) * 100;
    return ts;
}

// The folder part and the mask of a search pattern.
void SplitMask(const std::string& pattern, std::string& folder, std::string& mask) {
    // Forward slashes count as backslashes. "C:\APP\*.EXE" gives folder "C:\APP\" and mask
    // "*.EXE", "C:*.INI" gives "C:" and "*.INI", and "*.TXT" searches ".".
    std::string p = pattern;
    for (char& c : p)
        if (c == '/') c = '\\';
    size_t slash = p.find_last_of('\\');
    if (slash == std::string::npos) {
        if (p.size() >= 2 && p[1] == ':') {
            folder.assign(p, 0, 2);
            mask.assign(p, 2, std::string::npos);
        } else {
            folder = ".";
            mask = p;
        }
        return;
    }
    folder = p.substr(0, slash + 1);
    mask = p.substr(slash + 1);
}

}  // namespace

// A deny-write holder in this process answers at once, before the host probe; a file that cannot
// be opened for reading counts as not held.
bool IsHeldDenyWrite(const std::string& hostPath) {
    auto it = denyWriteHolders.find(hostPath);
    if (it != denyWriteHolders.end() && it->second > 0) return true;
    // Another process holding a lock on the file (a running program does) has it in use: the
    // probe cannot take the lock for itself. It lets go at once.
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    // Only EWOULDBLOCK means another process holds it; any other flock failure counts as free, and
    // a lock the probe did get goes away with close.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

DWORD GetFileAttributesA(const std::string& path) {
    std::string host;
    if (!Resolve(path, host)) return INVALID_FILE_ATTRIBUTES;
    DWORD a = AttributesOfHost(host);
    // errno still holds the stat failure, because AttributesOfHost returns straight after a failed
    // stat.
    if (a == INVALID_FILE_ATTRIBUTES) SetLastError(WinErrorFromErrno(errno));
    return a;
}

bool SetFileAttributesA(const std::string& path, DWORD attributes) {
    std::string host;
    if (!Resolve(path, host)) return false;
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) return FailErrno();
    mode_t mode = st.st_mode & 07777;
    // Setting read-only clears every write bit, and clearing it restores only the owner's: 0644
    // becomes 0444 and then 0644 again, but 0666 made read-only comes back as 0644.
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~0222) : (mode | S_IWUSR);
    if (::chmod(host.c_str(), mode) != 0) return FailErrno();
    // The other bits go to the table only after the mode change has succeeded.
    SetStoredBits(host, S_ISDIR(st.st_mode), attributes);
    return true;
}

bool DeleteFileA(const std::string& path) {
    std::string host;
    if (!Resolve(path, host)) return false;
    struct stat st {};
    // lstat, so a link is removed itself rather than its target; a link is deleted without the
    // write-bit check, while a plain read-only file is refused.
    if (::lstat(host.c_str(), &st) != 0) return FailErrno();
    if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
    if (IsHeldDenyWrite(host)) return Fail(ERROR_SHARING_VIOLATION);
    if (::unlink(host.c_str()) != 0) return FailErrno();
    ForgetStoredBits(host);
    return true;
}

bool CreateDirectoryA(const std::string& path) {
    std::string host;
    if (!Resolve(path, host)) return false;
    // New folders get 0755 less the umask; a missing parent reports path not found.
    if (::mkdir(host.c_str(), 0755) != 0) {
        if (errno == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);
        return FailErrno();
    }
    return true;
}

bool RemoveDirectoryA(const std::string& path) {
    std::string host;
    if (!Resolve(path, host)) return false;
    struct stat st {};
    if (::lstat(host.c_str(), &st) != 0) return FailErrno();
    if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
    if (!(st.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
    std::string full;
    // A drive root such as "C:\" (three characters) is never removed.
    if (FullPathName(path, full) && full.size() <= 3) return Fail(ERROR_ACCESS_DENIED);
    if (::rmdir(host.c_str()) != 0) return FailErrno();
    ForgetStoredBits(host);
    return true;
}

bool MoveFileA(const std::string& source, const std::string& target) {
    std::string from, to;
    if (!Resolve(source, from) || !Resolve(target, to)) return false;
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) return FailErrno();
    // lstat, so even a dangling link at the target blocks the move; an existing target is never
    // replaced.
    if (::lstat(to.c_str(), &st) == 0) return Fail(ERROR_ALREADY_EXISTS);
    if (IsHeldDenyWrite(from)) return Fail(ERROR_SHARING_VIOLATION);
    if (::rename(from.c_str(), to.c_str()) != 0) return FailErrno();
    MoveStoredBits(from, to);
    return true;
}

bool CopyFileA(const std::string& source, const std::string& target, bool failIfExists) {
    TWinFile in, out;
    // Read and write failures arrive as EInOutError and all of them report disk full. Both files
    // close through their destructors on every return, and only the contents are copied, not times
    // or attributes.
    if (!in.Open(source, TWinFile::Mode::Read)) return false;
    if (!out.Open(target, failIfExists ? TWinFile::Mode::CreateNew : TWinFile::Mode::CreateAlways))
        return false;
    char buf[65536];
    try {
        for (size_t n; (n = in.Read(buf, sizeof buf)) > 0;) out.Write(buf, n);
    } catch (const zuv::setup::EInOutError&) {
        return Fail(ERROR_DISK_FULL);
    }
    return true;
}

bool GetFileWriteTime(const std::string& path, FILETIME& time) {
    std::string host;
    if (!Resolve(path, host)) return false;
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) return FailErrno();
    time = FromTimespec(st.st_mtim);
    return true;
}

bool SetFileTimes(const std::string& path, FILETIME creation, FILETIME lastWrite) {
    std::string host;
    if (!Resolve(path, host)) return false;
    // A read-only folder may still take new times, while a read-only file is refused.
    if (!(AttributesOfHost(host) & FILE_ATTRIBUTE_DIRECTORY) &&
        (AttributesOfHost(host) & FILE_ATTRIBUTE_READONLY))
        return Fail(ERROR_ACCESS_DENIED);
    // Access and modification times are both set from lastWrite.
    timespec ts[2] = {ToTimespec(lastWrite), ToTimespec(lastWrite)};
    if (::utimensat(AT_FDCWD, host.c_str(), ts, 0) != 0) return FailErrno();
    return true;
}

namespace {

// The letter matches case-insensitively, so "c:\x" finds drive C; a path without "X:" has no
// drive.
const TDriveEntry* DriveOf(const std::string& path) {
    if (path.size() < 2 || path[1] != ':') return nullptr;
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    for (const auto& d : SystemConfig().drives)
        if (d.letter == letter) return &d;
    return nullptr;
}

// Free bytes of the drive holding the path: the configured figure, else the host's.
bool DriveFreeBytes(const std::string& root, uint64_t& freeBytes) {
    const TDriveEntry* drive = DriveOf(root);
    std::string host;
    std::string rootPath = root.substr(0, 2) + "\\";
    // An unknown letter reports path not found; a resolve failure keeps the error that Resolve
    // set.
    if (!drive || !Resolve(rootPath, host)) return Fail(drive ? GetLastError() : ERROR_PATH_NOT_FOUND);
    struct statvfs vfs {};
    if (::statvfs(host.c_str(), &vfs) != 0) return FailErrno();
    // A negative configured figure means the host's free space is used. The host is queried either
    // way, so an unreachable root fails even when a figure is configured.
    freeBytes = drive->freeBytes >= 0 ? static_cast<uint64_t>(drive->freeBytes)
                                      : static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    return true;
}

}  // namespace

bool GetDiskFreeSpaceA(const std::string& root, DWORD& sectorsPerCluster, DWORD& bytesPerSector,
                       DWORD& freeClusters, DWORD& totalClusters) {
    uint64_t freeBytes = 0;
    if (!DriveFreeBytes(root, freeBytes)) return false;
    std::string host;
    // If this statvfs fails, the zeroed vfs makes the total equal the free figure.
    HostPathOf(root.substr(0, 2) + "\\", host);
    struct statvfs vfs {};
    ::statvfs(host.c_str(), &vfs);
    // Reported as 32-bit figures: 512-byte sectors, 8 sectors a cluster, counts capped.
    bytesPerSector = 512;
    sectorsPerCluster = 8;
    // Total is at least the free figure, so a configured free space larger than the host disk
    // still gives free no greater than total. Clusters are 512 × 8 = 4096 bytes, and counts are
    // capped at 0xFFFFFFFF/4096 = 1048575 so that clusters times 4096 stays within 32 bits; 10 GiB
    // free gives 2621440 clusters, reported as 1048575.
    uint64_t totalBytes = std::max<uint64_t>(static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize, freeBytes);
    auto cap = [](uint64_t clusters) { return static_cast<DWORD>(std::min<uint64_t>(clusters, 0xFFFFFFFFu / 4096)); };
    freeClusters = cap(freeBytes / 4096);
    totalClusters = cap(totalBytes / 4096);
    return true;
}

bool GetDiskFreeSpaceExA(const std::string& root, uint64_t& freeBytesAvailable) {
    return DriveFreeBytes(root, freeBytesAvailable);
}

// Bit 0 is A, so drives A and C give 5; letters outside A to Z are left out.
DWORD GetLogicalDrives() {
    DWORD mask = 0;
    for (const auto& d : SystemConfig().drives)
        if (d.letter >= 'A' && d.letter <= 'Z') mask |= 1u << (d.letter - 'A');
    return mask;
}

// An unconfigured letter reports no root directory; DriveKind::Fixed answers fixed.
unsigned GetDriveTypeA(const std::string& root) {
    const TDriveEntry* drive = DriveOf(root);
    if (!drive) return DRIVE_NO_ROOT_DIR;
    switch (drive->kind) {
    case DriveKind::Removable: return DRIVE_REMOVABLE;
    case DriveKind::Remote: return DRIVE_REMOTE;
    case DriveKind::CdRom: return DRIVE_CDROM;
    case DriveKind::RamDisk: return DRIVE_RAMDISK;
    case DriveKind::Fixed: break;
    }
    return DRIVE_FIXED;
}

bool GetVolumeInformationA(const std::string& root, std::string& label, DWORD& flags) {
    const TDriveEntry* drive = DriveOf(root);
    if (!drive) return Fail(ERROR_PATH_NOT_FOUND);
    struct stat st {};
    // A configured drive whose host folder is missing reports not ready, as an empty drive would.
    if (::stat(drive->hostRoot.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail(ERROR_NOT_READY);
    label = drive->label;
    flags = FS_CASE_IS_PRESERVED;
    return true;
}

bool WNetGetConnectionA(const std::string& drive, std::string& remoteName) {
    const TDriveEntry* entry = DriveOf(drive);
    // Only remote drives with a configured remote name answer; all others report file not found.
    if (!entry || entry->kind != DriveKind::Remote || entry->remoteName.empty()) return Fail(ERROR_FILE_NOT_FOUND);
    remoteName = entry->remoteName;
    return true;
}

// Adds the zone offset in force at that instant: in a zone at UTC+1, a time gains 3600 × 10^7
// ticks.
FILETIME FileTimeToLocal(FILETIME utc) {
    time_t secs = static_cast<time_t>(static_cast<int64_t>(utc) / 10'000'000LL - EpochDelta);
    struct tm local {};
    localtime_r(&secs, &local);
    return utc + static_cast<FILETIME>(local.tm_gmtoff * 10'000'000LL);
}

// Reads the local time's fields as if they were UTC, lets mktime take the same fields as local
// time with daylight saving chosen by the system, and uses the difference as the offset: at UTC+2,
// 12:00 local gives secs − utc = 7200, so two hours are taken off.
FILETIME LocalToFileTime(FILETIME local) {
    time_t secs = static_cast<time_t>(static_cast<int64_t>(local) / 10'000'000LL - EpochDelta);
    struct tm t {};
    gmtime_r(&secs, &t);
    t.tm_isdst = -1;
    time_t utc = mktime(&t);
    return local - static_cast<FILETIME>((secs - utc) * 10'000'000LL);
}

// "*" and "*.*" match every name, including names without a dot. Otherwise, with "README.TXT"
// against "*.T?T", the star first matches nothing and each mismatch moves starN one further, until
// ".T?T" lines up at the dot. A final "." or "*" left in the mask matches nothing more, so
// "README" matches "README.". Case is ignored.
bool MatchesMask(const std::string& rawName, const std::string& rawMask) {
    if (rawMask == "*" || rawMask == "*.*") return true;
    const std::string name = zuv::AnsiUpperCase(rawName), mask = zuv::AnsiUpperCase(rawMask);
    // Iterative wildcard match with backtracking on the last "*".
    size_t n = 0, m = 0, starM = std::string::npos, starN = 0;
    auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || same(mask[m], name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (starM != std::string::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && (mask[m] == '*' || (mask[m] == '.' && m + 1 == mask.size()))) ++m;
    return m == mask.size();
}

std::vector<TFindData> FindFiles(const std::string& pattern) {
    std::vector<TFindData> out;
    std::string folder, mask, host, full;
    SplitMask(pattern, folder, mask);
    if (mask.empty() || !FullPathName(folder, full) || !Resolve(full, host)) return out;
    DIR* d = ::opendir(host.c_str());
    if (!d) return out;
    // At a drive root, "." and ".." are not listed.
    bool root = full.size() <= 3;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (root && (name == "." || name == "..")) continue;
        if (!MatchesMask(name, mask)) continue;
        std::string entry = host + "/" + name;
        struct stat st {};
        if (::lstat(entry.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) continue;  // links are not entries of the drive
        TFindData f;
        f.name = name;
        // "." and ".." report the directory bit only, without looking up the table or mode.
        f.attributes = (name == "." || name == "..") ? FILE_ATTRIBUTE_DIRECTORY : AttributesOfHost(entry);
        f.size = static_cast<uint64_t>(st.st_size);
        f.lastWrite = FromTimespec(st.st_mtim);
        out.push_back(f);
    }
    ::closedir(d);
    // Sorting is by byte order of the name, so capitals come before lower case.
    std::sort(out.begin(), out.end(), [](const TFindData& a, const TFindData& b) { return a.name < b.name; });
    return out;
}

// --- TWinFile ---

TWinFile::~TWinFile() { Close(); }

TWinFile::TWinFile(TWinFile&& other) noexcept { *this = std::move(other); }

// The source is left closed with no deny-write flag, so its destructor releases nothing that was
// moved; self-assignment does nothing.
TWinFile& TWinFile::operator=(TWinFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        denyWrite_ = other.denyWrite_;
        hostPath_ = std::move(other.hostPath_);
        other.fd_ = -1;
        other.denyWrite_ = false;
    }
    return *this;
}

bool TWinFile::Open(const std::string& winPath, Mode mode) {
    std::string host;
    if (!Resolve(winPath, host)) return false;
    return OpenHost(host, mode);
}

// Any file already open on this object is closed first, even when the new open then fails.
bool TWinFile::OpenHost(const std::string& hostPath, Mode mode) {
    Close();
    bool writing = mode == Mode::CreateNew || mode == Mode::CreateAlways || mode == Mode::OpenWrite;
    struct stat st {};
    bool exists = ::lstat(hostPath.c_str(), &st) == 0;
    // lstat, so CreateNew refuses a link at the path too, even a dangling one.
    if (exists && mode == Mode::CreateNew) return Fail(ERROR_FILE_EXISTS);
    // Links are followed for the remaining checks; a dangling link counts as absent.
    if (exists && S_ISLNK(st.st_mode)) exists = ::stat(hostPath.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (writing && exists) {
        if (!(st.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
        if (IsHeldDenyWrite(hostPath)) return Fail(ERROR_SHARING_VIOLATION);
    }
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read:
    case Mode::ReadDenyWrite: flags |= O_RDONLY; break;
    case Mode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    case Mode::CreateAlways: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case Mode::OpenWrite: flags |= O_RDWR; break;
    }
    // Opening for writing fails when the last component is a link, so writes never reach a link's
    // target.
    if (writing) flags |= O_NOFOLLOW;
    // Mode 0644, less the umask, applies only when the file is newly created.
    int fd = ::open(hostPath.c_str(), flags, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return Fail(ERROR_FILE_EXISTS);
        return FailErrno();
    }
    fd_ = fd;
    hostPath_ = hostPath;
    // The path is counted only after a successful open, so only real holders are counted; Close
    // undoes it.
    if (mode == Mode::ReadDenyWrite) {
        denyWrite_ = true;
        ++denyWriteHolders[hostPath_];
    }
    return true;
}

void TWinFile::Close() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    // The count drops on close, and the path's entry goes once no holder is left.
    if (denyWrite_ && --denyWriteHolders[hostPath_] <= 0) denyWriteHolders.erase(hostPath_);
    denyWrite_ = false;
}

// Interrupted reads are retried, and a read stops short only at end of file; the answer is the
// byte count, 0 at end of file.
size_t TWinFile::Read(void* buffer, size_t count) {
    size_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = ::read(fd_, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw zuv::setup::EInOutError(static_cast<int>(WinErrorFromErrno(errno)));
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

void TWinFile::ReadExact(void* buffer, size_t count) {
    // Fewer bytes than asked, because the file ended first, throws code 100.
    if (Read(buffer, count) != count) throw zuv::setup::EInOutError(100);
}

void TWinFile::Write(const void* buffer, size_t count) {
    size_t done = 0;
    auto* p = static_cast<const char*>(buffer);
    while (done < count) {
        ssize_t n = ::write(fd_, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        // No space, or a write that moved zero bytes, throws code 101; other errors carry their
        // converted code.
        if (n <= 0) throw zuv::setup::EInOutError(n < 0 && errno != ENOSPC ? static_cast<int>(WinErrorFromErrno(errno)) : 101);
        done += static_cast<size_t>(n);
    }
}

void TWinFile::Seek(uint64_t position) {
    if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0)
        throw zuv::setup::EInOutError(static_cast<int>(WinErrorFromErrno(errno)));
}

uint64_t TWinFile::Position() const {
    off_t p = ::lseek(fd_, 0, SEEK_CUR);
    // A failing lseek reads as position 0, just as a failing fstat below reads as size 0.
    return p < 0 ? 0 : static_cast<uint64_t>(p);
}

uint64_t TWinFile::Size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

void TWinFile::SetTimes(FILETIME creation, FILETIME lastWrite) {
    timespec ts[2] = {ToTimespec(lastWrite), ToTimespec(lastWrite)};
    ::futimens(fd_, ts);
}

}  // namespace zuv::winsys

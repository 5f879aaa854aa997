#include "platform/base/replace_file.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zuv {

namespace {

constexpr std::string_view kTempMark = ".zuvtmp.";
constexpr size_t kTempRandom = 6;  // the characters mkostemp fills in

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncFolder(const std::string& path) {
    const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    (void)::fsync(dir);
    ::close(dir);
}

}  // namespace

TReplacingFile::TReplacingFile(const std::string& target, mode_t mode) : target_(target) {
    // A cleaner may take the lock of a file just made, before its writer locks it, and
    // remove it: the writer then finds its file unlinked and makes another.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string path = target + std::string(kTempMark) + std::string(kTempRandom, 'X');
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0) return;
        struct stat st;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
            if (::fchmod(fd, mode) != 0) {
                const int err = errno;
                ::unlink(path.c_str());
                ::close(fd);
                errno = err;
                return;
            }
            fd_ = fd;
            tempPath_ = std::move(path);
            return;
        }
        ::close(fd);
    }
    errno = EAGAIN;
}

TReplacingFile::~TReplacingFile() { Discard(); }

void TReplacingFile::Discard() noexcept {
    if (fd_ < 0) return;
    const int err = errno;
    ::unlink(tempPath_.c_str());
    ::close(fd_);  // the lock goes with the last descriptor
    fd_ = -1;
    errno = err;
}

bool WriteAll(int fd, const void* data, size_t n) {
    const auto* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool TReplacingFile::Write(std::string_view bytes) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    return WriteAll(fd_, bytes.data(), bytes.size());
}

bool TReplacingFile::Commit() {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    // The lock is held until the file carries the target's name.
    if (::fsync(fd_) != 0 || ::rename(tempPath_.c_str(), target_.c_str()) != 0) {
        Discard();
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    const bool closed = ::close(fd) == 0;
    SyncFolder(target_);
    return closed;
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes, mode_t mode) {
    TReplacingFile file(path, mode);
    return file.Ok() && file.Write(bytes) && file.Commit();
}

bool IsReplacementTempName(std::string_view name) {
    const size_t mark = name.rfind(kTempMark);
    return mark != std::string_view::npos && mark > 0 && name.size() - mark - kTempMark.size() == kTempRandom;
}

int RemoveStaleReplacementTemps(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    int removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (!IsReplacementTempName(e->d_name)) continue;
        const std::string path = prefix + e->d_name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat held, named;
        // A writer holds its file locked until the rename: a file we can lock is left over.
        // The name must still lead to the file we locked (not a newer one by the same name).
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev &&
            ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

}  // namespace zuv

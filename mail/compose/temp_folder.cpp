/*
 * Manages the private Temp folder and makes new files there without reusing or following any
 * existing path. EnsureTempFolder creates the folder and restricts it to the user. The two create
 * functions then try candidate names with CreateExclusive, which fails with EEXIST when anything
 * already stands at the path, and they move to the next name only on that error.
 */
#include "mail/compose/temp_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/base/paths.h"
#include "platform/mail/codec.h"

namespace zuv {

namespace fs = std::filesystem;

namespace {

// Creates the file only when nothing (not even a dangling link) stands at the path.
bool CreateExclusive(const std::string& path) {
    // O_EXCL together with O_NOFOLLOW makes even a dangling link count as taken. The file is
    // closed at once, still empty, for the caller to reopen.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace

std::string TempFolderPath() { return ProgramFile("Temp"); }

bool TempFolderExists() {
    struct stat st {};
    return ::lstat(TempFolderPath().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EnsureTempFolder() {
    const std::string dir = TempFolderPath();
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // mkdir's mode is reduced by the umask, and an existing folder keeps whatever mode it had, so
    // the mode is forced to 0700 here.
    if ((st.st_mode & 0777) != 0700 && ::chmod(dir.c_str(), 0700) != 0) return false;
    return true;
}

std::string CreateTempMessageFile() {
    if (!EnsureTempFolder()) return {};
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        // Up to 100 random 16-bit names are tried, such as "Mes0A3F.tmp"; any error other than a
        // taken name stops at once.
        std::snprintf(name, sizeof name, "Mes%04X.tmp", static_cast<unsigned>(rd() & 0xFFFF));
        const std::string path = TempFolderPath() + "/" + name;
        if (CreateExclusive(path)) return path;
        if (errno != EEXIST) return {};
    }
    return {};
}

std::string TempPartName(const std::string& name) {
    std::string safe = mail::SafeFileName(name);
    return safe.empty() ? "priloha" : safe;
}

std::string CreateTempPartFile(const std::string& name) {
    if (!TempFolderExists()) return {};
    const std::string base = TempPartName(name);
    const size_t dot = base.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
    // A leading dot does not start an extension, so ".profile" has no extension, while
    // "report.pdf" becomes "report (2).pdf".
    const std::string ext = dot == std::string::npos || dot == 0 ? "" : base.substr(dot);
    for (int n = 1; n < 1000; ++n) {
        const std::string file = n == 1 ? base : stem + " (" + std::to_string(n) + ")" + ext;
        const std::string path = TempFolderPath() + "/" + file;
        if (CreateExclusive(path)) return path;
        if (errno != EEXIST) return {};
    }
    return {};
}

bool ClearTempFolder() {
    if (!TempFolderExists()) return true;
    bool ok = true;
    std::error_code ec;
    for (fs::directory_iterator it(TempFolderPath(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // is_directory follows links, so a link to a folder is not skipped, and unlink removes
        // only the link itself.
        if (it->is_directory(typeError) && !it->is_symlink(typeError)) continue;
        if (::unlink(it->path().c_str()) != 0) ok = false;
    }
    return ok && !ec;
}

}  // namespace zuv

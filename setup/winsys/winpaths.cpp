/*
 * Maps Windows paths onto host folders through the configuration's drive table. FullPathName
 * resolves a path lexically against the current folder. HostPathOf then walks its names below the
 * drive's real host folder, matching case-insensitively and checking symbolic links, and
 * WindowsPathOfHost maps the other way. SetCurrentDirectory changes the folder that FullPathName
 * completes relative paths from.
 */
#include "setup/winsys/winpaths.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

#include "setup/winsys/hostfs.h"
#include "setup/winsys/hostini.h"
#include "setup/winsys/system.h"

namespace zuv::winsys {

namespace {

// This is always a full path, with the drive letter at index 0 and the folder part from index 3,
// and with no trailing separator except at a root; FullPathName's substr(3) depends on that form.
std::string currentDir = "C:\\";

const TDriveEntry* DriveOf(char letter) {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    for (const auto& d : SystemConfig().drives)
        if (d.letter == letter) return &d;
    return nullptr;
}

// Stores the code in error when one is given, and also as the last error, then answers false.
bool Fail(DWORD* error, DWORD code) {
    if (error) *error = code;
    SetLastError(code);
    return false;
}

// Splits the folder part of a full path "X:\a\b" into names.
std::vector<std::string> NamesOf(const std::string& full) {
    std::vector<std::string> names;
    // Starts at 3 to skip X:\; empty names from doubled or trailing separators are dropped.
    size_t pos = 3;
    while (pos < full.size()) {
        size_t next = full.find('\\', pos);
        if (next == std::string::npos) next = full.size();
        if (next > pos) names.push_back(full.substr(pos, next - pos));
        pos = next + 1;
    }
    return names;
}

bool IsInside(const std::string& path, const std::string& root) {
    // The root is extended with / so that /a/bc does not count as inside /a/b.
    if (path == root) return true;
    std::string prefix = root == "/" ? root : root + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

std::string RealPath(const std::string& p) {
    char buf[PATH_MAX];
    if (!::realpath(p.c_str(), buf)) return {};
    return buf;
}

// The entry of a host folder whose name matches without regard to case, if any.
std::string MatchEntry(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = ::readdir(d)) {
        // The first match in directory order wins; the result is empty when the folder cannot be
        // opened or nothing matches.
        if (SameText(e->d_name, name)) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

}  // namespace

bool IsForbiddenNameChar(unsigned char c) {
    return c < 32 || std::strchr("<>:\"|?*", c) != nullptr;
}

bool FullPathName(const std::string& path, std::string& full, DWORD* error) {
    if (path.empty() || path.find('\0') != std::string::npos) return Fail(error, ERROR_INVALID_NAME);
    std::string p = path;
    for (char& c : p)
        if (c == '/') c = '\\';
    // This check comes after / is turned into \, so //server is refused as well.
    if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') return Fail(error, ERROR_PATH_NOT_FOUND);

    char drive;
    std::string rest;
    std::string base;  // folder part the path is relative to ("" = the drive root)
    if (p.size() >= 2 && p[1] == ':') {
        if (!std::isalpha(static_cast<unsigned char>(p[0]))) return Fail(error, ERROR_INVALID_NAME);
        drive = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
        rest = p.substr(2);
        if (rest.empty() || rest[0] != '\\') {
            // A drive-relative path uses the current folder only when that folder is on the same
            // drive; otherwise it uses the drive's root. With current folder C:\Apps, C:x gives
            // C:\Apps\x and D:x gives D:\x.
            if (currentDir[0] == drive) base = currentDir.substr(3);
        }
    } else {
        drive = currentDir[0];
        rest = p;
        if (rest[0] != '\\') base = currentDir.substr(3);
    }

    std::vector<std::string> names;
    // Example with current folder C:\Apps: x\..\y. becomes Apps\x\..\y., which leaves Apps and
    // then y once the trailing dot is dropped, giving C:\Apps\y. A name made only of dots or
    // blanks, such as ..., disappears.
    std::string all = base + "\\" + rest;
    size_t pos = 0;
    while (pos <= all.size()) {
        size_t next = all.find('\\', pos);
        if (next == std::string::npos) next = all.size();
        std::string name = all.substr(pos, next - pos);
        pos = next + 1;
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            // A .. with no folder left would climb above the drive's root.
            if (names.empty()) return Fail(error, ERROR_ACCESS_DENIED);
            names.pop_back();
            continue;
        }
        while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
        if (name.empty()) continue;
        for (unsigned char c : name)
            if (IsForbiddenNameChar(c)) return Fail(error, ERROR_INVALID_NAME);
        names.push_back(name);
    }
    full = std::string(1, drive) + ":\\";
    for (size_t i = 0; i < names.size(); ++i) full += (i ? "\\" : "") + names[i];
    // The trailing separator is added back only after a name, so a root keeps a single separator.
    if (!names.empty() && (p.back() == '\\')) full += '\\';
    // The limit counts characters without the terminator: 260 or more are refused.
    if (full.size() >= MAX_PATH) return Fail(error, ERROR_FILENAME_EXCED_RANGE);
    return true;
}

DWORD GetFullPathNameA(const char* path, DWORD size, char* buffer) {
    std::string full;
    if (!path || !FullPathName(path, full)) return 0;
    if (full.size() + 1 > size) return static_cast<DWORD>(full.size() + 1);
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    return static_cast<DWORD>(full.size());
}

bool HostPathOf(const std::string& winPath, std::string& hostPath, DWORD* error) {
    std::string full;
    if (!FullPathName(winPath, full, error)) return false;
    const TDriveEntry* d = DriveOf(full[0]);
    if (!d) return Fail(error, ERROR_PATH_NOT_FOUND);
    // A fixed drive's folder is made at first use; a removable drive without its folder has
    // no disk in it.
    if (d->kind == DriveKind::Fixed) MakeHostDirs(d->hostRoot);
    std::string rootReal = RealPath(d->hostRoot);
    if (rootReal.empty()) return Fail(error, ERROR_NOT_READY);

    std::string cur = rootReal;
    // Once a name is found neither exactly nor by case, existing turns false and the remaining
    // names are appended as given, so a path to a file not yet created still maps.
    bool existing = true;
    for (const std::string& name : NamesOf(full)) {
        std::string cand = cur + "/" + name;
        struct stat st {};
        if (existing && ::lstat(cand.c_str(), &st) != 0) {
            std::string match = MatchEntry(cur, name);
            if (!match.empty()) {
                cand = cur + "/" + match;
                ::lstat(cand.c_str(), &st);
            } else {
                existing = false;
            }
        }
        // A link is followed only when its real target stays inside the drive's real root; a
        // dangling link is refused with ERROR_ACCESS_DENIED as well.
        if (existing && S_ISLNK(st.st_mode)) {
            std::string real = RealPath(cand);
            if (real.empty() || !IsInside(real, rootReal)) return Fail(error, ERROR_ACCESS_DENIED);
            cand = real;
        }
        cur = cand;
    }
    hostPath = cur;
    return true;
}

std::string WindowsPathOfHost(const std::string& hostPath) {
    std::string real = RealPath(hostPath);
    if (real.empty()) return {};
    for (const auto& d : SystemConfig().drives) {
        std::string root = RealPath(d.hostRoot);
        if (root.empty() || !IsInside(real, root)) continue;
        // Example: with drive C rooted at /r/drives/C, /r/drives/C/Apps/x maps to C:\Apps\x and
        // the root itself maps to C:\. A missing host path fails realpath and gives empty.
        std::string rest = real.substr(root.size());
        std::string out = std::string(1, d.letter) + ":\\";
        for (char c : rest.empty() ? rest : rest.substr(1)) out += c == '/' ? '\\' : c;
        return out;
    }
    return {};
}

std::string GetCurrentDirectory() { return currentDir; }

bool SetCurrentDirectory(const std::string& path) {
    std::string full, host;
    if (!FullPathName(path, full) || !HostPathOf(full, host)) return false;
    struct stat st {};
    // Only an existing host folder may become current; a mapping failure has already set the last
    // error.
    if (::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // The trailing separator is dropped except at a root, which keeps currentDir in its required
    // form.
    if (full.size() > 3 && full.back() == '\\') full.pop_back();
    currentDir = full;
    return true;
}

}  // namespace zuv::winsys

/*
 * Emulates Windows machine services on the host: renames queued for the next restart, font
 * registration, version resources and program launches. Queued renames and loaded fonts are
 * plain-text state files under SetupStateDir, read whole by ReadLines and rewritten whole by
 * WriteLines on each change, and most operations also report a PlatformEvent. Version information
 * is found by scanning a file's bytes for the UTF-16 resource key, and launches go through
 * posix_spawn, with WaitForChild polling for the child's end.
 */
#include "setup/winsys/machine.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/prompts.h"
#include "setup/winsys/files.h"
#include "setup/winsys/hostfs.h"
#include "setup/winsys/shell.h"
#include "setup/winsys/system.h"
#include "setup/winsys/winpaths.h"

extern char** environ;

namespace zuv::winsys {

namespace {

std::vector<std::string> ReadLines(const std::string& hostFile) {
    std::string bytes;
    if (!ReadHostFile(hostFile, bytes)) return {};
    return SplitLines(bytes);
}

bool WriteLines(const std::string& hostFile, const std::vector<std::string>& lines) {
    std::string out;
    // Each line gets an LF, so only an empty list gives empty output; ENOENT below counts as
    // success because the file is already gone.
    for (const auto& l : lines) out += l + "\n";
    // Nothing left: no file, as on a machine that never had one.
    if (out.empty()) return ::unlink(hostFile.c_str()) == 0 || errno == ENOENT;
    // The state folder is made on the first write, so ReplaceHostFile can place its temporary file
    // beside the state file.
    MakeHostDirs(SetupStateDir());
    return ReplaceHostFile(hostFile, out) == ERROR_SUCCESS;
}

std::string FontPath(const std::string& file) {
    // A name with a backslash or a drive letter ("D:x.ttf") is used as given; a bare "x.ttf"
    // becomes the fonts folder plus "\x.ttf", or the system folder plus it when the fonts folder
    // is unknown.
    if (file.find('\\') != std::string::npos || (file.size() >= 2 && file[1] == ':')) return file;
    std::string fonts = ShellFolderPath(CSIDL_FONTS);
    if (fonts.empty()) fonts = SystemConfig().systemFolder;
    return fonts + "\\" + file;
}

// The key in UTF-16 little-endian: each ASCII byte followed by a zero byte, then a two-byte
// terminator, so its 15 characters give 32 bytes.
const std::string VersionKey = [] {
    std::string key;
    for (char c : std::string("VS_VERSION_INFO")) {
        key += c;
        key += '\0';
    }
    return key + std::string(2, '\0');
}();

bool FindFixedInfo(const std::string& bytes, VS_FIXEDFILEINFO& info) {
    size_t pos = 0;
    while ((pos = bytes.find(VersionKey, pos)) != std::string::npos) {
        size_t after = pos + VersionKey.size();
        // Up to three padding bytes may follow the key, so offsets 0 to 3 are tried, and the first
        // that starts with the fixed-info signature is taken.
        for (size_t pad = 0; pad < 4; ++pad) {
            size_t at = after + pad;
            // A record that would run past the bytes ends the tries at this occurrence, since a
            // larger padding would only run further.
            if (at + sizeof(VS_FIXEDFILEINFO) > bytes.size()) break;
            uint32_t sig;
            std::memcpy(&sig, bytes.data() + at, 4);
            if (sig == 0xFEEF04BD) {
                std::memcpy(&info, bytes.data() + at, sizeof info);
                return true;
            }
        }
        pos = after;
    }
    return false;
}

// Waits for a child process to end, calling waitStep about every 10 ms; a negative limit waits
// without one. True with its status when it ended within the limit.
bool WaitForChild(pid_t pid, const std::function<void()>& waitStep, int limitMs, int* status = nullptr) {
    // Polls with WNOHANG in 10 ms steps; time spent in waitStep is not counted, so the limit is
    // approximate. A limit of 0 returns false at once without checking the child.
    for (int waited = 0; limitMs < 0 || waited < limitMs; waited += 10) {
        int st = 0;
        pid_t done = ::waitpid(pid, &st, WNOHANG);
        if (done == pid) {
            if (status) *status = st;
            return true;
        }
        // An interrupted waitpid keeps polling; any other failure ends the wait with false.
        if (done < 0 && errno != EINTR) return false;
        if (waitStep) waitStep();
        ::usleep(10'000);
    }
    return false;
}

}  // namespace

bool MoveFileExA(const std::string& source, const std::string& target, DWORD flags) {
    if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
        if (!IsNtPlatform()) {
            SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
            return false;
        }
        std::string src, dst;
        // An empty target stays empty in the queue and records a deletion at restart.
        if (!FullPathName(source, src) || (!target.empty() && !FullPathName(target, dst))) {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
        // The source must exist when queued; GetFileAttributesA has set the last error.
        if (GetFileAttributesA(src) == INVALID_FILE_ATTRIBUTES) return false;
        auto lines = ReadLines(SetupStateFile("pending-renames.txt"));
        // One line per request, source and target escaped and tab-separated; PendingRenames reads
        // them back in queue order.
        lines.push_back(EscapeField(src) + "\t" + EscapeField(dst));
        if (!WriteLines(SetupStateFile("pending-renames.txt"), lines)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        zuv::PlatformEvent("RESTARTREPLACE", {src, dst});
        return true;
    }
    // Without the restart flag, an empty target deletes the source at once.
    if (target.empty()) return DeleteFileA(source);
    // The source must be movable to the target's place before an existing target is given up
    // for it: a move that fails after the deletion would lose the target.
    std::string from, to;
    if (!HostPathOf(source, from) || !HostPathOf(target, to)) return false;
    struct stat src {}, dir {};
    // lstat examines a symbolic link itself, not what it points to.
    if (::lstat(from.c_str(), &src) != 0) {
        SetLastError(WinErrorFromErrno(errno));
        return false;
    }
    if (IsHeldDenyWrite(from)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
    }
    // Renaming onto itself succeeds only after the existence and lock checks, and changes nothing.
    if (from == to) return true;
    if (::stat(HostDirOf(to).c_str(), &dir) != 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // The target's folder must be on the source's host device, since a rename cannot cross file
    // systems; this check comes before the deletion below.
    if (dir.st_dev != src.st_dev) {
        SetLastError(ERROR_NOT_SAME_DEVICE);
        return false;
    }
    DWORD attrs = GetFileAttributesA(target);
    if (attrs != INVALID_FILE_ATTRIBUTES) {
        // An existing folder is never replaced, even with MOVEFILE_REPLACE_EXISTING.
        if (!(flags & MOVEFILE_REPLACE_EXISTING) || (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return false;
        }
        if (!DeleteFileA(target)) return false;
    }
    return MoveFileA(source, target);
}

void DropPendingRenames(const std::string& source) {
    std::string full;
    // Entries are compared as exact strings with the full path, so the source must resolve to the
    // same spelling as when it was queued.
    if (!FullPathName(source, full)) return;
    auto lines = ReadLines(SetupStateFile("pending-renames.txt"));
    std::vector<std::string> kept;
    for (const auto& line : lines) {
        auto f = SplitFields(line);
        // Every entry for this source is dropped, and the file is rewritten only when something
        // was removed.
        if (f.empty() || f[0] != full) kept.push_back(line);
    }
    if (kept.size() != lines.size()) WriteLines(SetupStateFile("pending-renames.txt"), kept);
}

std::vector<TPendingRename> PendingRenames() {
    std::vector<TPendingRename> out;
    for (const auto& line : ReadLines(SetupStateFile("pending-renames.txt"))) {
        auto f = SplitFields(line);
        // Lines without exactly two fields are skipped.
        if (f.size() == 2) out.push_back({f[0], f[1]});
    }
    return out;
}

bool ExitWindowsEx(unsigned flags) {
    // Only reports the request with its flags; nothing is restarted here.
    zuv::PlatformEvent("RESTART", {std::to_string(flags)});
    return true;
}

int AddFontResourceA(const std::string& file) {
    std::string path = FontPath(file);
    DWORD attrs = GetFileAttributesA(path);
    if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    auto lines = ReadLines(SetupStateFile("fonts.txt"));
    // Duplicates are kept: each successful add appends one entry, so FontResourceCount counts adds
    // and RemoveFontResourceA undoes them one at a time.
    lines.push_back(path);
    WriteLines(SetupStateFile("fonts.txt"), lines);
    zuv::PlatformEvent("FONT", {"add", path});
    return 1;
}

bool RemoveFontResourceA(const std::string& file) {
    std::string path = FontPath(file);
    auto lines = ReadLines(SetupStateFile("fonts.txt"));
    for (auto it = lines.begin(); it != lines.end(); ++it)
        if (*it == path) {
            lines.erase(it);
            WriteLines(SetupStateFile("fonts.txt"), lines);
            zuv::PlatformEvent("FONT", {"remove", path});
            return true;
        }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
}

void BroadcastFontChange() { zuv::PlatformEvent("BROADCAST", {"WM_FONTCHANGE"}); }

std::vector<std::string> LoadedFonts() { return ReadLines(SetupStateFile("fonts.txt")); }

int FontResourceCount(const std::string& file) {
    const auto fonts = LoadedFonts();
    // A font given by bare name and by full path counts together only when both resolve to the
    // same string.
    return static_cast<int>(std::count(fonts.begin(), fonts.end(), FontPath(file)));
}

bool GetHostFileVersionFixedInfo(const std::string& hostFile, VS_FIXEDFILEINFO& info) {
    // Read in pieces that overlap by a key, its padding and a record less one byte, so that a
    // resource across a piece's end is found whole in the next one.
    FILE* f = std::fopen(hostFile.c_str(), "rb");
    if (!f) return false;
    constexpr size_t Piece = 1 << 20;
    // The overlap is the key, up to 3 padding bytes and the record, less one byte: with the
    // 32-byte key and a record of R bytes, 34 + R bytes are kept.
    const size_t overlap = VersionKey.size() + 3 + sizeof(VS_FIXEDFILEINFO) - 1;
    std::string window;
    bool found = false;
    for (;;) {
        const size_t kept = window.size();
        window.resize(kept + Piece);
        const size_t got = std::fread(window.data() + kept, 1, Piece, f);
        window.resize(kept + got);
        // Stops at end of file or at the first match; the window is searched after each read, the
        // first included.
        if (got == 0 || (found = FindFixedInfo(window, info))) break;
        // Only the tail is kept, so the window stays at most one piece plus the overlap.
        if (window.size() > overlap) window.erase(0, window.size() - overlap);
    }
    std::fclose(f);
    return found;
}

bool GetFileVersionFixedInfo(const std::string& file, VS_FIXEDFILEINFO& info) {
    std::string host;
    if (!HostPathOf(file, host)) return false;
    return GetHostFileVersionFixedInfo(host, info);
}

std::string BuildVersionResource(const VS_FIXEDFILEINFO& info) {
    std::string out;
    auto u16 = [&](uint16_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    };
    // The length fields: a 6-byte header of three 16-bit values, the 32-byte key, 2 padding bytes
    // reaching a 4-byte boundary (6 + 32 = 38, padded to 40), then 52 value bytes; the second
    // field is the value length, the third is 0.
    u16(6 + 32 + 2 + 52);
    u16(52);
    u16(0);
    out += VersionKey;
    // These are the padding bytes, so FindFixedInfo finds the record at padding 2.
    out += std::string(2, '\0');
    out.append(reinterpret_cast<const char*>(&info), sizeof info);
    return out;
}

DWORD GetShortPathNameA(const char* longPath, char* buffer, DWORD size) {
    std::string full;
    if (!longPath || !FullPathName(longPath, full)) return 0;
    if (GetFileAttributesA(full) == INVALID_FILE_ATTRIBUTES) return 0;
    // The long path is answered unchanged as the short one, once it is known to exist.
    std::string result = longPath;
    // Too small a buffer gets the needed size with the terminator, otherwise the answer is the
    // copied length without it: "C:\a" with size 4 answers 5, with size 5 answers 4.
    if (result.size() + 1 > size) return static_cast<DWORD>(result.size() + 1);
    std::memcpy(buffer, result.c_str(), result.size() + 1);
    return static_cast<DWORD>(result.size());
}

bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::string& startFolder, bool wait, const std::function<void()>& waitStep,
                  DWORD& error) {
    std::string hostProgram, hostFolder;
    DWORD err = 0;
    std::string joined;
    for (const auto& a : args) joined += (joined.empty() ? "" : " ") + a;
    // The launch is reported before any check, so failed launches are reported too.
    zuv::PlatformEvent("LAUNCH", {program, joined});
    if (!HostPathOf(program, hostProgram, &err)) {
        error = err;
        return false;
    }
    struct stat st {};
    if (::stat(hostProgram.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    // An existing file without execute permission is answered as not a program.
    if (::access(hostProgram.c_str(), X_OK) != 0) {
        error = ERROR_BAD_EXE_FORMAT;
        return false;
    }
    if (!startFolder.empty() && !HostPathOf(startFolder, hostFolder, &err)) {
        error = err;
        return false;
    }
    std::vector<char*> argv;
    // argv[0] is the host path, followed by the arguments unchanged.
    argv.push_back(const_cast<char*>(hostProgram.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The start folder is entered in the child only; the installer's own current folder is
    // unchanged.
    if (!hostFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, hostFolder.c_str());
    pid_t pid = 0;
    int rc = posix_spawn(&pid, hostProgram.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // posix_spawn returns its error number instead of setting errno.
        error = rc == ENOEXEC ? ERROR_BAD_EXE_FORMAT : WinErrorFromErrno(rc);
        return false;
    }
    // Waits without a limit; the child's exit status is not used, so the call succeeds once the
    // child has started.
    if (wait) WaitForChild(pid, waitStep, -1);
    return true;
}

int ShellExecuteOpen(const std::string& file, const std::function<void()>& waitStep) {
    zuv::PlatformEvent("SHELLOPEN", {file});
    std::string host;
    if (!HostPathOf(file, host)) return SE_ERR_PNF;
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) return SE_ERR_FNF;
    const char* opener = "xdg-open";
    char* argv[] = {const_cast<char*>(opener), const_cast<char*>(host.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener's standard streams go to /dev/null, so its output never mixes with the
    // installer's.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, opener, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // A spawn failure, such as no opener on the search path, is answered as no association.
    if (rc != 0) return SE_ERR_NOASSOC;
    constexpr int Opened = 42;  // any value above 32
    int status = 0;
    // A child still running at the limit, or a failed wait, counts as opened.
    if (!WaitForChild(pid, waitStep, ShellOpenWaitMs, &status)) return Opened;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Opened;
    // The opener's own code for a file that does not exist.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) return SE_ERR_FNF;
    return SE_ERR_NOASSOC;
}

}  // namespace zuv::winsys

#include "platform/base/paths.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace zuv {

namespace {
std::string g_programDir;
std::string g_platformRoot;

std::string WithSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}
}  // namespace

std::string ProgramDir() {
    if (!g_programDir.empty()) return g_programDir;
    if (const char* env = std::getenv("ZUV_PROGRAM_DIR"); env && *env) return WithSlash(env);
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "./";
    return WithSlash(exe.parent_path().string());
}

void SetProgramDir(const std::string& dir) { g_programDir = dir.empty() ? "" : WithSlash(dir); }

std::string ProgramFile(const std::string& name) { return ProgramDir() + name; }

std::string PlatformRoot() {
    std::string root;
    if (!g_platformRoot.empty()) root = g_platformRoot;
    else if (const char* env = std::getenv("ZUV_PLATFORM_ROOT"); env && *env) root = env;
    else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) root = std::string(xdg) + "/zuv-platform";
    else if (const char* home = std::getenv("HOME"); home && *home) root = std::string(home) + "/.local/share/zuv-platform";
    else root = "/tmp/zuv-platform";
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

void SetPlatformRoot(const std::string& dir) { g_platformRoot = dir; }

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes, unsigned mode) {
    std::string tmp = path + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
    size_t off = 0;
    while (ok && off < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
        } else {
            off += static_cast<size_t>(n);
        }
    }
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

}  // namespace zuv


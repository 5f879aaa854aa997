/*
 * Finds the program folder and the platform root, and tells whether a path is a regular file. Each
 * getter first takes the override stored by its setter in a file-local string, then an environment
 * variable, then a fallback. Nothing is cached, so each call repeats the lookup unless an override
 * is set.
 */
#include "platform/base/paths.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace zuv {

namespace {
std::string g_programDir;
std::string g_platformRoot;

// An empty text stays empty rather than becoming "/".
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
    // When /proc/self/exe cannot be read, the current folder is used.
    if (ec) return "./";
    return WithSlash(exe.parent_path().string());
}

void SetProgramDir(const std::string& dir) { g_programDir = dir.empty() ? "" : WithSlash(dir); }

std::string ProgramFile(const std::string& name) { return ProgramDir() + name; }

std::string PlatformRoot() {
    std::string root;
    // Trailing slashes are stripped below, but a lone "/" is kept: "/data//" becomes "/data".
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
    // Directories and other non-regular entries give false.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace zuv


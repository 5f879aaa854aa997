/*
 * Builds the simulated machine from system.ini on first use and answers version, folder,
 * environment and command-line queries from it. Load fills a fresh TSystemConfig,
 * ReloadSystemConfig installs it and creates host folders, and every query reaches it through
 * SystemConfig, which loads lazily. The command line is a separate global that SetCommandLineA
 * sets.
 */
#include "setup/winsys/system.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "platform/base/paths.h"
#include "setup/winsys/hostfs.h"
#include "setup/winsys/hostini.h"
#include "setup/winsys/winpaths.h"

namespace zuv::winsys {

namespace {

// Each reload replaces this whole object, so a reference returned by SystemConfig must not be kept
// across ReloadSystemConfig.
std::unique_ptr<TSystemConfig> config;
std::string commandLine;

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

DriveKind KindOf(const std::string& text) {
    std::string t = Upper(text);
    if (t == "REMOVABLE") return DriveKind::Removable;
    if (t == "REMOTE") return DriveKind::Remote;
    if (t == "CDROM") return DriveKind::CdRom;
    if (t == "RAMDISK") return DriveKind::RamDisk;
    return DriveKind::Fixed;
}

std::unique_ptr<TSystemConfig> Load() {
    auto c = std::make_unique<TSystemConfig>();
    c->setupRoot = zuv::PlatformRoot() + "/setup";
    THostIni ini(c->setupRoot + "/system.ini");

    // Only the text NT, in any case, sets isNt; 95 sets neither flag.
    std::string platform = Upper(ini.Read("System", "Platform").value_or("NT"));
    c->isNt = platform == "NT";
    c->isWin32s = platform == "WIN32S";
    std::string version = ini.Read("System", "Version").value_or("4.0");
    // A version of "5" sets major to 5 and leaves minor at 0; a text without a leading number
    // falls back to major 4.
    if (std::sscanf(version.c_str(), "%d.%d", &c->major, &c->minor) < 1) c->major = 4;
    c->admin = ini.Read("System", "Admin").value_or("1") != "0";
    c->windowsFolder = ini.Read("System", "WindowsFolder").value_or("C:\\WINDOWS");
    // This is read after isNt is known, because the default system folder depends on it.
    c->systemFolder = ini.Read("System", "SystemFolder")
                          .value_or(c->windowsFolder + (c->isNt ? "\\SYSTEM32" : "\\SYSTEM"));
    c->moduleFileName = ini.Read("System", "ModuleFileName").value_or("");

    for (const std::string& key : ini.Keys("Drives")) {
        // Only one-letter keys name drives. A drive with an empty host folder is skipped, a
        // relative folder is taken under setupRoot, and an unknown type counts as fixed.
        if (key.size() != 1 || !std::isalpha(static_cast<unsigned char>(key[0]))) continue;
        TDriveEntry d;
        d.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
        std::string host = ini.Read("Drives", key).value_or("");
        if (host.empty()) continue;
        d.hostRoot = host[0] == '/' ? host : c->setupRoot + "/" + host;
        d.kind = KindOf(ini.Read("DriveTypes", key).value_or("fixed"));
        d.label = ini.Read("DriveLabels", key).value_or("");
        d.remoteName = ini.Read("DriveRemoteNames", key).value_or("");
        d.freeBytes = std::strtoll(ini.Read("DriveFreeSpace", key).value_or("-1").c_str(), nullptr, 10);
        c->drives.push_back(d);
    }
    // Drive C always exists: when none is configured, a fixed C in setupRoot/drives/C is put
    // first.
    bool hasC = false;
    for (const auto& d : c->drives) hasC = hasC || d.letter == 'C';
    if (!hasC) {
        TDriveEntry d;
        d.hostRoot = c->setupRoot + "/drives/C";
        d.freeBytes = std::strtoll(ini.Read("DriveFreeSpace", "C").value_or("-1").c_str(), nullptr, 10);
        c->drives.insert(c->drives.begin(), d);
    }

    // The defaults are set before the Environment section is read, so that section overrides them;
    // SYSTEMDRIVE takes the first two characters, for example C:.
    c->environment["TEMP"] = c->windowsFolder + "\\TEMP";
    c->environment["TMP"] = c->windowsFolder + "\\TEMP";
    c->environment["WINDIR"] = c->windowsFolder;
    if (c->isNt) c->environment["SYSTEMDRIVE"] = c->windowsFolder.substr(0, 2);
    for (const std::string& key : ini.Keys("Environment"))
        c->environment[Upper(key)] = ini.Read("Environment", key).value_or("");
    for (const std::string& key : ini.Keys("ShellFolders")) {
        // Base 0 accepts 0x10 as well as 16; a non-numeric key becomes CSIDL 0.
        int csidl = static_cast<int>(std::strtol(key.c_str(), nullptr, 0));
        c->shellFolders[csidl] = ini.Read("ShellFolders", key).value_or("");
    }
    return c;
}

void MakeFolder(const std::string& winPath) {
    std::string host;
    if (!winPath.empty() && HostPathOf(winPath, host)) MakeHostDirs(host);
}

}  // namespace

const TSystemConfig& SystemConfig() {
    if (!config) ReloadSystemConfig();
    return *config;
}

void ReloadSystemConfig() {
    // config must be set before any folders are made: MakeFolder reaches SystemConfig through
    // HostPathOf, which would otherwise start another reload.
    config = Load();
    for (const auto& d : config->drives)
        if (d.kind == DriveKind::Fixed) MakeHostDirs(d.hostRoot);
    MakeFolder(config->windowsFolder);
    MakeFolder(config->systemFolder);
    // operator[] adds an empty TEMP when it is missing, and MakeFolder skips an empty path.
    MakeFolder(config->environment["TEMP"]);
}

std::string SetupStateDir() { return SystemConfig().setupRoot; }
std::string SetupStateFile(const std::string& name) { return SetupStateDir() + "/" + name; }

bool IsNtPlatform() { return SystemConfig().isNt; }
int WindowsMajor() { return SystemConfig().major; }
int WindowsMinor() { return SystemConfig().minor; }
bool OpenServiceManagerForAllAccess() { return SystemConfig().admin; }

namespace {
DWORD CopyOut(const std::string& text, char* buffer, DWORD size) {
    // A buffer that is too small gets nothing written, and the answer is the size needed including
    // the terminator. C:\WINDOWS (10 characters) with size 10 answers 11; with size 11 it is
    // copied and the answer is 10.
    if (text.size() + 1 > size) return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}
}  // namespace

DWORD GetWindowsDirectoryA(char* buffer, DWORD size) { return CopyOut(SystemConfig().windowsFolder, buffer, size); }
DWORD GetSystemDirectoryA(char* buffer, DWORD size) { return CopyOut(SystemConfig().systemFolder, buffer, size); }

DWORD GetEnvironmentVariableA(const char* name, char* buffer, DWORD size) {
    const auto& env = SystemConfig().environment;
    // Names are upper-cased on both sides, so the lookup ignores case; a null name looks up the
    // empty name.
    auto it = env.find(Upper(name ? name : ""));
    if (it == env.end()) {
        SetLastError(203);  // ERROR_ENVVAR_NOT_FOUND
        return 0;
    }
    return CopyOut(it->second, buffer, size);
}

std::string ModuleFileName() {
    if (!SystemConfig().moduleFileName.empty()) return SystemConfig().moduleFileName;
    char buf[PATH_MAX];
    // readlink writes no terminator, so only its n bytes are used; an executable outside every
    // drive gives empty.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return WindowsPathOfHost(std::string(buf, static_cast<size_t>(n)));
}

std::string GetCommandLineA() {
    // Until SetCommandLineA supplies a non-empty text, the command line is just the module name,
    // quoted when it contains a blank.
    if (commandLine.empty()) {
        std::string module = ModuleFileName();
        return module.find(' ') != std::string::npos ? "\"" + module + "\"" : module;
    }
    return commandLine;
}

void SetCommandLineA(const std::string& text) { commandLine = text; }

std::string CommandLineFromArgs(int argc, char** argv) {
    std::string out;
    for (int i = 0; i < argc; ++i) {
        // Argument 0 becomes the Windows module name, or argv[0] when that is empty. An argument
        // containing a blank or a tab is wrapped in quotes, so My Dir becomes "My Dir".
        std::string arg = i == 0 ? ModuleFileName() : std::string(argv[i]);
        if (i == 0 && arg.empty()) arg = argv[0];
        if (i) out += ' ';
        out += arg.find_first_of(" \t") != std::string::npos ? "\"" + arg + "\"" : arg;
    }
    return out;
}

}  // namespace zuv::winsys

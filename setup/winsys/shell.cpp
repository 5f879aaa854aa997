/*
 * Answers shell queries from the system configuration: ShellFolderPath prefers a folder listed
 * there and otherwise builds a default from the Windows folder. SaveShellLink writes a link as a
 * marker line followed by one Key=value line per field, through the host file that HostPathOf maps
 * the link's Windows path to. LoadShellLink reads that format back. Change notifications only
 * journal a platform event.
 */
#include "setup/winsys/shell.h"

#include "platform/base/prompts.h"
#include "setup/winsys/files.h"
#include "setup/winsys/hostfs.h"
#include "setup/winsys/system.h"
#include "setup/winsys/winpaths.h"

namespace zuv::winsys {

namespace {

constexpr const char* LinkMagic = "[ZuvShellLink]";

// Per-user folders lie under the Windows folder on every platform, and common ones only on NT,
// under Profiles\All Users. With C:\WINDOWS, CSIDL_COMMON_PROGRAMS gives C:\WINDOWS\Profiles\All
// Users\Start Menu\Programs; any other CSIDL gives empty.
std::string DefaultFolder(int csidl) {
    const TSystemConfig& c = SystemConfig();
    const std::string& win = c.windowsFolder;
    std::string common = win + "\\Profiles\\All Users";
    switch (csidl) {
    case CSIDL_DESKTOPDIRECTORY: return win + "\\Desktop";
    case CSIDL_STARTMENU: return win + "\\Start Menu";
    case CSIDL_PROGRAMS: return win + "\\Start Menu\\Programs";
    case CSIDL_STARTUP: return win + "\\Start Menu\\Programs\\StartUp";
    case CSIDL_SENDTO: return win + "\\SendTo";
    case CSIDL_FONTS: return win + "\\Fonts";
    default: break;
    }
    if (!c.isNt) return {};
    switch (csidl) {
    case CSIDL_COMMON_DESKTOPDIRECTORY: return common + "\\Desktop";
    case CSIDL_COMMON_STARTMENU: return common + "\\Start Menu";
    case CSIDL_COMMON_PROGRAMS: return common + "\\Start Menu\\Programs";
    case CSIDL_COMMON_STARTUP: return common + "\\Start Menu\\Programs\\StartUp";
    default: return {};
    }
}

// An event without a name here is journalled as its decimal number.
std::string EventName(DWORD event) {
    switch (event) {
    case SHCNE_CREATE: return "CREATE";
    case SHCNE_DELETE: return "DELETE";
    case SHCNE_MKDIR: return "MKDIR";
    case SHCNE_RMDIR: return "RMDIR";
    case SHCNE_UPDATEDIR: return "UPDATEDIR";
    default: return std::to_string(event);
    }
}

// Link fields are one line each: a line break in a field would start another field.
std::string OneLine(const std::string& s) {
    std::string out;
    for (char c : s) out += (c == '\r' || c == '\n') ? ' ' : c;
    return out;
}

}  // namespace

std::string ShellFolderPath(int csidl) {
    const TSystemConfig& c = SystemConfig();
    // Before major version 4 there are no shell folders at all; after that, a configured entry
    // wins over the default, even when it is empty.
    if (c.major < 4) return {};
    auto it = c.shellFolders.find(csidl);
    if (it != c.shellFolders.end()) return it->second;
    return DefaultFolder(csidl);
}

void SHChangeNotify(DWORD event, const std::string& path, bool flush) {
    zuv::PlatformEvent("SHELL", {EventName(event), path, flush ? "flush" : ""});
}

bool SaveShellLink(const std::string& linkPath, const TShellLink& link) {
    std::string host;
    DWORD err = 0;
    if (!HostPathOf(linkPath, host, &err)) return false;
    // An existing read-only link is refused with ERROR_ACCESS_DENIED before anything is written;
    // when HostPathOf fails it has already set the last error.
    if (GetFileAttributesA(linkPath) != INVALID_FILE_ATTRIBUTES &&
        (GetFileAttributesA(linkPath) & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    std::string text = std::string(LinkMagic) + "\r\n";
    text += "Target=" + OneLine(link.Target) + "\r\n";
    text += "Arguments=" + OneLine(link.Arguments) + "\r\n";
    text += "WorkingDirectory=" + OneLine(link.WorkingDirectory) + "\r\n";
    text += "IconFile=" + OneLine(link.IconFile) + "\r\n";
    text += "IconIndex=" + std::to_string(link.IconIndex) + "\r\n";
    text += "ShowCommand=" + std::to_string(link.ShowCommand) + "\r\n";
    text += "Description=" + OneLine(link.Description) + "\r\n";
    // A nonzero code from ReplaceHostFile becomes the last error.
    err = ReplaceHostFile(host, text);
    if (err != ERROR_SUCCESS) {
        SetLastError(err);
        return false;
    }
    return true;
}

bool LoadShellLink(const std::string& linkPath, TShellLink& link) {
    std::string host, bytes;
    if (!HostPathOf(linkPath, host) || !ReadHostFile(host, bytes)) return false;
    // A file that does not start with the marker is not treated as a link.
    if (bytes.rfind(LinkMagic, 0) != 0) return false;
    // The link is reset first, so a key missing from the file keeps its default: IconIndex 0 and
    // ShowCommand SW_SHOWNORMAL.
    link = {};
    for (const std::string& line : SplitLines(bytes)) {
        // Each line is split at its first '=', so a value may itself contain '='. Lines without
        // one (the marker line among them) and unknown keys are skipped, a repeated key keeps its
        // last value, and atoi turns a non-numeric index into 0.
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string k = line.substr(0, eq), v = line.substr(eq + 1);
        if (k == "Target") link.Target = v;
        else if (k == "Arguments") link.Arguments = v;
        else if (k == "WorkingDirectory") link.WorkingDirectory = v;
        else if (k == "IconFile") link.IconFile = v;
        else if (k == "IconIndex") link.IconIndex = std::atoi(v.c_str());
        else if (k == "ShowCommand") link.ShowCommand = std::atoi(v.c_str());
        else if (k == "Description") link.Description = v;
    }
    return true;
}

}  // namespace zuv::winsys

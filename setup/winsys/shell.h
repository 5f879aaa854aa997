#pragma once
// The shell: special folders by CSIDL (from the configuration, with the usual defaults on the
// Explorer shell), shell links kept as small text files, and change notifications (journalled).
#include <string>

#include "setup/winsys/winerror.h"

namespace zuv::winsys {

constexpr int CSIDL_PROGRAMS = 0x02;
constexpr int CSIDL_STARTUP = 0x07;
constexpr int CSIDL_SENDTO = 0x09;
constexpr int CSIDL_STARTMENU = 0x0B;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x10;
constexpr int CSIDL_FONTS = 0x14;
constexpr int CSIDL_COMMON_STARTMENU = 0x16;
constexpr int CSIDL_COMMON_PROGRAMS = 0x17;
constexpr int CSIDL_COMMON_STARTUP = 0x18;
constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 0x19;

// The folder of a CSIDL; empty when the shell has none (before Windows 4.x, or a common folder
// on a 95-family system, or one the configuration leaves empty).
std::string ShellFolderPath(int csidl);

constexpr DWORD SHCNE_CREATE = 0x00000002;
constexpr DWORD SHCNE_DELETE = 0x00000004;
constexpr DWORD SHCNE_MKDIR = 0x00000008;
constexpr DWORD SHCNE_RMDIR = 0x00000010;
constexpr DWORD SHCNE_UPDATEDIR = 0x00001000;
// Journals SHELL<TAB>event<TAB>path.
void SHChangeNotify(DWORD event, const std::string& path, bool flush);

constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINNOACTIVE = 7;

// A shell link's contents.
struct TShellLink {
    std::string Target, Arguments, WorkingDirectory, IconFile, Description;
    int IconIndex = 0;
    int ShowCommand = SW_SHOWNORMAL;
};

// Writes a link file (replacing one of that name); false with the last error set when it cannot.
bool SaveShellLink(const std::string& linkPath, const TShellLink& link);
bool LoadShellLink(const std::string& linkPath, TShellLink& link);

}  // namespace zuv::winsys

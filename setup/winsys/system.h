#pragma once
// The machine the installer sees, configured by "<platform root>/setup/system.ini":
//
//   [System]   Platform=NT | 95 | Win32s   Version=4.0   Admin=1
//              WindowsFolder=C:\WINDOWS   SystemFolder=C:\WINDOWS\SYSTEM32 (SYSTEM on 95)
//              ModuleFileName=D:\SETUP.EXE   (the installer program as Windows names it)
//   [Drives]   C=drives/C   (a host folder, relative to <platform root>/setup or absolute)
//   [DriveTypes]  A=removable | fixed | remote | cdrom | ramdisk   [DriveLabels]  C=SYSTEM
//   [DriveRemoteNames]  N=\\server\share   (the connected name of a remote drive)
//   [DriveFreeSpace]    C=8589934592   (free bytes the drive reports, in place of the host's)
//   [Environment] TEMP=C:\WINDOWS\TEMP ...  (the Windows environment of the installer)
//   [ShellFolders] 0x10=C:\WINDOWS\Desktop ...  (shell folders by CSIDL)
//
// Without a file: Windows NT 4.0, administrator, drive C: in "<root>/setup/drives/C", the
// usual folders. Loading creates the host folders of the drives and of the Windows, system and
// temporary folders, so that a fresh platform root is a working machine.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "setup/winsys/winerror.h"

namespace zuv::winsys {

enum class DriveKind { Removable, Fixed, Remote, CdRom, RamDisk };

struct TDriveEntry {
    char letter = 'C';
    std::string hostRoot;  // absolute host folder
    DriveKind kind = DriveKind::Fixed;
    std::string label;
    std::string remoteName;
    int64_t freeBytes = -1;  // -1: the host file system's free space
};

struct TSystemConfig {
    bool isNt = true;
    bool isWin32s = false;
    int major = 4, minor = 0;
    bool admin = true;
    std::string windowsFolder = "C:\\WINDOWS";
    std::string systemFolder = "C:\\WINDOWS\\SYSTEM32";
    std::string moduleFileName;
    std::vector<TDriveEntry> drives;
    std::map<std::string, std::string> environment;  // names kept upper-case
    std::map<int, std::string> shellFolders;
    std::string setupRoot;  // <platform root>/setup
};

// The loaded configuration (loaded at first use).
const TSystemConfig& SystemConfig();
// Loads the configuration again from the current platform root (tests change the root).
void ReloadSystemConfig();

// "<platform root>/setup" and files under it.
std::string SetupStateDir();
std::string SetupStateFile(const std::string& name);

// GetVersion-like answers.
bool IsNtPlatform();
int WindowsMajor();
int WindowsMinor();
// The administrator check: with the NT platform, whether the service control manager could be
// opened for full access (taken from the configuration); elsewhere always true.
bool OpenServiceManagerForAllAccess();

DWORD GetWindowsDirectoryA(char* buffer, DWORD size);
DWORD GetSystemDirectoryA(char* buffer, DWORD size);
// The environment of the installer: the configuration's [Environment] section. Answers the
// length copied, or the size needed (with the zero) when the buffer is too small, 0 when missing.
DWORD GetEnvironmentVariableA(const char* name, char* buffer, DWORD size);
// The program file's Windows path; the configuration's ModuleFileName, else the running
// executable translated through the drive table, else empty.
std::string ModuleFileName();
// The raw command line (program name first, Windows quoting). The program sets it at start.
std::string GetCommandLineA();
void SetCommandLineA(const std::string& commandLine);
// Builds a Windows raw command line from argv (quoting an argument that holds blanks).
std::string CommandLineFromArgs(int argc, char** argv);

}  // namespace zuv::winsys

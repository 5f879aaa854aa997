#pragma once
// The rest of the machine the installer touches: replacement of files at the next restart
// (kept in "pending-renames.txt" under the platform root), the restart itself (journalled,
// never carried out), font resources (journalled, kept in "fonts.txt"), version resources read
// from files, short path names, and starting programs.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "setup/winsys/winerror.h"

namespace zuv::winsys {

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x4;
constexpr DWORD ERROR_CALL_NOT_IMPLEMENTED = 120;

// With MOVEFILE_DELAY_UNTIL_REBOOT (NT platform only): notes that source replaces target (an
// empty target: source is deleted) at the next restart. Without it: renames at once, replacing
// an existing target when MOVEFILE_REPLACE_EXISTING is given (never a read-only one, and only
// once the source is known to be movable there).
bool MoveFileExA(const std::string& source, const std::string& target, DWORD flags);
struct TPendingRename {
    std::string Source, Target;
};
std::vector<TPendingRename> PendingRenames();
// Forgets the replacements at restart whose source is the file (an installation that rolled back
// erased it).
void DropPendingRenames(const std::string& source);

constexpr unsigned EWX_REBOOT = 0x2;
// Journals RESTART<TAB>flags; answers true.
bool ExitWindowsEx(unsigned flags);

// Font resources: a name without a folder lies in the fonts folder. Adding needs the file.
int AddFontResourceA(const std::string& file);
bool RemoveFontResourceA(const std::string& file);
void BroadcastFontChange();
std::vector<std::string> LoadedFonts();
// How many times the font resource is added now (each addition counts until it is removed).
int FontResourceCount(const std::string& file);

// The fixed version record of a version resource (52 bytes as it lies in the file).
struct VS_FIXEDFILEINFO {
    uint32_t dwSignature = 0xFEEF04BD;
    uint32_t dwStrucVersion = 0x00010000;
    uint32_t dwFileVersionMS = 0, dwFileVersionLS = 0;
    uint32_t dwProductVersionMS = 0, dwProductVersionLS = 0;
    uint32_t dwFileFlagsMask = 0x3F, dwFileFlags = 0;
    uint32_t dwFileOS = 0x40004, dwFileType = 1, dwFileSubtype = 0;
    uint32_t dwFileDateMS = 0, dwFileDateLS = 0;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

// Reads the version resource of a file by Windows path: the block keyed "VS_VERSION_INFO"
// (UTF-16) whose fixed record carries the signature 0xFEEF04BD.
bool GetFileVersionFixedInfo(const std::string& file, VS_FIXEDFILEINFO& info);
// The same for a host file (the setup writer reads versions of the files it packs).
bool GetHostFileVersionFixedInfo(const std::string& hostFile, VS_FIXEDFILEINFO& info);
// The bytes of a minimal version resource holding the record (for files that carry a version).
std::string BuildVersionResource(const VS_FIXEDFILEINFO& info);

// GetShortPathName: the drives keep no short names, so an existing path is its own short form.
DWORD GetShortPathNameA(const char* longPath, char* buffer, DWORD size);

// Starts a program by Windows path with its arguments (split as the command line is) in the
// start folder; false with the Windows error when it cannot be started. With wait, waitStep is
// called about every 10 ms until the program ends. Journals LAUNCH<TAB>program<TAB>arguments.
bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::string& startFolder, bool wait, const std::function<void()>& waitStep,
                  DWORD& error);

// ShellExecute's errors (a result of 32 or less is a failure).
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;
constexpr int SE_ERR_NOASSOC = 31;
// How long the desktop's opener is given to report back.
constexpr int ShellOpenWaitMs = 5000;

// ShellExecute with the default verb: opens a document by Windows path with the desktop's
// opener, "xdg-open" found on the PATH, given the host path as its one argument (never through
// a shell), its output discarded. Answers a value above 32 when the opener took the document,
// else SE_ERR_PNF for a path off the drives, SE_ERR_FNF for a missing file (also when the
// opener says so) and SE_ERR_NOASSOC when the opener cannot be started or reports another
// failure. waitStep is called about every 10 ms while the opener runs; one still running after
// ShellOpenWaitMs is showing the document. Journals SHELLOPEN<TAB>path.
int ShellExecuteOpen(const std::string& file, const std::function<void()>& waitStep);

}  // namespace zuv::winsys

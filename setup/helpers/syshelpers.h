#pragma once
// The installer's helpers over its platform layers: path and file tests, INI and registry
// access, the command line, the system folders, the administrator test, message boxes that stay
// above the installer's windows, Program Manager's DDE client, fresh temporary names,
// replacement at restart, removal of folder trees, shared-file counts, starting programs and
// writing shell links. All of it runs on the one user-interface thread.
#include <cstdint>
#include <functional>
#include <string>

#include "setup/winsys/dde.h"
#include "setup/winsys/files.h"
#include "setup/winsys/machine.h"
#include "setup/winsys/registry.h"
#include "setup/winsys/rtl.h"

namespace zuv::setup {

using winsys::DWORD;
using winsys::HKEY;

// Set once when the helpers start: the Windows 4.x shell (Start menu, shell folders and links).
bool ExplorerShell();
bool IsNtPlatform();

// --- Paths and files ---
// Attributes, or -1 when they cannot be read. "X:\" forms keep their backslash; any other path
// loses one trailing backslash.
int64_t QueryPathAttributes(const std::string& path);
bool IsExistingFolder(const std::string& path);
bool IsExistingPath(const std::string& path);
std::string WithTrailingBackslash(const std::string& path);
std::string WithoutTrailingBackslash(const std::string& path);
std::string StripBackslashKeepRoot(const std::string& path);
std::string QuoteIfSpaced(const std::string& text);
std::string ShortPathOf(const std::string& path);
std::string WindowsFolder();
std::string SystemFolder();
// TMP or TEMP when it names an existing folder, else the Windows folder; full, with a backslash.
std::string TempFolder();
std::string ReadEnvironmentVar(const std::string& name);
// The run time's Trim: drops blanks and control characters at both ends.
std::string Trim(const std::string& text);
std::string ReplaceSubstrings(const std::string& text, const std::string& searched,
                              const std::string& replacement);
bool ReadFileVersion(const std::string& file, winsys::VS_FIXEDFILEINFO& info);
// Last-write time (UTC) of a file that is not a folder; 0 and false otherwise.
bool ReadFileWriteTime(const std::string& file, winsys::FILETIME& time);

// --- INI files (an empty file name means WIN.INI) ---
bool HasIniKey(const std::string& section, const std::string& key, const std::string& file);
bool WriteIniValue(const std::string& section, const std::string& key, const std::string& value,
                   const std::string& file);

// --- Command line ---
std::string CommandLineRest();
// The argument starting at position in text and the position behind it; an empty argument means
// the end of the command line.
std::string ScanNextArg(const std::string& text, size_t& position);
int CountCommandArgs();
std::string CommandArg(int n);
constexpr size_t MaxArgLength = 4096;

// --- Registry and system ---
bool ReadRegText(HKEY key, const std::string& name, std::string& text);
bool HasRegValue(HKEY key, const std::string& name);
bool DeleteRegKeyTree(HKEY root, const std::string& subKey);
std::string SpecialFolderPath(int csidl);
std::string ReadCurrentVersionValue(const std::string& name);
std::string ProgramFilesFromRegistry();
std::string CommonFilesFromRegistry();
bool HasAdminRights();
inline bool IsSuccessCode(int32_t result) { return result >= 0; }
inline bool IsFailureCode(int32_t result) { return result < 0; }

// --- Message boxes ---
enum TBoxKind { BoxInfo, BoxConfirm, BoxError, BoxCritical };
// Button flags and answers with the system's values.
constexpr unsigned MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
                   MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

// The windows' part of a modal box (disabling forms, lowering stay-on-top forms and restoring
// them and the focus afterwards); the user-interface layer installs it.
struct TModalBoxGuard {
    std::function<void()> Before, After;
};
void SetModalBoxGuard(TModalBoxGuard guard);

int ModalMessageBox(const std::string& text, const std::string& caption, TBoxKind kind, unsigned buttons);
int ModalMessageBoxStr(const std::string& text, const std::string& caption, TBoxKind kind, unsigned buttons);
// The text formatted first (printf formats).
int ModalMessageBoxFmt(unsigned buttons, TBoxKind kind, const std::string& caption, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The start-up's stop: the critical box with the default caption, then the silent abort.
[[noreturn]] void StopStartup(const std::string& text);

// --- Program Manager DDE client ---
class TDDE {
public:
    TDDE();  // raises "DDE: Nelze inicializovat DDE (code: %d)"
    ~TDDE();
    TDDE(const TDDE&) = delete;
    TDDE& operator=(const TDDE&) = delete;

    winsys::HSZ MakeStringHandle(const std::string& text);
    void DropStringHandle(winsys::HSZ& handle);
    winsys::HCONV OpenConversation(winsys::HSZ service, winsys::HSZ topic);
    void CloseConversation(winsys::HCONV& conversation);
    bool RunCommandP(winsys::HCONV conversation, const char* command, bool failureAllowed);
    bool RunCommand(winsys::HCONV conversation, const std::string& command, bool failureAllowed);
    void FetchData(winsys::HCONV conversation, winsys::HSZ item, unsigned format, winsys::HDDEDATA& data,
                   const uint8_t*& pointer, DWORD& size);
    void ReleaseData(winsys::HDDEDATA data);

private:
    DWORD instance_ = 0;
};

// A name that may stand between double quotes in a Program Manager command: no double quote,
// which would end the quoted name early, and no control character. Parentheses, brackets and
// commas are carried inside the quotes.
bool IsSafeDdeName(const std::string& name);
// Raises "DDE: Název obsahuje znaky, které nelze předat Program Manageru: %s" for an unsafe name.
void RequireSafeDdeName(const std::string& name);

// --- Installation helpers ---
std::string FormatBase32Digits(uint32_t number);
// Seeds the random start of fresh names (the start-up calls it once).
void SeedFreshNames();
// A name "qk-XXXXX<extension>" in the folder for which nothing existed. The name is taken by
// creating it exclusively (an empty file, or a folder), so no one can take it between the test
// and the use; the caller then writes or removes it.
enum class TFreshKind { File, Folder };
std::string MakeFreshTempName(const std::string& folder, const std::string& extension,
                              TFreshKind kind = TFreshKind::File);
void RestartReplace(const std::string& source, const std::string& target);

using TFolderRemover = std::function<bool(const std::string& folder, void* context)>;
bool RemoveFolderTree(const std::string& path, bool removeFolder, bool removeFiles, void* context,
                      const TFolderRemover& remover, bool recurse);
void AddSharedFileUse(const std::string& file, bool existedBefore);
// A shared count as stored: a decimal REG_SZ, a REG_BINARY of 1 to 4 bytes or a REG_DWORD (false
// for anything else or an unreadable value), and writing it back in its stored type.
bool ReadSharedCount(HKEY key, const std::string& file, int64_t& count, DWORD& storedType);
void WriteSharedCount(HKEY key, const std::string& file, int64_t count, DWORD storedType);
bool LaunchProgram(const std::string& program, const std::string& parameters, const std::string& startFolder,
                   DWORD& errorCode, const std::function<void()>& waitCallback, bool wait);
void WriteShortcutFile(const std::string& linkPath, const std::string& description, const std::string& target,
                       bool startMinimized, int iconNumber, const std::string& iconFile,
                       const std::string& workingFolder, const std::string& arguments);

extern const char* const SharedDllsKey;  // "Software\Microsoft\Windows\CurrentVersion\SharedDLLs"

}  // namespace zuv::setup

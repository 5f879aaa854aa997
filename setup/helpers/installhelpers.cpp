// Program Manager's DDE client and the installation helpers: fresh temporary names,
// replacement at restart, removal of folder trees, shared-file counts, starting programs and
// shell links.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <random>
#include <vector>

#include "setup/helpers/syshelpers.h"
#include "setup/winsys/hostfs.h"
#include "setup/winsys/shell.h"
#include "setup/winsys/system.h"
#include "setup/winsys/winpaths.h"

namespace zuv::setup {

using namespace zuv::winsys;

namespace {

// The instance is client-only and handles no incoming transactions, so the callback answers 0 to
// every one.
HDDEDATA DdeCallback(unsigned, unsigned, HCONV, HSZ, HSZ, HDDEDATA, uintptr_t, uintptr_t) { return 0; }

// One generator per process, seeded from random_device on first use; SeedFreshNames reseeds this
// same instance, and every MakeFreshTempName draws its starting number from it.
std::mt19937& FreshNameRandom() {
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

// Keeps everything up to and including the last backslash or colon, e.g. "C:\a\b.txt" gives
// "C:\a\" and "C:x" gives "C:"; a bare name gives an empty string.
std::string ExtractFilePath(const std::string& path) {
    size_t cut = path.find_last_of("\\:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// The message carries the name of the failing call and the numeric error code.
[[noreturn]] void RaiseSystemCall(const char* call, DWORD code) {
    throw Exception(Format("%s selhala; code %d", call, static_cast<int>(code)));
}

}  // namespace

// --- TDDE ---

TDDE::TDDE() {
    // Any result other than no-error raises with that code, and instance_ is zeroed before
    // raising.
    unsigned rc = DdeInitializeA(&instance_, DdeCallback, APPCMD_CLIENTONLY, 0);
    if (rc != DMLERR_NO_ERROR) {
        instance_ = 0;
        throw Exception(Format("DDE: Nelze inicializovat DDE (code: %d)", static_cast<int>(rc)));
    }
}

// Only an instance that was actually initialized is released.
TDDE::~TDDE() {
    if (instance_ != 0) DdeUninitialize(instance_);
}

// A zero handle raises; a created handle belongs to this instance and is given back through
// DropStringHandle.
HSZ TDDE::MakeStringHandle(const std::string& text) {
    HSZ h = DdeCreateStringHandleA(instance_, text.c_str(), CP_WINANSI);
    if (h == 0) throw Exception("DDE: Nelze vytvořit handle stringu");
    return h;
}

// The handle is taken by reference and zeroed, so a second call, or a call on a handle never
// created, does nothing.
void TDDE::DropStringHandle(HSZ& handle) {
    if (handle != 0) DdeFreeStringHandle(instance_, handle);
    handle = 0;
}

// Failure raises with the instance's last DDE error; a returned conversation is closed through
// CloseConversation.
HCONV TDDE::OpenConversation(HSZ service, HSZ topic) {
    HCONV c = DdeConnect(instance_, service, topic, nullptr);
    if (c == 0)
        throw Exception(Format("DDE: Nelze otevřít DDE spojení (code: %d)", static_cast<int>(DdeGetLastError(instance_))));
    return c;
}

// Disconnects only a non-zero conversation and zeroes the caller's variable, as DropStringHandle
// does for strings.
void TDDE::CloseConversation(HCONV& conversation) {
    if (conversation != 0) DdeDisconnect(conversation);
    conversation = 0;
}

// Sends the text with its terminating NUL as an execute transaction, with a 7500 ms timeout. The
// returned handle is ignored: the outcome is read only from the instance's last error. No error
// gives true; "not processed" gives false when failureAllowed is set and raises otherwise; any
// other error raises with its code.
bool TDDE::RunCommandP(HCONV conversation, const char* command, bool failureAllowed) {
    DdeClientTransaction(reinterpret_cast<const uint8_t*>(command), static_cast<DWORD>(std::strlen(command) + 1),
                         conversation, 0, 0, XTYP_EXECUTE, 7500, nullptr);
    unsigned err = DdeGetLastError(instance_);
    if (err == DMLERR_NO_ERROR) return true;
    if (err == DMLERR_NOTPROCESSED) {
        if (failureAllowed) return false;
        throw Exception("DDE: Příkaz nebyl úspěšný");
    }
    throw Exception(Format("DDE: Chyba během provádění transakce (code: %d)", static_cast<int>(err)));
}

bool TDDE::RunCommand(HCONV conversation, const std::string& command, bool failureAllowed) {
    return RunCommandP(conversation, command.c_str(), failureAllowed);
}

// Requests item in format with a 7500 ms timeout, then locks the returned data. On success data,
// pointer and size are all set, and data must later go to ReleaseData. When locking fails, data
// has already been set before the exception.
void TDDE::FetchData(HCONV conversation, HSZ item, unsigned format, HDDEDATA& data, const uint8_t*& pointer,
                     DWORD& size) {
    data = DdeClientTransaction(nullptr, 0, conversation, item, format, XTYP_REQUEST, 7500, nullptr);
    if (data == 0)
        throw Exception(Format("DDE: Chyba během požadavku na transakci (code: %d)",
                               static_cast<int>(DdeGetLastError(instance_))));
    pointer = DdeAccessData(data, &size);
    if (!pointer)
        throw Exception(Format("DDE: Chyba přístupu dat (code: %d)", static_cast<int>(DdeGetLastError(instance_))));
}

// Undoes FetchData: unlocks the data first, then frees its handle.
void TDDE::ReleaseData(HDDEDATA data) {
    DdeUnaccessData(data);
    DdeFreeDataHandle(data);
}

// A name passes only when no byte is below 32 and none is a double quote; an empty name passes.
bool IsSafeDdeName(const std::string& name) {
    for (unsigned char c : name)
        if (c < 32 || c == '"') return false;
    return true;
}

// Raises with the offending name in the message whenever IsSafeDdeName refuses it.
void RequireSafeDdeName(const std::string& name) {
    if (!IsSafeDdeName(name))
        throw Exception(Format("DDE: Název obsahuje znaky, které nelze předat Program Manageru: %s", name.c_str()));
}

// --- Temporary names ---

std::string FormatBase32Digits(uint32_t number) {
    // Writes the low 25 bits as five base-32 digits, most significant first; higher bits are
    // dropped. For example, 33 = 1*32+1 gives "00011", and 0x1FFFFFF gives "VVVVV".
    static const char* const digits = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
    std::string out(5, '0');
    for (int i = 4; i >= 0; --i) {
        out[static_cast<size_t>(i)] = digits[number & 31];
        number >>= 5;
    }
    return out;
}

// Gives the shared generator a new seed from random_device.
void SeedFreshNames() { FreshNameRandom().seed(std::random_device{}()); }

std::string MakeFreshTempName(const std::string& folder, const std::string& extension, TFreshKind kind) {
    // 0x2000000 is 2^25, exactly the range of five base-32 digits, so each counter value gives a
    // distinct name.
    constexpr uint32_t Cycle = 0x2000000;
    // The search starts at a random number, so concurrent callers seldom collide.
    const uint32_t start = std::uniform_int_distribution<uint32_t>(0, Cycle - 1)(FreshNameRandom());
    uint32_t i = start;
    std::string base = WithTrailingBackslash(folder) + "qk-";
    for (;;) {
        // The counter advances before each try, so start itself is never tried, and 2^25 - 1 names
        // are tried before giving up. For example, start = Cycle-1 makes "qk-00000" the first
        // candidate.
        i = (i + 1) % Cycle;
        if (i == start) throw Exception("Nelze vytvořit soubor v cílovém adresáři, protože obsahuje příliš mnoho souborů");
        std::string candidate = base + FormatBase32Digits(i) + extension;
        bool made;
        // Creating the folder, or creating the file in create-new mode, is both the existence test
        // and the reservation of the name.
        if (kind == TFreshKind::Folder) {
            made = CreateDirectoryA(candidate);
        } else {
            TWinFile f;
            made = f.Open(candidate, TWinFile::Mode::CreateNew);
        }
        if (made) return candidate;
        DWORD err = GetLastError();
        // Only an already-exists failure moves on to the next number; any other error raises with
        // its system message.
        if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) throw Exception(SysErrorMessage(err));
    }
}

// --- Replacement at restart ---

void RestartReplace(const std::string& source, const std::string& target) {
    // On NT the delayed, replacing move of the platform does the whole job.
    if (winsys::IsNtPlatform()) {
        if (!MoveFileExA(source, target, MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING))
            RaiseSystemCall("MoveFileEx", GetLastError());
        return;
    }
    // Otherwise the rename is written into WININIT.INI in the Windows folder. A folder of that
    // name counts as no file.
    const std::string winInit = WithTrailingBackslash(WindowsFolder()) + "WININIT.INI";
    bool oldExists = IsExistingPath(winInit) && !IsExistingFolder(winInit);
    std::string tempName;
    TWinFile oldFile, newFile;
    try {
        // An existing file is rewritten into a fresh .tmp file in the Windows folder and swapped
        // in at the end; with no existing file, WININIT.INI is created directly.
        if (oldExists) {
            tempName = MakeFreshTempName(WindowsFolder(), ".tmp");
            if (!oldFile.Open(winInit, TWinFile::Mode::ReadDenyWrite)) RaiseSystemCall("CreateFile", GetLastError());
            if (!newFile.Open(tempName, TWinFile::Mode::OpenWrite)) RaiseSystemCall("CreateFile", GetLastError());
        } else if (!newFile.Open(winInit, TWinFile::Mode::CreateAlways)) {
            RaiseSystemCall("CreateFile", GetLastError());
        }
        std::vector<std::string> lines;
        if (oldExists) {
            std::string bytes(oldFile.Size(), '\0');
            oldFile.ReadExact(bytes.data(), bytes.size());
            lines = SplitLines(bytes);
        }
        std::string out;
        size_t i = 0;
        bool inRename = false, sawRename = false;
        std::string heldBack;
        bool held = false;
        // Lines are copied through. Inside a [rename] section, the first later line starting with
        // '[' (after blanks) stops the copy; it is held back and i steps past it, so the new entry
        // ends that section. Example: "[rename]", "a=b", "[x]" gives "[rename]", "a=b", entry,
        // "[x]".
        for (; i < lines.size(); ++i) {
            std::string trimmed = lines[i];
            trimmed.erase(0, trimmed.find_first_not_of(" \t"));
            if (inRename && !trimmed.empty() && trimmed[0] == '[') {
                heldBack = lines[i++];
                held = true;
                break;
            }
            out += lines[i] + "\r\n";
            // The header match is case-insensitive but needs the whole untrimmed line to be
            // exactly "[rename]".
            if (strcasecmp(lines[i].c_str(), "[rename]") == 0) inRename = sawRename = true;
        }
        // With no [rename] header in the file, one is appended after every copied line.
        if (!sawRename) out += "[rename]\r\n";
        // Both paths are written in short form when one exists, else as given; an empty target is
        // written as NUL.
        out += (target.empty() ? std::string("NUL") : ShortPathOf(target)) + "=" + ShortPathOf(source) + "\r\n";
        if (held) out += heldBack + "\r\n";
        for (; i < lines.size(); ++i) out += lines[i] + "\r\n";
        // The new file is written and both files are closed before the old WININIT.INI is deleted
        // and the temp file renamed into its place.
        newFile.Write(out.data(), out.size());
        newFile.Close();
        oldFile.Close();
        if (oldExists) {
            if (!DeleteFileA(winInit)) RaiseSystemCall("DeleteFile", GetLastError());
            if (!MoveFileA(tempName, winInit)) RaiseSystemCall("MoveFile", GetLastError());
        }
    } catch (...) {
        newFile.Close();
        oldFile.Close();
        if (!tempName.empty()) DeleteFileA(tempName);
        throw;
    }
}

// --- Removal of folder trees ---

bool RemoveFolderTree(const std::string& path, bool removeFolder, bool removeFiles, void* context,
                      const TFolderRemover& remover, bool recurse) {
    // Turns false when a subfolder or the folder itself could not be removed; failed file
    // deletions do not change it.
    bool result = true;
    if (removeFiles) {
        std::string base, pattern;
        // With removeFolder, path is a folder and every entry in it is listed. Otherwise path is
        // itself a pattern, such as "C:\dir\*.tmp", and entries are joined to its folder part
        // "C:\dir\".
        if (removeFolder) {
            base = WithTrailingBackslash(path);
            pattern = base + "*";
        } else {
            base = ExtractFilePath(path);
            pattern = path;
        }
        for (const TFindData& f : FindFiles(pattern)) {
            if (f.name == "." || f.name == "..") continue;
            std::string entry = base + f.name;
            // The read-only attribute is cleared before deletion, for folders as well as files.
            if (f.attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(entry, f.attributes & ~FILE_ATTRIBUTE_READONLY);
            if (f.attributes & FILE_ATTRIBUTE_DIRECTORY) {
                // A subfolder is a folder in its own right: its files and the folder itself go.
                if (recurse && !RemoveFolderTree(entry, true, removeFiles, context, remover, recurse)) result = false;
            } else {
                DeleteFileA(entry);
            }
        }
    }
    // The folder goes only after its contents. A supplied remover takes the place of
    // RemoveDirectoryA and receives the context.
    if (removeFolder) {
        if (remover) {
            if (!remover(path, context)) result = false;
        } else if (!RemoveDirectoryA(path)) {
            result = false;
        }
    }
    return result;
}

// --- Shared-file counts ---

bool ReadSharedCount(HKEY key, const std::string& file, int64_t& count, DWORD& storedType) {
    // The first query learns only the type and size; the second fetches that many bytes.
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, file.c_str(), &type, nullptr, &size) != ERROR_SUCCESS) return false;
    std::vector<uint8_t> data(size);
    if (RegQueryValueExA(key, file.c_str(), &type, data.data(), &size) != ERROR_SUCCESS) return false;
    // The text up to the first NUL must be a whole decimal number: "12" gives 12, while "12x", ""
    // or "3000000000" give false.
    if (type == REG_SZ) {
        std::string text(reinterpret_cast<const char*>(data.data()), size);
        text = text.substr(0, text.find('\0'));
        char* end = nullptr;
        errno = 0;
        long long v = std::strtoll(text.c_str(), &end, 10);
        // A count is a 32-bit integer: text beyond that range is no number.
        if (text.empty() || !end || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
        count = v;
        storedType = REG_SZ;
        return true;
    }
    // One to four bytes are read little-endian and taken as signed 32-bit, so FF FF FF FF is -1
    // and a single 02 is 2.
    if (type == REG_BINARY && size >= 1 && size <= 4) {
        uint32_t v = 0;
        for (DWORD i = 0; i < size; ++i) v |= static_cast<uint32_t>(data[i]) << (8 * i);
        count = static_cast<int32_t>(v);
        storedType = REG_BINARY;
        return true;
    }
    if (type == REG_DWORD && size == 4) {
        uint32_t v = 0;
        std::memcpy(&v, data.data(), 4);
        count = static_cast<int32_t>(v);
        storedType = REG_DWORD;
        return true;
    }
    // Any other type or size counts as having no count.
    return false;
}

// Writes back in the type that was read: REG_SZ as decimal text including its NUL, any other type
// as four little-endian bytes. A REG_BINARY count read from fewer bytes comes back as four.
void WriteSharedCount(HKEY key, const std::string& file, int64_t count, DWORD storedType) {
    if (storedType == REG_SZ) {
        std::string text = std::to_string(count);
        RegSetValueExA(key, file.c_str(), REG_SZ, reinterpret_cast<const uint8_t*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
        return;
    }
    uint32_t v = static_cast<uint32_t>(count);
    uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
    RegSetValueExA(key, file.c_str(), storedType, bytes, 4);
}

// A missing or unreadable value starts at 0 as REG_DWORD, and negatives clamp to 0. A file that
// existed before and has no count is taken as already used once. So a new file ends at 1, an
// existing uncounted file at 2, and a count of 3 becomes 4.
void AddSharedFileUse(const std::string& file, bool existedBefore) {
    HKEY key = 0;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, SharedDllsKey, KEY_SET_VALUE | KEY_QUERY_VALUE, &key, nullptr) !=
        ERROR_SUCCESS)
        throw Exception(Format("Chyba při otevírání registrů:\r\n%s\\%s", "HKEY_LOCAL_MACHINE", SharedDllsKey));
    int64_t count = 0;
    DWORD storedType = REG_DWORD;
    if (!ReadSharedCount(key, file, count, storedType)) {
        count = 0;
        storedType = REG_DWORD;
    }
    if (count < 0) count = 0;
    if (count == 0 && existedBefore) count = 1;
    ++count;
    WriteSharedCount(key, file, count, storedType);
    RegCloseKey(key);
}

// --- Programs and links ---

bool LaunchProgram(const std::string& program, const std::string& parameters, const std::string& startFolder,
                   DWORD& errorCode, const std::function<void()>& waitCallback, bool wait) {
    // Without a start folder, the program's own folder is used without its trailing backslash,
    // except for a root: "C:\app\x.exe" gives "C:\app", and "C:\x.exe" gives "C:\".
    std::string folder = startFolder.empty() ? StripBackslashKeepRoot(ExtractFilePath(program)) : startFolder;
    std::vector<std::string> args;
    size_t pos = 0;
    // Arguments are split with ScanNextArg, and the loop ends at the first empty result.
    for (std::string a; !(a = ScanNextArg(parameters, pos)).empty();) args.push_back(a);
    DWORD err = 0;
    // errorCode is set only on failure, from the error StartProgram reported.
    if (!StartProgram(program, args, folder, wait, waitCallback, err)) {
        errorCode = err;
        return false;
    }
    return true;
}

void WriteShortcutFile(const std::string& linkPath, const std::string& description, const std::string& target,
                       bool startMinimized, int iconNumber, const std::string& iconFile,
                       const std::string& workingFolder, const std::string& arguments) {
    TShellLink link;
    link.Target = target;
    link.Arguments = arguments;
    link.WorkingDirectory = workingFolder;
    // The icon number is used only together with an icon file.
    if (!iconFile.empty()) {
        link.IconFile = iconFile;
        link.IconIndex = iconNumber;
    }
    // A minimized link starts without taking the focus.
    if (startMinimized) link.ShowCommand = SW_SHOWMINNOACTIVE;
    link.Description = description;
    // The link path is cut to MAX_PATH-1 characters before saving; failure raises with the last
    // error.
    if (!SaveShellLink(linkPath.substr(0, MAX_PATH - 1), link)) RaiseSystemCall("IPersistFile::Save", GetLastError());
}

}  // namespace zuv::setup

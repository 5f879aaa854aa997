/*
 * Windows helpers for setup: tests on paths and their forms, system folders, environment
 * variables, text helpers, INI access, command-line parsing, registry reads and deletion, and
 * modal message boxes. CommandLineRest drops the program name, and ScanNextArg walks from a
 * position the caller threads through successive calls; CountCommandArgs and CommandArg rescan
 * from the start on each call. Every message box goes through Prompts(), wrapped by the Before and
 * After callbacks set with SetModalBoxGuard.
 */
#include "setup/helpers/syshelpers.h"

#include <cstdarg>
#include <cstring>
#include <random>
#include <vector>

#include "platform/base/prompts.h"
#include "setup/winsys/profile.h"
#include "setup/winsys/shell.h"
#include "setup/winsys/system.h"
#include "setup/winsys/winpaths.h"

namespace zuv::setup {

using namespace zuv::winsys;

// Key under HKEY_LOCAL_MACHINE holding the shared-file counts that AddSharedFileUse keeps.
const char* const SharedDllsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

namespace {

const char* const CurrentVersionKey = "Software\\Microsoft\\Windows\\CurrentVersion";

// Kept for the whole process; each message box calls its Before and After callbacks, skipping any
// that are empty.
TModalBoxGuard modalGuard;

}  // namespace

// The explorer shell is taken to be any Windows major version above 3.
bool ExplorerShell() { return WindowsMajor() > 3; }
bool IsNtPlatform() { return winsys::IsNtPlatform(); }

// --- Paths and files ---

int64_t QueryPathAttributes(const std::string& path) {
    // A trailing backslash is dropped except after a drive root: "C:\dir\" is asked as "C:\dir",
    // while "C:\" stays. An empty path or a failed query gives -1. Attributes are widened to 64
    // bits, so INVALID_FILE_ATTRIBUTES could never equal -1.
    std::string p = path;
    bool driveRoot = p.size() >= 2 && p.compare(p.size() - 2, 2, ":\\") == 0;
    if (!driveRoot && !p.empty() && p.back() == '\\') p.pop_back();
    if (p.empty()) return -1;
    DWORD a = GetFileAttributesA(p);
    return a == INVALID_FILE_ATTRIBUTES ? -1 : static_cast<int64_t>(a);
}

bool IsExistingFolder(const std::string& path) {
    int64_t a = QueryPathAttributes(path);
    return a != -1 && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsExistingPath(const std::string& path) { return QueryPathAttributes(path) != -1; }

std::string WithTrailingBackslash(const std::string& path) {
    if (path.empty() || path.back() == '\\') return path;
    return path + "\\";
}

std::string WithoutTrailingBackslash(const std::string& path) {
    if (!path.empty() && path.back() == '\\') return path.substr(0, path.size() - 1);
    return path;
}

// Drops one trailing backslash unless it follows a colon: "C:\dir\" gives "C:\dir", while "C:\"
// and a lone "\" stay.
std::string StripBackslashKeepRoot(const std::string& path) {
    if (path.size() >= 2 && path.back() == '\\' && path[path.size() - 2] != ':')
        return path.substr(0, path.size() - 1);
    return path;
}

// Trims spaces only, not tabs, then quotes text that has an inner space and is not already
// wrapped: " a b " gives "\"a b\"", and "\"a b\"" is unchanged.
std::string QuoteIfSpaced(const std::string& text) {
    std::string t = text;
    size_t b = t.find_first_not_of(' ');
    t = b == std::string::npos ? std::string() : t.substr(b, t.find_last_not_of(' ') - b + 1);
    if (t.find(' ') != std::string::npos && !(t.size() >= 2 && t.front() == '"' && t.back() == '"'))
        return "\"" + t + "\"";
    return t;
}

// A first call that reports a larger size is retried with that size; any failure returns the path
// unchanged.
std::string ShortPathOf(const std::string& path) {
    std::vector<char> buf(MAX_PATH);
    DWORD n = GetShortPathNameA(path.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    if (n > buf.size()) {
        buf.resize(n);
        n = GetShortPathNameA(path.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    }
    if (n == 0 || n >= buf.size()) return path;
    return std::string(buf.data(), n);
}

std::string WindowsFolder() {
    char buf[MAX_PATH];
    DWORD n = GetWindowsDirectoryA(buf, MAX_PATH);
    // Empty when the call fails or the path would not fit in MAX_PATH.
    return n && n < MAX_PATH ? std::string(buf, n) : std::string();
}

std::string SystemFolder() {
    char buf[MAX_PATH];
    DWORD n = GetSystemDirectoryA(buf, MAX_PATH);
    return n && n < MAX_PATH ? std::string(buf, n) : std::string();
}

// TMP, then TEMP, then the Windows folder, each taken only when it names an existing folder; the
// result is made absolute when FullPathName succeeds and ends in a backslash unless empty.
std::string TempFolder() {
    std::string folder = ReadEnvironmentVar("TMP");
    if (folder.empty() || !IsExistingFolder(folder)) {
        folder = ReadEnvironmentVar("TEMP");
        if (folder.empty() || !IsExistingFolder(folder)) folder = WindowsFolder();
    }
    std::string full;
    if (FullPathName(folder, full)) folder = full;
    return WithTrailingBackslash(folder);
}

std::string ReadEnvironmentVar(const std::string& name) {
    std::vector<char> buf(255);
    DWORD n = GetEnvironmentVariableA(name.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    // When 255 is too small, the returned size is used for one retry; an unset or empty variable
    // gives an empty string.
    if (n > buf.size()) {
        buf.resize(n);
        n = GetEnvironmentVariableA(name.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    }
    if (n == 0 || n >= buf.size()) return {};
    return std::string(buf.data(), n);
}

std::string Trim(const std::string& text) {
    // Strips every byte up to and including space, so control characters go too, unlike in
    // QuoteIfSpaced.
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return text.substr(b, e - b);
}

std::string ReplaceSubstrings(const std::string& text, const std::string& searched,
                              const std::string& replacement) {
    // An empty search string returns the text unchanged.
    if (searched.empty()) return text;
    std::string out = text;
    size_t pos = 0;
    while ((pos = out.find(searched, pos)) != std::string::npos) {
        out.replace(pos, searched.size(), replacement);
        // The search resumes after the inserted text, so a replacement containing the searched
        // text does not loop: "a" to "aa" on "aa" gives "aaaa".
        pos += replacement.size();
    }
    return out;
}

bool ReadFileVersion(const std::string& file, VS_FIXEDFILEINFO& info) { return GetFileVersionFixedInfo(file, info); }

bool ReadFileWriteTime(const std::string& file, FILETIME& time) {
    // time is zeroed first and stays zero for a missing path, a folder or a failed read.
    time = 0;
    DWORD a = GetFileAttributesA(file);
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) return false;
    if (!GetFileWriteTime(file, time)) {
        time = 0;
        return false;
    }
    return true;
}

// --- INI files ---

bool HasIniKey(const std::string& section, const std::string& key, const std::string& file) {
    char buf[8];
    const char* f = file.empty() ? nullptr : file.c_str();
    // Asks twice with two different defaults: a key counts as absent only when both defaults come
    // back. The 8-byte buffer holds a 6-character default plus its NUL, and a stored value equal
    // to one default still differs from the other. An empty file name passes null.
    GetPrivateProfileStringA(section.c_str(), key.c_str(), "x1234x", buf, sizeof buf, f);
    if (std::strcmp(buf, "x1234x") != 0) return true;
    GetPrivateProfileStringA(section.c_str(), key.c_str(), "x5678x", buf, sizeof buf, f);
    return std::strcmp(buf, "x5678x") != 0;
}

bool WriteIniValue(const std::string& section, const std::string& key, const std::string& value,
                   const std::string& file) {
    // An empty file name writes to the system's own profile through WriteProfileStringA.
    if (file.empty()) return WriteProfileStringA(section.c_str(), key.c_str(), value.c_str()) != 0;
    return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != 0;
}

// --- Command line ---

std::string CommandLineRest() {
    // Skips the first token, the program, with quotes grouping spaces, then any following spaces:
    // "\"C:\My App\s.exe\" /x y" gives "/x y".
    std::string raw = GetCommandLineA();
    size_t i = 0;
    bool quoted = false;
    for (; i < raw.size(); ++i) {
        if (raw[i] == '"') quoted = !quoted;
        else if (raw[i] == ' ' && !quoted) break;
    }
    while (i < raw.size() && raw[i] == ' ') ++i;
    return raw.substr(i);
}

std::string ScanNextArg(const std::string& text, size_t& position) {
    size_t i = position;
    auto at = [&](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0; };
    // Skips control bytes, spaces and any empty "" pairs before an argument.
    for (;;) {
        while (at(i) >= 1 && at(i) <= 32) ++i;
        if (at(i) == '"' && at(i + 1) == '"') {
            i += 2;
            continue;
        }
        break;
    }
    std::string arg;
    // Inside an argument, quotes group spaces and are removed: a"b c"d gives "ab cd". Reading
    // stops at whitespace, at the end, or at MaxArgLength characters; position is left just after
    // what was consumed.
    while (i < text.size() && at(i) > 32 && arg.size() < MaxArgLength) {
        if (at(i) == '"') {
            ++i;
            while (i < text.size() && at(i) != '"' && arg.size() < MaxArgLength) arg += text[i++];
            if (arg.size() >= MaxArgLength) break;
            // An unclosed quote runs to the end of the text.
            if (i < text.size()) ++i;  // the closing quote
        } else {
            arg += text[i++];
        }
    }
    position = i;
    return arg;
}

int CountCommandArgs() {
    std::string rest = CommandLineRest();
    size_t pos = 0;
    int count = 0;
    while (!ScanNextArg(rest, pos).empty()) ++count;
    return count;
}

std::string CommandArg(int n) {
    // Argument 0 is the module's path, cut to MAX_PATH-1 characters; an index past the last
    // argument gives an empty string.
    if (n == 0) return ModuleFileName().substr(0, MAX_PATH - 1);
    std::string rest = CommandLineRest();
    size_t pos = 0;
    std::string arg;
    for (int i = 1; i <= n; ++i) {
        arg = ScanNextArg(rest, pos);
        if (arg.empty()) return {};
    }
    return arg;
}

// --- Registry and system ---

bool ReadRegText(HKEY key, const std::string& name, std::string& text) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, name.c_str(), &type, nullptr, &size) != ERROR_SUCCESS) return false;
    // Only string types count as text; a value under 2 bytes is empty text without a second read.
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    if (size < 2) {
        text.clear();
        return true;
    }
    std::vector<uint8_t> buf(size);
    if (RegQueryValueExA(key, name.c_str(), &type, buf.data(), &size) != ERROR_SUCCESS) return false;
    // The type is checked again after the data read, and the text is cut at its first NUL.
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    std::string s(reinterpret_cast<const char*>(buf.data()), size);
    text = s.substr(0, s.find('\0'));
    return true;
}

bool HasRegValue(HKEY key, const std::string& name) {
    bool ok = RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    // A named value is settled by the query alone. For the unnamed value, a successful query is
    // confirmed by enumerating values: with a 2-byte buffer any longer name reports more data and
    // is skipped, and an entry of size 0 is the unnamed one.
    if (!ok || !name.empty()) return ok;
    for (DWORD i = 0;; ++i) {
        char buf[2];
        DWORD size = sizeof buf;
        LONG rc = RegEnumValueA(key, i, buf, &size, nullptr, nullptr, nullptr);
        if (rc == static_cast<LONG>(ERROR_MORE_DATA)) continue;
        if (rc != ERROR_SUCCESS) return false;
        if (size == 0) return true;
    }
}

bool DeleteRegKeyTree(HKEY root, const std::string& subKey) {
    // On NT every subkey is deleted first, depth first; on other platforms RegDeleteKeyA is called
    // directly on the key.
    if (winsys::IsNtPlatform()) {
        HKEY key = 0;
        if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            return false;
        DWORD longest = 0;
        if (RegQueryInfoKeyA(key, nullptr, &longest, nullptr, nullptr, nullptr) != ERROR_SUCCESS) longest = 0;
        // Sized from the longest subkey name plus one for the NUL, with a minimum of 2.
        std::vector<char> name(std::max<DWORD>(longest, 1) + 1);
        DWORD index = 0;
        for (;;) {
            DWORD size = static_cast<DWORD>(name.size());
            if (RegEnumKeyExA(key, index, name.data(), &size) != ERROR_SUCCESS) break;
            // A deleted subkey shifts the later ones down, so index stays put; only a subkey that
            // could not be deleted is stepped over.
            if (!DeleteRegKeyTree(key, std::string(name.data(), size))) ++index;
        }
        RegCloseKey(key);
    }
    return RegDeleteKeyA(root, subKey.c_str()) == ERROR_SUCCESS;
}

std::string SpecialFolderPath(int csidl) {
    // Empty before the explorer shell, or when the path would reach MAX_PATH.
    if (!ExplorerShell()) return {};
    std::string path = ShellFolderPath(csidl);
    return path.size() < MAX_PATH ? path : std::string();
}

std::string ReadCurrentVersionValue(const std::string& name) {
    // Empty on an older shell, or when the CurrentVersion key or the value is missing or not text.
    if (!ExplorerShell()) return {};
    HKEY key = 0;
    std::string text;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, CurrentVersionKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
    if (!ReadRegText(key, name, text)) text.clear();
    RegCloseKey(key);
    return text;
}

std::string ProgramFilesFromRegistry() { return ReadCurrentVersionValue("ProgramFilesDir"); }
std::string CommonFilesFromRegistry() { return ReadCurrentVersionValue("CommonFilesDir"); }

// Every caller counts as an administrator off NT; on NT the test is whether the service manager
// opens with full access.
bool HasAdminRights() { return !winsys::IsNtPlatform() || OpenServiceManagerForAllAccess(); }

// --- Message boxes ---

void SetModalBoxGuard(TModalBoxGuard guard) { modalGuard = std::move(guard); }

// kind picks both the default caption and the icon. The low 4 bits of buttons pick the button set,
// with values above 5 falling back to OK, and the MB_DEFBUTTON flags pick the default button,
// testing the third first. For example, MB_YESNO|MB_DEFBUTTON2 gives set 4 with No as default. A
// default beyond the set's size gives None.
int ModalMessageBox(const std::string& text, const std::string& caption, TBoxKind kind, unsigned buttons) {
    static const char* const defaults[] = {"Information", "Confirm", "Error", "Error"};
    static const MsgIcon icons[] = {MsgIcon::Information, MsgIcon::Question, MsgIcon::Warning, MsgIcon::Error};
    struct Set {
        MsgButtons buttons;
        std::vector<MsgResult> order;
    };
    static const Set sets[] = {
        {MsgButtons::OK, {MsgResult::OK}},
        {MsgButtons::OKCancel, {MsgResult::OK, MsgResult::Cancel}},
        {MsgButtons::AbortRetryIgnore, {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore}},
        {MsgButtons::YesNoCancel, {MsgResult::Yes, MsgResult::No, MsgResult::Cancel}},
        {MsgButtons::YesNo, {MsgResult::Yes, MsgResult::No}},
        {MsgButtons::RetryCancel, {MsgResult::Retry, MsgResult::Cancel}},
    };
    unsigned setIndex = buttons & 0xF;
    if (setIndex > 5) setIndex = 0;
    const Set& set = sets[setIndex];
    size_t def = (buttons & MB_DEFBUTTON3) ? 2 : (buttons & MB_DEFBUTTON2) ? 1 : 0;
    MsgBoxRequest req;
    req.caption = caption.empty() ? defaults[kind] : caption;
    req.text = text;
    req.icon = icons[kind];
    req.buttons = set.buttons;
    req.defaultButton = def < set.order.size() ? set.order[def] : MsgResult::None;

    // After runs both on return and when the prompt raises, so every Before is paired with an
    // After.
    if (modalGuard.Before) modalGuard.Before();
    MsgResult r;
    try {
        r = zuv::Prompts().messageBox(req);
    } catch (...) {
        if (modalGuard.After) modalGuard.After();
        throw;
    }
    if (modalGuard.After) modalGuard.After();
    // The prompt's result maps to the Win32 ID codes; any other result gives 0.
    switch (r) {
    case MsgResult::OK: return IDOK;
    case MsgResult::Cancel: return IDCANCEL;
    case MsgResult::Abort: return IDABORT;
    case MsgResult::Retry: return IDRETRY;
    case MsgResult::Ignore: return IDIGNORE;
    case MsgResult::Yes: return IDYES;
    case MsgResult::No: return IDNO;
    default: return 0;
    }
}

int ModalMessageBoxStr(const std::string& text, const std::string& caption, TBoxKind kind, unsigned buttons) {
    return ModalMessageBox(text, caption, kind, buttons);
}

// Formats printf-style, then shows the text like ModalMessageBox.
int ModalMessageBoxFmt(unsigned buttons, TBoxKind kind, const std::string& caption, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    return ModalMessageBoxStr(text, caption, kind, buttons);
}

// Shows the text as a critical box with the default caption and only OK, then calls Abort once the
// box closes.
void StopStartup(const std::string& text) {
    ModalMessageBox(text, "", BoxCritical, MB_OK);
    Abort();
}

}  // namespace zuv::setup

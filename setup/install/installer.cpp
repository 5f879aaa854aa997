/*
 * Holds the installer's one shared state and fills it at start-up from the command line (loader
 * mode with its two offsets, then the /DIR= and /GROUP= options), the setup data and the system's
 * folders. ExpandPathVars replaces "{name}" placeholders with values read from that state, and
 * ExpandPath also turns the result into a full path while keeping a trailing wildcard mask.
 * PrepareInstaller must run before any expansion, because every placeholder value comes from it.
 * CleanupInstaller runs at the end: it deletes what the steps queued in RemoveAfterFiles and
 * RemoveAfterFolders, removes the temporary folder that PrepareInstaller made, and restarts when
 * that was chosen.
 */
#include "setup/install/installer.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/base/prompts.h"
#include "setup/helpers/syshelpers.h"
#include "setup/winsys/machine.h"
#include "setup/winsys/shell.h"
#include "setup/winsys/system.h"
#include "setup/winsys/winpaths.h"

namespace zuv::setup {

using namespace zuv::winsys;

const char* const SetupDamagedText = "Instalační soubory jsou porušeny. Prosím, opatřete si novou kopii programu.";
const char* const TooManyFilesText =
    "Nelze vytvořit soubor v cílovém adresáři, protože obsahuje příliš mnoho souborů";
const char* const CannotMakeFolderText = "Setup nemohl vytvořit adresář \"%s\"";

namespace {

// The single instance behind Installer(); ResetInstaller replaces it with a default-constructed
// state.
TInstallerState state;

const char* const InternalErrorText = "Vnitřní chyba C100";

// Same order as UserRow and the user placeholder names in PlaceholderValue, so index 5 is the
// fonts folder everywhere.
const int UserCsidls[6] = {CSIDL_DESKTOPDIRECTORY, CSIDL_STARTMENU, CSIDL_PROGRAMS,
                           CSIDL_STARTUP,          CSIDL_SENDTO,    CSIDL_FONTS};
// Pairs by index with the first four UserCsidls, which SharedOrUserFolder falls back to.
const int CommonCsidls[4] = {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_STARTMENU, CSIDL_COMMON_PROGRAMS,
                             CSIDL_COMMON_STARTUP};

// Cuts after the last backslash or colon, so "C:\x\setup.exe" gives the folder part "C:\x\" before
// stripping; a path with neither character gives an empty folder.
std::string FolderOf(const std::string& path) {
    size_t cut = path.find_last_of("\\:");
    if (cut == std::string::npos) return {};
    return StripBackslashKeepRoot(path.substr(0, cut + 1));
}

// The run time's string-to-integer conversion: decimal, or hexadecimal after "$" or "0x".
int32_t StrToInt(const std::string& text) {
    // Reads the sign first and then the base prefix, and hands only the remaining digits to
    // strtoll. So "$FF" gives 255 and "-$10" gives -16, while "0x" alone leaves no digits and
    // throws.
    std::string t = text;
    int base = 10;
    bool negative = false;
    size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    std::string digits = t.substr(i);
    char* end = nullptr;
    errno = 0;
    long long v = digits.empty() ? 0 : std::strtoll(digits.c_str(), &end, base);
    // A sign after the prefix ("$-5") is rejected here even though strtoll would accept it. The
    // limit allows 2147483648 only with a minus sign, so "-2147483648" gives INT32_MIN and
    // "2147483648" throws.
    if (digits.empty() || *end != '\0' || errno != 0 || digits[0] == '-' || digits[0] == '+' ||
        v > (negative ? 2147483648LL : 2147483647LL))
        throw Exception(Format("'%s' is not a valid integer value", text.c_str()));
    return static_cast<int32_t>(negative ? -v : v);
}

// The value of a placeholder name; false when the name is not one.
bool PlaceholderValue(const std::string& name, std::string& value, bool& merges) {
    // merges tells ExpandPathVars whether a backslash that follows a value ending in one may be
    // dropped; "groupname" and "\" switch it off.
    merges = true;
    const TInstallerState& s = state;
    if (name == "src") value = s.SourceFolder;
    else if (name == "tmp") value = s.TmpFolder;
    else if (name == "app") value = s.AppFolder;
    else if (name == "win") value = s.WinFolder;
    else if (name == "sys") value = s.SysFolder;
    else if (name == "sd") value = s.SystemDrive;
    else if (name == "pf") value = s.ProgramFiles;
    else if (name == "cf") value = s.CommonFiles;
    else if (name == "groupname") {
        value = s.GroupName;
        merges = false;
    } else if (name == "group") {
        // CommonRow is filled only under the Explorer shell, so "{group}" raises the internal
        // error text anywhere else.
        if (s.CommonRow[2].empty()) throw Exception(InternalErrorText);
        value = WithTrailingBackslash(s.CommonRow[2]) + s.GroupName;
    } else if (name == "\\") {
        value = "\\";
        merges = false;
    } else if (name[0] == '%') {
        value = ReadEnvironmentVar(name.substr(1));
    } else {
        static const char* const user[6] = {"userdesktop", "userstartmenu", "userprograms",
                                            "userstartup", "sendto",        "fonts"};
        static const char* const common[4] = {"commondesktop", "commonstartmenu", "commonprograms",
                                              "commonstartup"};
        // An empty user folder is an error, except for fonts (index 5), which falls back to
        // FontsFallback.
        for (int i = 0; i < 6; ++i)
            if (name == user[i]) {
                value = s.UserRow[static_cast<size_t>(i)];
                if (value.empty()) {
                    if (i != 5) throw Exception(InternalErrorText);
                    value = s.FontsFallback;
                }
                return true;
            }
        for (int i = 0; i < 4; ++i)
            if (name == common[i]) {
                value = s.CommonRow[static_cast<size_t>(i)];
                if (value.empty()) throw Exception(InternalErrorText);
                return true;
            }
        // An unknown name is no error: the caller leaves the braces and the name in the text.
        return false;
    }
    return true;
}

}  // namespace

TInstallerState& Installer() { return state; }

void ResetInstaller() { state = TInstallerState(); }

// Scans left to right, and i moves past each inserted value, so a value containing "{" is never
// expanded again. Example: with AppFolder "C:\", "{app}\x" becomes "C:\" + "\x", and the doubled
// backslash is merged into "C:\x".
std::string ExpandPathVars(const std::string& text) {
    std::string out = text;
    size_t i = 0;
    while ((i = out.find('{', i)) != std::string::npos) {
        size_t next = out.find_first_of("{}", i + 1);
        if (next == std::string::npos) {
            ++i;  // no closing brace at all: the "{" stays
            continue;
        }
        if (out[next] == '{') {
            out.erase(next, 1);  // a second "{" is dropped: "{{" is a literal "{"
            // Scanning goes on after the first brace, which therefore stays literal: "{{app}"
            // yields the text "{app}".
            i = next;
            continue;
        }
        std::string name = out.substr(i + 1, next - i - 1);
        // "{}" stays in the text as it is.
        if (name.empty()) {
            i = next + 1;
            continue;
        }
        std::string value;
        bool merges = true;
        if (!PlaceholderValue(name, value, merges)) {
            i = next + 1;
            continue;
        }
        out.replace(i, next - i + 1, value);
        i += value.size();
        if (merges && !value.empty() && value.back() == '\\' && i < out.size() && out[i] == '\\') out.erase(i, 1);
    }
    return out;
}

// When the last path component holds "*" or "?", only the folder part goes through FullPathName.
// An empty folder or a bare drive gets a backslash so that it names a root. Example: app "C:\P"
// turns "{app}\*.log" into "C:\P" + "\*.log".
std::string ExpandPath(const std::string& text) {
    std::string expanded = ExpandPathVars(text);
    // A file mask ("{app}\*.log"): the folder is normalised, the mask kept.
    std::string mask;
    size_t cut = expanded.find_last_of('\\');
    if (cut != std::string::npos && expanded.find_first_of("*?", cut) != std::string::npos) {
        mask = expanded.substr(cut);
        expanded.erase(cut);
        if (expanded.empty() || expanded.back() == ':') expanded += '\\';
    }
    std::string full;
    if (!FullPathName(expanded, full)) throw Exception(SetupDamagedText);
    return mask.empty() ? full : WithoutTrailingBackslash(full) + mask;
}

std::string SharedOrUserFolder(int commonCsidl, int userCsidl) {
    // The common folder is used only with admin rights and only when it resolves; otherwise the
    // user folder is used.
    if (state.AdminRights) {
        std::string common = SpecialFolderPath(commonCsidl);
        if (!common.empty()) return common;
    }
    return SpecialFolderPath(userCsidl);
}

void PrepareInstaller() {
    TInstallerState& s = state;
    if (SystemConfig().isWin32s) StopStartup("Tento program nelze spustit na Win32s.");
    s.AdminRights = HasAdminRights();
    SeedFreshNames();

    int count = CountCommandArgs();
    int firstOption = 1;
    // Loader mode needs at least four arguments with "/SL" first: the loader file, the catalog
    // offset and the payload offset. The options then start at argument 5.
    if (count >= 4 && CommandArg(1) == "/SL") {
        s.LoaderFile = CommandArg(2);
        s.SourceFolder = FolderOf(s.LoaderFile);
        s.CatalogOffset = StrToInt(CommandArg(3));
        s.PayloadOffset = StrToInt(CommandArg(4));
        // Offsets that cannot lie in the loader file can only come from a damaged loader.
        TWinFile loader;
        if (!loader.Open(s.LoaderFile, TWinFile::Mode::Read))
            throw EInOutError(static_cast<int>(GetLastError()));
        uint64_t size = loader.Size();
        loader.Close();
        // The catalog must start inside the file, but the payload offset may equal the file size.
        if (s.CatalogOffset < 0 || s.PayloadOffset < 0 || static_cast<uint64_t>(s.CatalogOffset) >= size ||
            static_cast<uint64_t>(s.PayloadOffset) > size)
            StopStartup(SetupDamagedText);
        firstOption = 5;
    } else {
        s.SourceFolder = FolderOf(CommandArg(0));
    }
    s.SourceFolder = StripBackslashKeepRoot(s.SourceFolder);
    // Prefixes are matched case-insensitively and a later option overrides an earlier one; any
    // other argument is ignored.
    for (int n = firstOption; n <= count; ++n) {
        std::string arg = CommandArg(n);
        auto prefixIs = [&](const char* prefix, size_t len) {
            if (arg.size() < len) return false;
            for (size_t k = 0; k < len; ++k)
                if (std::toupper(static_cast<unsigned char>(arg[k])) != prefix[k]) return false;
            return true;
        };
        if (prefixIs("/DIR=", 5)) s.DirOverride = arg.substr(5);
        else if (prefixIs("/GROUP=", 7)) s.GroupOverride = arg.substr(7);
    }

    TCatalogSource source;
    source.SourceFolder = s.SourceFolder;
    source.LoaderFile = s.LoaderFile;
    source.CatalogOffset = s.CatalogOffset;
    s.Data = ReadSetupData(source);
    s.RebootNeeded = s.Data.RebootNeeded;
    // A number value shorter than its 4 bytes cannot be written: damaged setup data.
    for (const RegistryItem& r : s.Data.RegistryItems)
        if (r.DataKind == RegistryItem::KindDword && r.RegEntryData.size() < 4) StopStartup(SetupDamagedText);

    s.WinFolder = WindowsFolder();
    s.SysFolder = SystemFolder();
    // A system folder outside the Windows folder is kept only if a fresh temporary file can be
    // created and deleted there; otherwise it falls back to WinFolder.
    if (s.SysFolder.compare(0, s.WinFolder.size(), s.WinFolder) != 0) {
        try {
            std::string probe = MakeFreshTempName(s.SysFolder, ".tmp");
            if (!DeleteFileA(probe)) s.SysFolder = s.WinFolder;
        } catch (const std::exception&) {
            s.SysFolder = s.WinFolder;
        }
    }
    // The system drive comes from %SystemDrive% on NT, then from the drive of the Windows folder,
    // and finally "C:".
    if (IsNtPlatform()) s.SystemDrive = ReadEnvironmentVar("SystemDrive");
    if (s.SystemDrive.empty() && s.WinFolder.size() >= 2 && s.WinFolder[1] == ':') s.SystemDrive = s.WinFolder.substr(0, 2);
    if (s.SystemDrive.empty()) s.SystemDrive = "C:";
    s.ProgramFiles = ProgramFilesFromRegistry();
    if (s.ProgramFiles.empty()) s.ProgramFiles = s.SystemDrive + "\\Program Files";
    s.CommonFiles = CommonFilesFromRegistry();
    if (s.CommonFiles.empty()) s.CommonFiles = WithTrailingBackslash(s.ProgramFiles) + "Common Files";
    // Outside the Explorer shell both rows stay empty, so every shell placeholder except fonts
    // raises the internal error.
    if (ExplorerShell()) {
        for (size_t i = 0; i < 6; ++i) s.UserRow[i] = StripBackslashKeepRoot(SpecialFolderPath(UserCsidls[i]));
        for (size_t i = 0; i < 4; ++i)
            s.CommonRow[i] = StripBackslashKeepRoot(SharedOrUserFolder(CommonCsidls[i], UserCsidls[i]));
    }
    s.FontsFallback = !s.UserRow[5].empty() ? s.UserRow[5] : s.SysFolder;
    try {
        // A failure here is reported with the name pattern in place of the real name, because no
        // folder was made.
        s.TmpFolder = MakeFreshTempName(TempFolder(), ".tmp", TFreshKind::Folder);
    } catch (const Exception&) {
        throw Exception(Format(CannotMakeFolderText, (TempFolder() + "qk-?????.tmp").c_str()));
    }
    // CleanupInstaller removes the temporary folder only while this flag is set.
    s.TmpFolderMade = true;
}

bool PrepareInstallerShown() {
    try {
        PrepareInstaller();
        return true;
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowFatalError(e.what());
    }
    return false;
}

bool QuitConfirmed() {
    return ModalMessageBox("Instalace nebyla dokončena. Pokud nyní skončíte, program nebude  nainstalován.\r\n\r\n"
                           "Instalační program můžete spustit jindy k dokončení instalace.\r\n\r\nUkončit instalaci?",
                           "Ukončení instalace", BoxConfirm, MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

namespace {
std::string WithFullStop(const std::string& text) {
    // Appends "." only when the last byte sorts above '.', as letters, digits and bytes of 0x80
    // and above do. "Chyba" gains a full stop, while "done." or "stop!" is left as it is.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') return text + ".";
    return text;
}
}  // namespace

void ShowFatalError(const std::string& text) {
    zuv::MessageBox(WithFullStop(text), "Chyba", MsgIcon::Error, MsgButtons::OK);
}

void ShowSetupException(const std::string& text) {
    zuv::MessageBox(WithFullStop(text), "Setup", MsgIcon::Error, MsgButtons::OK);
}

void RebootWindows() {
    // A failed restart is only reported; the program goes on ending normally.
    if (!ExitWindowsEx(EWX_REBOOT))
        zuv::MessageBox("Setup nemohl restartovat počítač. Prosím, restartujte manuálně.", "Chyba", MsgIcon::Warning,
                        MsgButtons::OK);
}

void CleanupInstaller() {
    TInstallerState& s = state;
    // Files go before folders, so the queued folders can be empty by the time RemoveDirectoryA
    // runs. Clearing the lists makes a second call do nothing.
    for (const std::string& f : s.RemoveAfterFiles) DeleteFileA(f);
    s.RemoveAfterFiles.clear();
    for (const std::string& f : s.RemoveAfterFolders) RemoveDirectoryA(f);
    s.RemoveAfterFolders.clear();
    // The temporary folder is ours: it goes with everything in it. A symbolic link inside it is
    // removed as a link; what it points at is never followed.
    if (s.TmpFolderMade) {
        std::string host;
        std::error_code ec;
        // The error_code overload of remove_all does not throw, and a failure is ignored; the flag
        // is cleared in any case.
        if (HostPathOf(s.TmpFolder, host)) std::filesystem::remove_all(host, ec);
        s.TmpFolderMade = false;
    }
    // The restart comes last, after everything queued has been removed.
    if (s.RebootChosen) RebootWindows();
}

}  // namespace zuv::setup

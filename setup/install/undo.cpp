/*
 * Records an installation's changes as typed undo records, replays them to take the changes back,
 * and writes the uninstall log. TUndoChanges collects records whose payload is a run of
 * zero-terminated strings. Replay first checks every record's string count against its kind, then
 * pops records from the end and sends each through ReplayOne to the path, file, group-item,
 * initialisation-file, registry and rollback-only handlers. All handlers share one TReplayContext,
 * which holds the result flag, the lazily opened Program Manager conversation and the folders to
 * refresh at the end. WriteLogFile encodes only the kinds below 100, behind a fixed header that is
 * filled in after the records are written. The registry-tree helpers capture a key tree as
 * tab-separated text lines and write it back during a rollback.
 */
#include "setup/install/undo.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <strings.h>
#include <thread>

#include "platform/base/prompts.h"
#include "setup/helpers/syshelpers.h"
#include "setup/winsys/hostfs.h"
#include "setup/data/catalog.h"
#include "setup/winsys/machine.h"
#include "setup/winsys/system.h"
#include "setup/winsys/profile.h"
#include "setup/winsys/shell.h"
#include "setup/winsys/winpaths.h"

namespace zuv::setup {

using namespace zuv::winsys;

namespace {

// Appends v as four bytes, least significant first: 0x01020304 gives 04 03 02 01.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}

// The trailing backslash is dropped before searching, so "C:\A\B\" finds the separator before B
// and passes "C:\A\" to StripBackslashKeepRoot. A path with no backslash gives an empty string.
std::string ParentFolder(const std::string& path) {
    size_t cut = WithoutTrailingBackslash(path).find_last_of('\\');
    return cut == std::string::npos ? std::string() : StripBackslashKeepRoot(path.substr(0, cut + 1));
}

// The first bytes of a UTF-8 text that fit in limit bytes, never cutting inside a character.
std::string CutUtf8(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text;
    // A byte of the form 10xxxxxx continues a character, so the cut moves back until it lands on a
    // character start. For "aé" (61 C3 A9) with limit 2, text[2] is A9, so n drops to 1 and only
    // "a" is kept.
    size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

// Reads a registry value's type and data; false when it is absent.
bool ReadRegValue(HKEY key, const std::string& name, DWORD& type, std::string& data) {
    // The first query only learns the size, and the second fills a buffer of that size. The final
    // resize keeps just the bytes the second call reported.
    DWORD size = 0;
    if (RegQueryValueExA(key, name.c_str(), &type, nullptr, &size) != ERROR_SUCCESS) return false;
    data.assign(size, '\0');
    if (RegQueryValueExA(key, name.c_str(), &type, reinterpret_cast<uint8_t*>(data.data()), &size) != ERROR_SUCCESS)
        return false;
    data.resize(size);
    return true;
}

// Callback given to RemoveFolderTree. The context is TReplayContext::removedFolders, the list of
// folders this replay has already removed.
bool RemoveFolderWithWait(const std::string& folder, void* context) {
    auto* removed = static_cast<std::vector<std::string>*>(context);
    const std::string prefix = WithTrailingBackslash(folder);
    // Waits while any earlier-removed folder below this one still shows as existing: up to 20
    // checks 250 ms apart, so at most about 5 seconds. After that, removal is attempted anyway.
    for (int attempt = 0; attempt < 20; ++attempt) {
        bool waiting = false;
        for (const std::string& r : *removed)
            if (r.compare(0, prefix.size(), prefix) == 0 && IsExistingFolder(r)) waiting = true;
        if (!waiting) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    // A failed removal is reported to the caller, and the folder is not recorded.
    if (!RemoveDirectoryA(folder)) return false;
    bool known = false;
    // Each folder is recorded once, however often it is removed.
    for (const std::string& r : *removed) known = known || r == folder;
    if (!known) removed->push_back(folder);
    return true;
}

// A missing file counts as a failed unregistration, and UndoFile then clears the result.
bool CallDllUnregister(const std::string& file) {
    // No library code is loaded on this platform: the unregistration is journalled.
    if (!IsExistingPath(file)) return false;
    zuv::PlatformEvent("UNREGISTER", {file});
    return true;
}

// State shared by every record of one Replay call. The result starts true and is only ever set to
// false. The DDE objects are created on the first group record and closed by Replay after the last
// one.
struct TReplayContext {
    TReplayMode mode;
    std::vector<std::string> removedFolders;
    std::vector<std::string> refreshFolders;
    std::unique_ptr<TDDE> dde;
    HSZ progman = 0;
    HCONV conversation = 0;
    bool result = true;

    // Keeps refreshFolders free of duplicates, so each folder gets one update notice at the end.
    void NoteRefresh(const std::string& folder) {
        for (const auto& f : refreshFolders)
            if (f == folder) return;
        refreshFolders.push_back(folder);
    }

    // For a .HLP file (extension compared without regard to case), the .GID and .FTS files beside
    // it are deleted, even when the help file itself is already gone.
    void EraseLoggedFile(const std::string& file, bool notify) {
        if (file.size() >= 4 && strcasecmp(file.c_str() + file.size() - 4, ".HLP") == 0) {
            std::string base = file.substr(0, file.size() - 4);
            DeleteFileA(base + ".GID");
            DeleteFileA(base + ".FTS");
        }
        // A file that is already gone counts as undone, not as a failure.
        if (!IsExistingPath(file)) return;
        if (!DeleteFileA(file)) {
            result = false;
            return;
        }
        // The parent folder is queued so that Replay sends it an update notice once all records
        // are done.
        if (notify) {
            SHChangeNotify(SHCNE_DELETE, file, false);
            NoteRefresh(ParentFolder(file));
        }
    }
};

// Opens one conversation per replay and reuses it. The same PROGMAN string handle serves as both
// service and topic, and Replay drops it at the end.
void OpenProgman(TReplayContext& c) {
    if (c.conversation) return;
    if (!c.dde) c.dde = std::make_unique<TDDE>();
    c.progman = c.dde->MakeStringHandle("PROGMAN");
    c.conversation = c.dde->OpenConversation(c.progman, c.progman);
}

// Strings: group, then item. With an item, only that item is deleted. With none, the group is
// deleted only when its text data shows a '0' right after the second comma.
void UndoGroupItem(TReplayContext& c, const std::vector<std::string>& s) {
    const std::string& group = s[0];
    const std::string& item = s[1];
    OpenProgman(c);
    if (!item.empty()) {
        c.dde->RunCommand(c.conversation, "[ShowGroup(\"" + group + "\",5)][DeleteItem(\"" + item + "\")]", true);
        return;
    }
    // The string handle is dropped on both paths: before rethrowing when the fetch fails, and
    // after the data is copied when it succeeds.
    HSZ itemHandle = c.dde->MakeStringHandle(group);
    HDDEDATA data = 0;
    const uint8_t* p = nullptr;
    DWORD size = 0;
    try {
        c.dde->FetchData(c.conversation, itemHandle, CF_TEXT, data, p, size);
    } catch (...) {
        c.dde->DropStringHandle(itemHandle);
        throw;
    }
    std::string text(reinterpret_cast<const char*>(p), size);
    c.dde->ReleaseData(data);
    c.dde->DropStringHandle(itemHandle);
    // Skips past two quotes and then two commas. For the text "G",x,0 the position ends at 6, the
    // '0', so the group is deleted. If any separator is missing, the group is left alone.
    size_t pos = 0;
    for (char wanted : {'"', '"', ',', ','}) {
        pos = text.find(wanted, pos);
        if (pos == std::string::npos) return;
        ++pos;
    }
    if (pos < text.size() && text[pos] == '0')
        c.dde->RunCommand(c.conversation, "[DeleteGroup(\"" + group + "\")]", true);
}

// Strings: file, temporary copy, and for fonts the title and resource. During a rollback with a
// temporary copy, the copy is what gets deleted, not the file.
void UndoFile(TReplayContext& c, const UndoRecord& r, const std::vector<std::string>& s) {
    const std::string& file = s[0];
    const std::string& temp = s.size() > 1 ? s[1] : std::string();
    const int32_t x = r.ExtraValue;
    const bool rollback = c.mode == RollbackMode;
    const std::string toDelete = !rollback || temp.empty() ? file : temp;
    // The file existed before the installation, so a rollback keeps it. Only this run's use count
    // and temporary copy are taken back, and any font or registration step below is skipped.
    if (rollback && (x & WasPresent)) {
        if (x & SharedCountedBit) DropSharedFileUse(file);
        if (!temp.empty()) {
            c.EraseLoggedFile(temp, x & NotifyShellFile);
            // The replacement at restart would now move a file that is gone.
            DropPendingRenames(temp);
        }
        return;
    }
    // Deletion goes ahead only when the use count reaches zero and the target exists. An uninstall
    // also needs the user to answer Yes, while a rollback never asks.
    if (x & SharedCountedBit) {
        if (!DropSharedFileUse(file) || !IsExistingPath(toDelete)) return;
        if (!rollback) {
            int answer = zuv::MessageBox(
                Format("Systém ukazuje, že následující sdílený soubor již není dále používán žádnými programy. Chcete "
                       "odinstalovat tento sdílený soubor?\r\n\r\n%s\r\n\r\nPokud některé programy tento soubor "
                       "používají, po jeho odstranění nemusí pracovat správně. Pokud si nejste jist, vyberte Ne. "
                       "Ponechání souboru v systému nevyvolá žádnou škodu.",
                       file.c_str()),
                "Odstranit sdílený soubor?", MsgIcon::Question, MsgButtons::YesNo) == MsgResult::Yes;
            if (!answer) return;
        }
    }
    // The file is unregistered only when the file itself is being deleted, not its temporary copy.
    if ((x & SelfRegistered) && toDelete == file && !CallDllUnregister(file)) c.result = false;
    if (x & FontFile) {
        const std::string title = s.size() > 2 ? s[2] : std::string();
        const std::string value = s.size() > 3 ? s[3] : std::string();
        // On non-NT systems the font entry is a registry value. On NT a null string removes the
        // entry from the Fonts section of the profile. Failing to open the key clears the result.
        if (!winsys::IsNtPlatform()) {
            HKEY key = 0;
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Fonts", 0,
                              KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
                RegDeleteValueA(key, title.c_str());
                RegCloseKey(key);
            } else {
                c.result = false;
            }
        } else {
            WriteProfileStringA("Fonts", title.c_str(), nullptr);
        }
        // Other windows are told about the font change only if the resource was actually removed.
        if (RemoveFontResourceA(value)) BroadcastFontChange();
    }
    // KeepOnRollback leaves the file in place during a rollback. An uninstall always deletes it.
    if (!rollback || !(x & KeepOnRollback)) c.EraseLoggedFile(toDelete, x & NotifyShellFile);
}

// The registry root comes from ExtraValue, and the key path is the first string. A key that cannot
// be opened counts as already undone for every kind, so it is not a failure.
void UndoRegistry(TReplayContext& c, const UndoRecord& r, const std::vector<std::string>& s) {
    const HKEY root = static_cast<HKEY>(r.ExtraValue);
    const std::string& path = s[0];
    HKEY key = 0;
    switch (r.RecordKind) {
    case RemoveRegKeyTree:
        if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
        RegCloseKey(key);
        if (!DeleteRegKeyTree(root, path)) c.result = false;
        return;
    // The value is set to an empty REG_SZ (one terminating zero byte) rather than deleted.
    case ClearRegValue:
        if (RegOpenKeyExA(root, path.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
        if (RegSetValueExA(key, s[1].c_str(), REG_SZ, reinterpret_cast<const uint8_t*>(""), 1) != ERROR_SUCCESS)
            c.result = false;
        RegCloseKey(key);
        return;
    // The key is deleted only when it holds no subkeys and no values. A failed query clears the
    // result.
    case RemoveRegKeyIfEmpty: {
        if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
        DWORD subKeys = 0, values = 0;
        LONG rc = RegQueryInfoKeyA(key, &subKeys, nullptr, &values, nullptr, nullptr);
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS) c.result = false;
        else if (subKeys == 0 && values == 0 && !DeleteRegKeyTree(root, path)) c.result = false;
        return;
    }
    // A value that is already absent is skipped, and only a failed delete clears the result.
    case RemoveRegValue:
        if (RegOpenKeyExA(root, path.c_str(), 0, KEY_ENUMERATE_SUB_KEYS | KEY_SET_VALUE | KEY_QUERY_VALUE, &key) !=
            ERROR_SUCCESS)
            return;
        if (HasRegValue(key, s[1]) && RegDeleteValueA(key, s[1].c_str()) != ERROR_SUCCESS) c.result = false;
        RegCloseKey(key);
        return;
    default: return;
    }
}

// Rollback-only records: put back what was there before the installation.
void UndoRollbackOnly(TReplayContext& c, const UndoRecord& r, const std::vector<std::string>& s) {
    const HKEY root = static_cast<HKEY>(r.ExtraValue);
    switch (r.RecordKind) {
    // When the key cannot be opened, this is a failure only if there is an old value to put back.
    // If no value existed before, there is nothing to delete.
    case RestoreRegValue: {
        HKEY key = 0;
        if (RegOpenKeyExA(root, s[0].c_str(), 0, KEY_SET_VALUE | KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
            if (r.Existed) c.result = false;
            return;
        }
        // If the value existed, its old type and bytes from Blob are written back. Otherwise any
        // value this run created is deleted.
        LONG rc = ERROR_SUCCESS;
        if (r.Existed)
            rc = RegSetValueExA(key, s[1].c_str(), r.OldType, reinterpret_cast<const uint8_t*>(r.Blob.data()),
                                static_cast<DWORD>(r.Blob.size()));
        else if (HasRegValue(key, s[1]))
            rc = RegDeleteValueA(key, s[1].c_str());
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS) c.result = false;
        return;
    }
    // The key is deleted only when it is empty. Unlike RemoveRegKeyIfEmpty, a failed query is not
    // counted as a failure.
    case RemoveCreatedRegKey: {
        HKEY key = 0;
        if (RegOpenKeyExA(root, s[0].c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
        DWORD subKeys = 0, values = 0;
        LONG rc = RegQueryInfoKeyA(key, &subKeys, nullptr, &values, nullptr, nullptr);
        RegCloseKey(key);
        if (rc == ERROR_SUCCESS && subKeys == 0 && values == 0 && RegDeleteKeyA(root, s[0].c_str()) != ERROR_SUCCESS)
            c.result = false;
        return;
    }
    case RestoreRegTree:
        if (!RestoreRegTreeFrom(root, s[0], r.Blob)) c.result = false;
        return;
    // The file is compared through its host path. If it did not exist before, it is deleted. If it
    // did, it is rewritten only when it is missing or its bytes differ from Blob.
    case RestoreFileBytes: {
        std::string host, now;
        if (!HostPathOf(s[0], host)) {
            c.result = false;
            return;
        }
        bool exists = ReadHostFile(host, now);
        if (!r.Existed) {
            if (exists && !DeleteFileA(s[0])) c.result = false;
        } else if (!exists || now != r.Blob) {
            if (ReplaceHostFile(host, r.Blob) != ERROR_SUCCESS) c.result = false;
        }
        return;
    }
    // The result of RemoveDirectoryA is ignored, so a folder that still holds files stays and the
    // result is not cleared.
    case RemoveCreatedFolder:
        if (IsExistingFolder(s[0])) RemoveDirectoryA(s[0]);
        return;
    case RemoveCreatedFile:
        c.EraseLoggedFile(s[0], false);
        return;
    // Moves the backup (first string) over the file (second string). A missing backup is skipped
    // without failure.
    case RestoreReplacedFile:
        if (IsExistingPath(s[0]) && !MoveFileExA(s[0], s[1], MOVEFILE_REPLACE_EXISTING)) c.result = false;
        return;
    // Removal repeats down to the count recorded before the installation: with 1 before and 3 now,
    // two removals. The loop also stops as soon as a removal fails.
    case RemoveAddedFont: {
        // Unless the file's own record took it back already, the font added by this run goes
        // with the file the rollback removes (or puts back as it was).
        bool removed = false;
        while (FontResourceCount(s[0]) > r.ExtraValue && RemoveFontResourceA(s[0])) removed = true;
        if (removed) BroadcastFontChange();
        return;
    }
    default: return;
    }
}

// Strings are split once per record. str(i) gives an empty string for a missing index, while the
// handlers index s directly, which relies on the earlier StringsMatchKind check.
void ReplayOne(TReplayContext& c, const UndoRecord& r) {
    const std::vector<std::string> s = r.Strings();
    auto str = [&](size_t i) { return i < s.size() ? s[i] : std::string(); };
    const bool rollback = c.mode == RollbackMode;
    // Rollback-only kinds do nothing in uninstall mode.
    if (r.RollbackOnly()) {
        if (rollback) UndoRollbackOnly(c, r, s);
        return;
    }
    switch (r.RecordKind) {
    // Runs only when uninstalling. The wait is skipped when DontWaitBit is set, and the pump
    // callback is called while waiting.
    case LaunchOnUninstall: {
        if (rollback) return;
        DWORD error = 0;
        auto pump = [] { zuv::PlatformEvent("PUMP", {}); };
        if (!LaunchProgram(str(0), str(1), str(2), error, pump, !(r.ExtraValue & DontWaitBit))) c.result = false;
        return;
    }
    case RemovePath: {
        // A folder that was there before the installation is left to the uninstaller.
        if (rollback && ((r.ExtraValue & UninstallOnly) || r.Existed)) return;
        // Moves the current directory out of the way, since a folder that is a process's current
        // directory cannot be removed.
        SetCurrentDirectory(WindowsFolder());
        const std::string path = str(0);
        // The shell is notified only when the tree removal reports success and both the folder bit
        // and the notify bit are set.
        const bool folder = r.ExtraValue & RemoveFolderBit;
        if (RemoveFolderTree(path, folder, r.ExtraValue & RemoveFilesBit, &c.removedFolders, RemoveFolderWithWait,
                             r.ExtraValue & RecurseBit) &&
            folder && (r.ExtraValue & NotifyShellPath)) {
            SHChangeNotify(SHCNE_RMDIR, path, false);
            c.NoteRefresh(ParentFolder(path));
        }
        return;
    }
    case RemoveFile: UndoFile(c, r, s); return;
    // Errors from the group conversation are swallowed. They neither stop the replay nor clear the
    // result.
    case RemoveGroupItem:
        try {
            UndoGroupItem(c, {str(0), str(1)});
        } catch (const std::exception&) {
        }
        return;
    case RemoveIniKey:
    case RemoveIniSection: {
        // A rollback puts back the initialisation files as they were instead.
        if (rollback) return;
        // An empty file name selects the non-private profile functions. A null value deletes one
        // key, and a null key deletes the whole section.
        const char* file = str(0).empty() ? nullptr : s[0].c_str();
        const std::string section = str(1);
        if (r.RecordKind == RemoveIniKey) {
            if (file) WritePrivateProfileStringA(section.c_str(), str(2).c_str(), nullptr, file);
            else WriteProfileStringA(section.c_str(), str(2).c_str(), nullptr);
            return;
        }
        // OnlyIfEmpty keeps a section that still has keys.
        if ((r.ExtraValue & OnlyIfEmpty) && !IniSectionHasNoKeys(section, str(0))) return;
        if (file) WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, file);
        else WriteProfileStringA(section.c_str(), nullptr, nullptr);
        return;
    }
    default:
        // Registry records: a rollback puts back the values and keys as they were instead.
        if (!rollback) UndoRegistry(c, r, {str(0), str(1)});
        return;
    }
}

// Whether a record carries the strings its kind is replayed with: each string ended by a zero
// byte, as many as the kind has (a file record two or four, four for a font). Anything else is
// damaged, and would make the replay act on missing or shifted names.
bool StringsMatchKind(const UndoRecord& r) {
    // An empty payload gives n of 0, which matches no kind. Any other payload must end with a zero
    // byte, so its last string is terminated.
    const std::string& p = r.Payload;
    if (!p.empty() && p.back() != '\0') return false;
    const auto n = std::count(p.begin(), p.end(), '\0');
    switch (r.RecordKind) {
    case RemovePath:
    case RemoveRegKeyTree:
    case RemoveRegKeyIfEmpty:
    case RemoveCreatedRegKey:
    case RestoreRegTree:
    case RestoreFileBytes:
    case RemoveCreatedFolder:
    case RemoveCreatedFile:
    case RemoveAddedFont: return n == 1;
    case RemoveGroupItem:
    case RemoveIniSection:
    case ClearRegValue:
    case RemoveRegValue:
    case RestoreRegValue:
    case RestoreReplacedFile: return n == 2;
    case LaunchOnUninstall:
    case RemoveIniKey: return n == 3;
    // Two strings (file and temporary copy) are allowed only without FontFile. A font record needs
    // four, adding title and resource. For example, "a\0b\0" counts 2.
    case RemoveFile: return n == 4 || (n == 2 && !(r.ExtraValue & FontFile));
    default: return false;
    }
}

}  // namespace

// Splits at zero bytes, keeping empty strings in between: "a\0\0b\0" gives "a", "", "b". A tail
// without a terminator still becomes a last string.
std::vector<std::string> UndoRecord::Strings() const {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < Payload.size()) {
        size_t end = Payload.find('\0', pos);
        if (end == std::string::npos) end = Payload.size();
        out.push_back(Payload.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

TUndoChanges::TUndoChanges(std::string productTitle, bool machineWide)
    : ProductTitle(std::move(productTitle)), MachineWide(machineWide) {}

// Only kinds below 100 are checked against MaxUndoPayload, since only those are encoded with a
// two-byte length. The returned reference stays valid as more records are added, because records_
// is a std::list.
UndoRecord& TUndoChanges::AppendRecord(uint8_t kind, const std::string& payload, int32_t extra) {
    if (kind < 100 && payload.size() > MaxUndoPayload)
        throw Exception(Format("Záznam pro odinstalování je příliš dlouhý (%u bajtů).",
                               static_cast<unsigned>(payload.size())));
    UndoRecord r;
    r.RecordKind = kind;
    r.Payload = payload;
    r.ExtraValue = extra;
    records_.push_back(std::move(r));
    return records_.back();
}

UndoRecord& TUndoChanges::AppendTexts(uint8_t kind, const std::vector<std::string>& strings, int32_t extra) {
    std::string payload;
    for (const auto& s : strings) {
        payload += s;
        payload += '\0';
    }
    return AppendRecord(kind, payload, extra);
}

// Fills in the fields the log never holds on the record that AppendTexts just added.
void TUndoChanges::AppendRollback(uint8_t kind, const std::vector<std::string>& strings, int32_t extra, bool existed,
                                  std::string blob, uint32_t oldType) {
    UndoRecord& r = AppendTexts(kind, strings, extra);
    r.Existed = existed;
    r.Blob = std::move(blob);
    r.OldType = oldType;
}

// Resets every field, including the header values written by WriteLogFile.
void TUndoChanges::DiscardAll() {
    records_.clear();
    ProductTitle.clear();
    TargetDir.clear();
    MachineWide = false;
}

// Writes a 15-byte record header: two zero link words, ExtraValue, kind, and the payload length as
// two bytes, low byte first. The payload follows. For kind 2, extra 1 and payload "A\0", the bytes
// are 00000000 00000000 01000000 02 02 00 41 00.
std::string TUndoChanges::EncodeRecord(const UndoRecord& r) {
    std::string out;
    PutU32(out, 0);  // PrevLink
    PutU32(out, 0);  // NextLink
    PutU32(out, static_cast<uint32_t>(r.ExtraValue));
    out += static_cast<char>(r.RecordKind);
    out += static_cast<char>(r.Payload.size() & 0xFF);
    out += static_cast<char>(r.Payload.size() >> 8);
    out += r.Payload;
    return out;
}

// An open failure throws with the system error code. The header is written as zeros first, because
// the record count is known only after the records are written. The file then seeks back and
// rewrites the header.
void TUndoChanges::WriteLogFile(const std::string& path) const {
    TWinFile file;
    if (!file.Open(path, TWinFile::Mode::CreateAlways)) throw EInOutError(static_cast<int>(GetLastError()));
    std::string header(UndoFileHeaderSize, '\0');
    file.Write(header.data(), header.size());
    uint32_t count = 0;
    for (const UndoRecord& r : records_) {
        if (r.RollbackOnly()) continue;
        std::string bytes = EncodeRecord(r);
        file.Write(bytes.data(), bytes.size());
        ++count;
    }
    // Header layout: 8 signature bytes, the count at 8, the title length at 12, the title from 13
    // (at most 63 bytes), the target folder from 76 (at most 259 bytes), and the machine-wide flag
    // at 336.
    std::memcpy(header.data(), LogSignature.data(), 8);
    std::string countBytes;
    PutU32(countBytes, count);
    std::memcpy(header.data() + 8, countBytes.data(), 4);
    std::string title = CutUtf8(ProductTitle, 63);
    header[12] = static_cast<char>(title.size());
    std::memcpy(header.data() + 13, title.data(), title.size());
    // With 259 bytes at most, byte 335 stays zero from the zero-filled header, so the folder name
    // is always terminated.
    std::string target = CutUtf8(TargetDir, 259);
    std::memcpy(header.data() + 76, target.data(), target.size());
    header[336] = MachineWide ? 1 : 0;
    file.Seek(0);
    file.Write(header.data(), header.size());
    file.Close();
}

bool TUndoChanges::Replay(TReplayMode mode) {
    // The whole log is checked before its first action: a damaged record stops the replay with
    // nothing changed.
    uint32_t number = 0;
    // Records are numbered from 1 in log order in the message. A damaged record empties the list,
    // so it can never be replayed.
    for (const UndoRecord& r : records_) {
        ++number;
        if (StringsMatchKind(r)) continue;
        const std::string text = Format("Záznam %u protokolu pro odinstalování je poškozen (druh %u). Nic nebylo změněno.",
                                        number, static_cast<unsigned>(r.RecordKind));
        records_.clear();
        zuv::MessageBox(text, "Odinstalování", MsgIcon::Error, MsgButtons::OK);
        return false;
    }
    // Records are taken from the end, so the latest change is undone first. Each record is moved
    // out before it runs, so a record that throws is still gone from the list.
    TReplayContext c{mode, {}, {}, nullptr, 0, 0, true};
    while (!records_.empty()) {
        UndoRecord r = std::move(records_.back());
        records_.pop_back();
        try {
            ReplayOne(c, r);
        } catch (const EAbort&) {
            c.result = false;
        } catch (const std::exception& e) {
            c.result = false;
            zuv::MessageBox(std::string(e.what()) + ".", "Odinstalování", MsgIcon::Error, MsgButtons::OK);
        }
    }
    // Folders removed since their notice was queued get no update notice.
    c.removedFolders.clear();
    for (const std::string& f : c.refreshFolders)
        if (IsExistingFolder(f)) SHChangeNotify(SHCNE_UPDATEDIR, f, true);
    // Closes the conversation that OpenProgman opened, if any group record ran.
    if (c.dde) {
        c.dde->CloseConversation(c.conversation);
        c.dde->DropStringHandle(c.progman);
        c.dde.reset();
    }
    return c.result;
}

// The key is created if it is missing, and a failure to open it throws. A file with no count value
// returns false and changes nothing.
bool DropSharedFileUse(const std::string& file) {
    HKEY key = 0;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, SharedDllsKey, KEY_SET_VALUE | KEY_QUERY_VALUE, &key, nullptr) !=
        ERROR_SUCCESS)
        throw Exception(Format("Chyba při otevírání registrů:\r\n%s\\%s", "HKEY_LOCAL_MACHINE", SharedDllsKey));
    if (!HasRegValue(key, file)) {
        RegCloseKey(key);
        return false;
    }
    // An unreadable count is treated as 2, so it drops to 1 and is written back. A stored 1
    // reaches 0, and the value is deleted, which returns true. A stored 3 is written back as 2 in
    // its original type.
    int64_t count = 2;
    DWORD storedType = REG_DWORD;
    if (!ReadSharedCount(key, file, count, storedType)) {
        count = 2;
        storedType = REG_DWORD;
    }
    --count;
    bool reachedZero = count <= 0;
    if (!reachedZero) {
        WriteSharedCount(key, file, count, storedType);
    } else {
        RegDeleteValueA(key, file.c_str());
    }
    RegCloseKey(key);
    return reachedZero;
}

// A null key name asks for the list of key names in the section. An empty list, or a missing
// section, leaves the first byte zero, so only that byte is checked.
bool IniSectionHasNoKeys(const std::string& section, const std::string& file) {
    char buf[256] = {};
    if (file.empty()) GetProfileStringA(section.c_str(), nullptr, "", buf, sizeof buf);
    else GetPrivateProfileStringA(section.c_str(), nullptr, "", buf, sizeof buf, file.c_str());
    return buf[0] == '\0';
}

// --- Registry trees ---

namespace {

// Emits one "K" line for the key's path relative to the captured root (empty for the root), then
// one "V" line per value with type, data as hex, and name. Subkeys follow recursively, and subkeys
// that cannot be opened are skipped.
void CaptureKey(HKEY key, const std::string& relative, std::string& out) {
    out += "K\t" + EscapeField(relative) + "\n";
    for (DWORD i = 0;; ++i) {
        char name[1024];
        DWORD nameSize = sizeof name, type = 0, dataSize = 0;
        // The first call only learns the name and size. ReadRegValue then reads the data itself.
        if (RegEnumValueA(key, i, name, &nameSize, &type, nullptr, &dataSize) != ERROR_SUCCESS) break;
        std::string data;
        std::string valueName(name, nameSize);
        ReadRegValue(key, valueName, type, data);
        out += "V\t" + std::to_string(type) + "\t" + HexOfBytes(data) + "\t" + EscapeField(valueName) + "\n";
    }
    for (DWORD i = 0;; ++i) {
        char name[1024];
        DWORD nameSize = sizeof name;
        if (RegEnumKeyExA(key, i, name, &nameSize) != ERROR_SUCCESS) break;
        std::string sub(name, nameSize);
        HKEY child = 0;
        if (RegOpenKeyExA(key, sub.c_str(), 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
        CaptureKey(child, relative.empty() ? sub : relative + "\\" + sub, out);
        RegCloseKey(child);
    }
}

}  // namespace

// A key that cannot be opened gives an empty capture, which RestoreRegTreeFrom restores as
// nothing.
std::string CaptureRegTree(HKEY root, const std::string& keyPath) {
    HKEY key = 0;
    if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    std::string out;
    CaptureKey(key, "", out);
    RegCloseKey(key);
    return out;
}

// Each K line creates or opens its key, and the V lines after it are written there. After a failed
// K line, its V lines are skipped. Lines of any other shape are ignored, and keys or values added
// since the capture are left as they are.
bool RestoreRegTreeFrom(HKEY root, const std::string& keyPath, const std::string& captured) {
    bool ok = true;
    HKEY key = 0;
    for (const std::string& line : SplitLines(captured)) {
        auto f = SplitFields(line);
        if (f.size() == 2 && f[0] == "K") {
            if (key) RegCloseKey(key);
            key = 0;
            std::string path = f[1].empty() ? keyPath : keyPath + "\\" + f[1];
            if (RegCreateKeyExA(root, path.c_str(), KEY_SET_VALUE, &key, nullptr) != ERROR_SUCCESS) ok = false;
        } else if (f.size() == 4 && f[0] == "V" && key) {
            std::string data = BytesOfHex(f[2]);
            if (RegSetValueExA(key, f[3].c_str(), static_cast<DWORD>(std::stoul(f[1])),
                               reinterpret_cast<const uint8_t*>(data.data()), static_cast<DWORD>(data.size())) !=
                ERROR_SUCCESS)
                ok = false;
        }
    }
    // Closes the key opened by the last K line.
    if (key) RegCloseKey(key);
    return ok;
}

}  // namespace zuv::setup

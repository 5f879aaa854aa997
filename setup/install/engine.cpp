/*
 * Runs the installation as one sequence and records every change twice over in Undo.
 * AppendRollback entries let a failed run undo its own changes, and AppendTexts entries go into
 * the uninstall log that is written last. RunInstallation calls the steps in a fixed order,
 * checking paths before anything is changed. PollUserEvents runs between steps, so a cancel
 * request becomes an Abort there. Any abort or exception ends in Fail, which deletes the
 * uninstaller and log this run made and replays the rollback notes. On success the backups are
 * deleted and the notes are dropped.
 */
#include "setup/install/engine.h"

#include <algorithm>

#include "setup/helpers/syshelpers.h"
#include "setup/install/installer.h"
#include "setup/winsys/hostfs.h"
#include "setup/winsys/profile.h"
#include "setup/winsys/shell.h"
#include "setup/winsys/winpaths.h"

namespace zuv::setup {

using namespace zuv::winsys;

// The hint placed under the error text in every retry, ignore or stop box the engine shows.
const char* const RetryHintContinue =
    "Klikněte Znovu pro opakování, Ignoruj pro pokračování, nebo Storno k ukončení instalace.";

namespace {

// Relative to the root that WriteUninstallEntry chooses, HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER.
const char* const UninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char* const NotFinishedText = "Setup nebyl dokončen.\r\n\r\nProsím, odstraňte problém a spusťte Setup znovu.";

// Used only in error texts. A root that RootKeyName cannot name is shown in hex, so a root value
// of 255 gives "0x000000FF".
std::string RootName(HKEY root) {
    std::string name = RootKeyName(root);
    return name.empty() ? Format("0x%08X", static_cast<unsigned>(root)) : name;
}

// Splits on backslashes and drops empty parts, so "A\\B\" gives {"A","B"} and an empty path gives
// no parts. After the last part, pos becomes size()+1, which ends the loop.
std::vector<std::string> KeyParts(const std::string& path) {
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t end = path.find('\\', pos);
        if (end == std::string::npos) end = path.size();
        if (end > pos) parts.push_back(path.substr(pos, end - pos));
        pos = end + 1;
    }
    return parts;
}

// Cuts at the last backslash or colon. A colon is kept and a backslash is dropped, so "C:\A\B"
// gives "C:\A", "C:\A" and "C:A" give "C:", and "C:" gives itself. A path with no separator gives
// an empty string.
std::string ParentOf(const std::string& path) {
    size_t cut = path.find_last_of("\\:");
    if (cut == std::string::npos) return {};
    return path.substr(0, cut + (path[cut] == ':' ? 1 : 0));
}

// An INI file of the setup data: a bare name lies in the Windows folder (the profile layer
// puts it there); anything with a folder is a path and is normalised like every other.
std::string ExpandIniFile(const std::string& file) {
    std::string expanded = ExpandPathVars(file);
    // The test looks at the expanded text, so a name still lies in the Windows folder when its
    // variables expand to no backslash, colon or slash.
    if (expanded.find_first_of("\\:/") == std::string::npos) return expanded;
    return ExpandPath(file);
}

}  // namespace

// Returns false for Retry, so the caller tries again, and true for Ignore, so the caller skips the
// item. Any other answer, the Abort button or closing the box, calls Abort, which RunInstallation
// handles as a silent failure.
bool AskRetrySkipOrStop(const std::string& message, const std::string& hint) {
    int answer = ModalMessageBox(message + "\r\n\r\n" + hint, "", BoxError, MB_ABORTRETRYIGNORE);
    if (answer == IDRETRY) return false;
    if (answer == IDIGNORE) return true;
    Abort();
}

// Falls back to the built-in view, so view_ is never null.
TInstallEngine::TInstallEngine(TInstallView* view) : view_(view ? view : &defaultView_) {}

// The test before ProcessEvents stops a cancel requested earlier without handling more events. The
// test after it catches a cancel clicked while those events ran.
void TInstallEngine::PollUserEvents() {
    if (cancelRequested_) Abort();
    view_->ProcessEvents();
    if (cancelRequested_) Abort();
}

// Clamped to the maximum: with maximum 5000, position 4500 and amount 1000, the gauge shows 5000.
void TInstallEngine::AdvanceGauge(int64_t amount) {
    gaugePosition_ = std::min(gaugeMaximum_, gaugePosition_ + amount);
    view_->SetGauge(gaugePosition_, gaugeMaximum_);
}

// --- Rollback notes ---

void TInstallEngine::SaveFileForRollback(const std::string& path) {
    // Does nothing when the path has no full form.
    std::string full;
    if (!FullPathName(path, full)) return;
    std::string upper = full;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    // Each file is saved at most once per run, keyed by its upper-cased full path, so case
    // variants count once. The one snapshot therefore holds the bytes from before this run's first
    // change.
    if (!savedFiles_.insert(upper).second) return;
    std::string host, bytes;
    // A missing file, a folder or an unreadable file is noted with existed false and no bytes.
    bool existed = HostPathOf(full, host) && IsExistingPath(full) && !IsExistingFolder(full) && ReadHostFile(host, bytes);
    Undo.AppendRollback(RestoreFileBytes, {full}, 0, existed, std::move(bytes));
}

// Prefixes are tested from the root down. Once one prefix is missing, every deeper prefix must
// also be missing, so it and all deeper ones get a removal note without being opened. For "A\B\C"
// where only A exists, notes are added for "A\B" and then "A\B\C".
void TInstallEngine::NoteRegKeyCreation(HKEY root, const std::string& keyPath) {
    std::string prefix;
    bool missing = false;
    for (const std::string& part : KeyParts(keyPath)) {
        prefix += (prefix.empty() ? "" : "\\") + part;
        if (!missing) {
            HKEY key = 0;
            if (RegOpenKeyExA(root, prefix.c_str(), 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
                RegCloseKey(key);
                continue;
            }
            missing = true;
        }
        Undo.AppendRollback(RemoveCreatedRegKey, {prefix}, static_cast<int32_t>(root));
    }
}

// Reads the size first, then the data into a buffer of that size, and trims to the size actually
// returned. A missing key or value is noted with existed false and empty data.
void TInstallEngine::NoteRegValueChange(HKEY root, const std::string& keyPath, const std::string& name) {
    bool existed = false;
    DWORD type = 0;
    std::string old;
    HKEY key = 0;
    if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        DWORD size = 0;
        if (RegQueryValueExA(key, name.c_str(), &type, nullptr, &size) == ERROR_SUCCESS) {
            old.assign(size, '\0');
            existed = RegQueryValueExA(key, name.c_str(), &type, reinterpret_cast<uint8_t*>(old.data()), &size) ==
                      ERROR_SUCCESS;
            old.resize(size);
        }
        RegCloseKey(key);
    }
    Undo.AppendRollback(RestoreRegValue, {keyPath, name}, static_cast<int32_t>(root), existed, std::move(old), type);
}

// --- The sequence ---

bool TInstallEngine::RunInstallation() {
    TInstallerState& s = Installer();
    const TSetupData& d = s.Data;
    // A fresh change list for each run, tied to the product title and the admin flag.
    Undo = TUndoChanges(d.Header.ProductTitle, s.AdminRights);
    // Each shortcut adds 1000, each file its packed size, and the INI and registry groups 1000
    // each. With 2 shortcuts, files of 300 and 700, INI values and no registry values, the maximum
    // is 4000.
    gaugeMaximum_ = 1000 * static_cast<int64_t>(d.ShortcutItems.size());
    for (const FileItem& f : d.FileItems) gaugeMaximum_ += f.PackedSize;
    if (!d.IniValueItems.empty()) gaugeMaximum_ += 1000;
    if (!d.RegistryItems.empty()) gaugeMaximum_ += 1000;
    gaugePosition_ = 0;
    view_->Begin();
    view_->SetGauge(0, gaugeMaximum_);
    const bool makeUninstaller = d.Header.HeaderFlags & CatalogHeader::MakeUninstaller;
    try {
        // Runs first, so a path that fails to expand throws before anything on disk or in the
        // registry changes.
        CheckSetupPaths();
        PreInstallRemovals();
        PollUserEvents();
        RecordUninstallRemovals();
        PollUserEvents();
        view_->SetStatus("Vytvářím adresáře...");
        MakeFolders();
        PollUserEvents();
        if (makeUninstaller) {
            // Must come before WriteUninstallEntry, whose UninstallString is the exe path chosen
            // here.
            ChooseUninstallerNames();
            WriteUninstallEntry();
            PollUserEvents();
        }
        view_->SetStatus("Extrahuji soubory...");
        PlaceFiles();
        // Clears the file name the view showed during the file step.
        view_->SetFilename("");
        PollUserEvents();
        if (!s.NoShortcutsChosen && d.ShortcutsWanted) {
            view_->SetStatus("Vytvářím ikony programů...");
            MakeShortcuts();
            PollUserEvents();
        }
        if (d.Header.IniItemCount != 0) {
            view_->SetStatus("Vytvářím záznamy v INI...");
            WriteIniValues();
            PollUserEvents();
        }
        if (d.Header.RegistryItemCount != 0) {
            view_->SetStatus("Vytvářím záznamy v registrech...");
            WriteRegistryValues();
            PollUserEvents();
        }
        if (makeUninstaller) {
            view_->SetStatus("Ukládám informace k odinstalování...");
            WriteUninstallLog();
        }
    } catch (const EAbort&) {
        Fail(nullptr);
        view_->End();
        return false;
    } catch (const std::exception& e) {
        Fail(&e);
        view_->End();
        return false;
    }
    // Set before cleanup, so a later Fail leaves the finished installation alone.
    finished_ = true;
    // The old files replaced by this run are no longer needed for a rollback.
    for (const std::string& b : backups_) DeleteFileA(b);
    backups_.clear();
    Undo.DiscardAll();
    view_->End();
    return true;
}

// A null error means a silent abort: no boxes are shown, but the rollback runs the same way.
void TInstallEngine::Fail(const std::exception* error) {
    if (error) {
        ShowSetupException(error->what());
        ModalMessageBox(NotFinishedText, "", BoxCritical, MB_OK);
    }
    if (finished_) return;
    // The uninstaller and the log file are deleted only when this run made them.
    if (uninstallerWritten_) DeleteFileA(UninstallerExePath);
    if (logCreated_) DeleteFileA(UndoLogPath);
    Undo.Replay(RollbackMode);
    backups_.clear();
}

// Every path the setup data names must stay inside its drive once expanded: checked before
// anything is changed.
void TInstallEngine::CheckSetupPaths() {
    const TInstallerState& s = Installer();
    const TSetupData& d = s.Data;
    // ExpandPath is called only to check the path; its result is discarded. Empty paths are not
    // checked.
    auto path = [](const std::string& p) {
        if (!p.empty()) ExpandPath(p);
    };
    std::string full;
    // The application folder must have a full path name; MakeFolders relies on this.
    if (!FullPathName(s.AppFolder, full)) throw Exception(Format(CannotMakeFolderText, s.AppFolder.c_str()));
    for (const FolderItem& f : d.FolderItems) path(f.FolderPath);
    for (const FileItem& f : d.FileItems)
        if (!(f.FileFlags & FileItem::IsUninstaller)) path(f.TargetName);
    for (const ShortcutItem& sc : d.ShortcutItems) {
        // The shortcut path is treated as a path here only under the Windows 4.x shell.
        if (ExplorerShell()) path(sc.ShortcutPath);
        path(sc.TargetFile);
        path(sc.StartFolder);
        path(sc.IconFile);
    }
    for (const IniValueItem& i : d.IniValueItems)
        if (!i.IniFile.empty()) ExpandIniFile(i.IniFile);
    for (const auto* list : {&d.PreInstallRemovals, &d.UninstallRemovals})
        for (const RemovalItem& r : *list) path(r.RemovalPath);
    for (const auto* list : {&d.AfterInstallLaunches, &d.UninstallLaunches})
        for (const LaunchItem& l : *list) {
            path(l.ProgramFile);
            path(l.StartFolder);
        }
}

void TInstallEngine::PreInstallRemovals() {
    for (const RemovalItem& r : Installer().Data.PreInstallRemovals) {
        const std::string p = ExpandPath(r.RemovalPath);
        // Nothing here adds a rollback note, so these removals stay even when the run later fails.
        // Their results are ignored, and RemoveDirectoryA leaves a folder that is not empty.
        if (r.RemovalKind == RemovalItem::FolderIfEmpty) RemoveDirectoryA(p);
        else RemoveFolderTree(p, false, true, nullptr, nullptr, r.RemovalKind == RemovalItem::FilesAndSubfolders);
    }
}

// Paths are expanded now, so the log holds concrete paths. The list is appended last item first.
void TInstallEngine::RecordUninstallRemovals() {
    const auto& list = Installer().Data.UninstallRemovals;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        // FilesOnly removes files, FilesAndSubfolders removes files recursively, and any other
        // kind removes the folder itself.
        int32_t extra = it->RemovalKind == RemovalItem::FilesOnly            ? UninstallOnly | RemoveFilesBit
                        : it->RemovalKind == RemovalItem::FilesAndSubfolders ? UninstallOnly | RemoveFilesBit | RecurseBit
                                                                              : UninstallOnly | RemoveFolderBit;
        Undo.AppendTexts(RemovePath, {ExpandPath(it->RemovalPath)}, extra);
    }
}

void TInstallEngine::MakeFolders() {
    TInstallerState& s = Installer();
    std::string app;
    FullPathName(s.AppFolder, app);
    // The application folder gets no flags, so a folder created for it is recorded for removal at
    // uninstall.
    MakeFolderChain(app, 0);
    for (const FolderItem& f : s.Data.FolderItems) {
        unsigned flags = 0;
        if (f.FolderFlags & FolderItem::KeepOnUninstall) flags |= FolderNoRecord;
        if (f.FolderFlags & FolderItem::RemoveAfterInstall) flags |= FolderRemoveAfter;
        if (f.FolderFlags & FolderItem::AlwaysRemoveOnUninstall) flags |= FolderRecordExisting;
        MakeFolderChain(ExpandPath(f.FolderPath), flags);
    }
}

// Stops at an empty path, a bare drive such as "C:", or a path that is its own parent.
void TInstallEngine::MakeFolderChain(const std::string& folderIn, unsigned flags) {
    const std::string folder = WithoutTrailingBackslash(folderIn);
    if (folder.empty() || folder.back() == ':' || ParentOf(folder) == folder) return;
    const bool existed = IsExistingFolder(folder);
    if (!existed) {
        // Parents are made first with the same flags, minus FolderRecordExisting. A parent that
        // already exists is therefore left unrecorded, while each created one is recorded. Making
        // "C:\A\B" with C:\A missing records C:\A and then C:\A\B.
        MakeFolderChain(ParentOf(folder), flags & ~FolderRecordExisting);
        std::string full;
        if (!FullPathName(folder, full)) full = folder;
        if (!CreateDirectoryA(full)) throw Exception(Format(CannotMakeFolderText, full.c_str()));
        // FolderNotifyShell is not set by MakeFolders; when a caller passes it, the shell hears of
        // the new folder and of its parent's change.
        if (flags & FolderNotifyShell) {
            SHChangeNotify(SHCNE_MKDIR, full, false);
            SHChangeNotify(SHCNE_UPDATEDIR, ParentOf(full), true);
        }
    } else if (!(flags & FolderRecordExisting)) {
        return;
    }
    // RemoveAfter folders go on the list to be removed after installation. They also fall through
    // to the rollback note below when this run created them.
    if (flags & FolderRemoveAfter) {
        Installer().RemoveAfterFolders.push_back(folder);
    } else if (!(flags & FolderNoRecord)) {
        // A folder that was there before stays on a rollback.
        Undo.AppendTexts(RemovePath, {folder}, RemoveFolderBit | ((flags & FolderNotifyShell) ? NotifyShellPath : 0))
            .Existed = existed;
        return;
    }
    // Kept from the uninstaller, but a rollback removes what this run made.
    if (!existed) Undo.AppendRollback(RemoveCreatedFolder, {folder});
}

void TInstallEngine::ChooseUninstallerNames() {
    const std::string app = WithTrailingBackslash(Installer().AppFolder);
    for (int n = 0;; ++n) {
        if (n >= 1000) throw Exception(TooManyFilesText);
        std::string base = app + Format("unins%.3d", n);
        if (!FindFiles(base + ".*").empty()) continue;
        UninstallerExePath = base + ".exe";
        UndoLogPath = base + ".dat";
        break;
    }
    TWinFile log;
    // CreateNew fails on an existing file, so the .dat name is taken before anything else can
    // claim it. logCreated_ lets Fail delete it.
    if (!log.Open(UndoLogPath, TWinFile::Mode::CreateNew)) throw EInOutError(static_cast<int>(GetLastError()));
    log.Close();
    logCreated_ = true;
}

void TInstallEngine::WriteUninstallEntry() {
    // Nothing is written without the Windows 4.x shell.
    if (!ExplorerShell()) return;
    const TInstallerState& s = Installer();
    const HKEY root = s.AdminRights ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    NoteRegKeyCreation(root, UninstallKey);
    HKEY uninstall = 0;
    if (RegCreateKeyExA(root, UninstallKey, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_CREATE_SUB_KEY, &uninstall,
                        nullptr) != ERROR_SUCCESS)
        return;
    const bool replace = s.Data.Header.HeaderFlags2 & CatalogHeader::ReplaceUninstallKeys;
    std::string name;
    // Stops at the first free number. If _qk1 and _qk2 exist, the loop ends at 3. Without the
    // replace flag, _qk3 is written; with it, both are saved for rollback, deleted, and _qk1 is
    // written. Entries after a gap are not touched.
    for (int n = 1;; ++n) {
        name = Format("%s_qk%d", s.Data.Header.VersionedTitle.c_str(), n);
        HKEY existing = 0;
        if (RegOpenKeyExA(uninstall, name.c_str(), 0, KEY_QUERY_VALUE, &existing) != ERROR_SUCCESS) break;
        RegCloseKey(existing);
        if (replace) {
            // An entry replaced by this run comes back on a rollback.
            const std::string path = std::string(UninstallKey) + "\\" + name;
            Undo.AppendRollback(RestoreRegTree, {path}, static_cast<int32_t>(root), true, CaptureRegTree(root, path));
            DeleteRegKeyTree(root, path);
        }
    }
    if (replace) name = Format("%s_qk%d", s.Data.Header.VersionedTitle.c_str(), 1);
    const std::string keyPath = std::string(UninstallKey) + "\\" + name;
    NoteRegKeyCreation(root, keyPath);
    HKEY key = 0;
    if (RegCreateKeyExA(uninstall, name.c_str(), KEY_SET_VALUE, &key, nullptr) != ERROR_SUCCESS) {
        RegCloseKey(uninstall);
        throw Exception(Format("Chyba při vytváření registrů:\r\n%s\\%s", RootName(root).c_str(), keyPath.c_str()));
    }
    const std::string uninstallString = QuoteIfSpaced(UninstallerExePath);
    for (const auto& [valueName, value] : {std::pair<std::string, std::string>{"DisplayName", s.Data.Header.VersionedTitle},
                                           {"UninstallString", uninstallString}}) {
        NoteRegValueChange(root, keyPath, valueName);
        // The size counts the terminating null.
        if (RegSetValueExA(key, valueName.c_str(), REG_SZ, reinterpret_cast<const uint8_t*>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1)) != ERROR_SUCCESS) {
            RegCloseKey(key);
            RegCloseKey(uninstall);
            throw Exception(Format("Chyba při zápisu do registrů:\r\n%s\\%s", RootName(root).c_str(), keyPath.c_str()));
        }
    }
    RegCloseKey(key);
    RegCloseKey(uninstall);
    // Recorded only after both values are written, so the uninstaller removes the whole entry.
    Undo.AppendTexts(RemoveRegKeyTree, {keyPath}, static_cast<int32_t>(root));
    entryWritten_ = true;
}

void TInstallEngine::WriteIniValues() {
    for (const IniValueItem& item : Installer().Data.IniValueItems) {
        // An empty file name stays empty and means WIN.INI.
        const std::string file = item.IniFile.empty() ? std::string() : ExpandIniFile(item.IniFile);
        const std::string section = ExpandPathVars(item.IniSection);
        const std::string key = ExpandPathVars(item.IniKey);
        const std::string value = ExpandPathVars(item.IniValue);
        bool ignored = false;
        // A value is written only when there is a key, the WritesValue flag is set, and
        // OnlyIfKeyMissing does not apply to a key that already exists.
        if (!key.empty() && (item.IniFlags & IniValueItem::WritesValue) &&
            (!(item.IniFlags & IniValueItem::OnlyIfKeyMissing) || !HasIniKey(section, key, file))) {
            // Taken before the first write, so a rollback restores the whole INI file.
            SaveFileForRollback(ProfilePath(file));
            while (!WriteIniValue(section, key, value, file)) {
                if (AskRetrySkipOrStop(Format("Chyba při vytváření INI záznamu v souboru %s.", file.c_str()),
                                       RetryHintContinue)) {
                    ignored = true;
                    break;
                }
            }
        }
        // An item skipped with Ignore changed nothing and is not recorded for removal.
        if (!ignored) {
            if (item.IniFlags & IniValueItem::DeleteSectionOnUninstall) Undo.AppendTexts(RemoveIniSection, {file, section}, 0);
            if (item.IniFlags & IniValueItem::DeleteSectionIfEmptyOnUninstall)
                Undo.AppendTexts(RemoveIniSection, {file, section}, OnlyIfEmpty);
            if ((item.IniFlags & IniValueItem::DeleteEntryOnUninstall) && !key.empty())
                Undo.AppendTexts(RemoveIniKey, {file, section, key}, 0);
        }
        PollUserEvents();
    }
    // One step for the whole group, matching the 1000 added to the maximum.
    AdvanceGauge(1000);
}

void TInstallEngine::WriteRegistryValues() {
    for (const RegistryItem& item : Installer().Data.RegistryItems) {
        const HKEY root = static_cast<HKEY>(item.RootHive);
        const std::string keyPath = ExpandPathVars(item.KeyPath);
        const std::string name = ExpandPathVars(item.RegEntryName);
        bool ignored = false;
        for (;;) {
            // Each retry repeats the whole attempt, including the key-creation notes.
            try {
                NoteRegKeyCreation(root, keyPath);
                HKEY key = 0;
                if (RegCreateKeyExA(root, keyPath.c_str(), KEY_ENUMERATE_SUB_KEYS | KEY_SET_VALUE | KEY_QUERY_VALUE,
                                    &key, nullptr) != ERROR_SUCCESS)
                    throw Exception(
                        Format("Chyba při vytváření registrů:\r\n%s\\%s", RootName(root).c_str(), keyPath.c_str()));
                LONG rc = ERROR_SUCCESS;
                // KeyOnly items and values that already exist under OnlyIfValueMissing only make
                // sure the key exists.
                if (item.DataKind != RegistryItem::KeyOnly &&
                    !((item.RegFlags & RegistryItem::OnlyIfValueMissing) && HasRegValue(key, name))) {
                    NoteRegValueChange(root, keyPath, name);
                    std::string data;
                    DWORD type = REG_SZ;
                    switch (item.DataKind) {
                    case RegistryItem::KindString:
                    case RegistryItem::KindExpandString:
                        data = ExpandPathVars(item.RegEntryData);
                        // The added null is counted in the size written.
                        data += '\0';
                        type = item.DataKind == RegistryItem::KindString ? REG_SZ : REG_EXPAND_SZ;
                        break;
                    case RegistryItem::KindDword:
                        // At most the first four bytes of the stored data, taken as they are.
                        data = item.RegEntryData.substr(0, 4);
                        type = REG_DWORD;
                        break;
                    default:
                        data = item.RegEntryData;
                        type = REG_BINARY;
                        break;
                    }
                    rc = RegSetValueExA(key, name.c_str(), type, reinterpret_cast<const uint8_t*>(data.data()),
                                        static_cast<DWORD>(data.size()));
                }
                // The key is closed before a write error is thrown, so a retry opens it again.
                RegCloseKey(key);
                if (rc != ERROR_SUCCESS)
                    throw Exception(
                        Format("Chyba při zápisu do registrů:\r\n%s\\%s", RootName(root).c_str(), keyPath.c_str()));
                break;
            } catch (const EAbort&) {
                throw;
            } catch (const Exception& e) {
                if (AskRetrySkipOrStop(std::string(e.what()) + ".", RetryHintContinue)) {
                    ignored = true;
                    break;
                }
            }
        }
        // An ignored item changed nothing it knows of, so no uninstall entries are recorded for
        // it.
        if (!ignored) {
            const int32_t extra = static_cast<int32_t>(root);
            if (item.RegFlags & RegistryItem::DeleteKeyOnUninstall) Undo.AppendTexts(RemoveRegKeyTree, {keyPath}, extra);
            if (item.RegFlags & RegistryItem::DeleteKeyIfEmptyOnUninstall)
                Undo.AppendTexts(RemoveRegKeyIfEmpty, {keyPath}, extra);
            if (item.RegFlags & RegistryItem::DeleteValueOnUninstall) Undo.AppendTexts(RemoveRegValue, {keyPath, name}, extra);
            if (item.RegFlags & RegistryItem::ClearValueOnUninstall) Undo.AppendTexts(ClearRegValue, {keyPath, name}, extra);
        }
    }
    AdvanceGauge(1000);
}

void TInstallEngine::WriteUninstallLog() {
    const TInstallerState& s = Installer();
    const auto& launches = s.Data.UninstallLaunches;
    // Appended last item first, with paths expanded now. An empty start folder stays empty, and
    // DontWait items carry DontWaitBit.
    for (auto it = launches.rbegin(); it != launches.rend(); ++it)
        Undo.AppendTexts(LaunchOnUninstall,
                         {ExpandPath(it->ProgramFile), ExpandPathVars(it->Arguments),
                          it->StartFolder.empty() ? std::string() : ExpandPath(it->StartFolder)},
                         (it->LaunchFlags & LaunchItem::DontWait) ? DontWaitBit : 0);
    // TargetDir is set only when the setup data asks for it.
    if (s.Data.Header.HeaderFlags & CatalogHeader::CreateTargetDir) Undo.TargetDir = s.AppFolder;
    // The last step, so the log holds every entry the earlier steps appended. It is written into
    // the file ChooseUninstallerNames created.
    Undo.WriteLogFile(UndoLogPath);
}

}  // namespace zuv::setup

// File placement: every file of the setup data is inflated from the part files into a
// temporary file beside its target, checked (size and Adler-32), and put in place — or its
// replacement is left for the next restart when the target is in use.
#include <algorithm>

#include "setup/helpers/syshelpers.h"
#include "setup/install/engine.h"
#include "setup/install/installer.h"
#include "setup/winsys/files.h"
#include "setup/winsys/machine.h"
#include "setup/winsys/profile.h"
#include "setup/winsys/winpaths.h"

#include "platform/base/prompts.h"

namespace zuv::setup {

using namespace zuv::winsys;

namespace {

const char* const FileRetryHint =
    "Klikněte Znovu pro opakování, Ignoruj pro vynechání tohoto souboru (nedoporučuje se), nebo Storno k ukončení "
    "instalace.";
const char* const NewerQuestion =
    "Původní soubor je novější než ten, který Setup bude instalovat. Doporučuje se zachovat původní soubor.\r\n\r\n"
    "Chcete zachovat původní soubor?";

// Expected is the item's unpacked size, and Written counts what the inflater has written so far.
struct TTargetWrite {
    TWinFile* File = nullptr;
    int64_t Expected = 0;
    int64_t Written = 0;
};

// One file's transfer: the packed bytes across the part files into the temporary file.
struct TPlacementTransfer {
    // Passed as the opaque context to both SpanRead and TargetFileWrite, so one inflate call reads
    // across part files and writes the temporary file.
    TSpanState Span;
    TTargetWrite Target;
};

int32_t SpanRead(uint8_t* buffer, int32_t wanted, void* context) {
    return PartFileRead(buffer, wanted, &static_cast<TPlacementTransfer*>(context)->Span);
}

int32_t TargetFileWrite(const uint8_t* buffer, int32_t count, void* context) {
    auto* t = &static_cast<TPlacementTransfer*>(context)->Target;
    // Output beyond the expected size counts as damaged source, and it is refused before writing,
    // so the temporary file never grows past PlainSize.
    if (t->Written + count > t->Expected) RaiseSourceDamaged();
    t->File->Write(buffer, static_cast<size_t>(count));
    t->Written += count;
    return count;
}

// Only backslashes separate here: a path without one has an empty folder, and its name is the
// whole path.
std::string FolderOfFile(const std::string& path) {
    size_t cut = path.find_last_of('\\');
    return cut == std::string::npos ? std::string() : StripBackslashKeepRoot(path.substr(0, cut + 1));
}

std::string NameOfFile(const std::string& path) {
    size_t cut = path.find_last_of('\\');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The existing file is newer than the record's (version or, with equal versions, time stamp):
// keep it silently, or ask. Answers true when the file is to be skipped.
bool KeepNewer(const FileItem& item, const std::string& target) {
    // KeepNewerSilently skips with no question; otherwise a Yes answer keeps the existing file.
    if (item.OverwriteRule == FileItem::KeepNewerSilently) return true;
    return ModalMessageBox(target + "\r\n\r\n" + NewerQuestion, "", BoxError, MB_YESNO) == IDYES;
}

bool CallDllRegister(const std::string& file, std::string& reason) {
    // No library code is loaded on this platform: the registration is journalled.
    if (!IsExistingPath(file) || IsExistingFolder(file)) {
        reason = Format("%s selhala; code %d", "LoadLibrary", static_cast<int>(ERROR_MOD_NOT_FOUND));
        return false;
    }
    zuv::PlatformEvent("REGISTER", {file});
    return true;
}

}  // namespace

void TInstallEngine::PlaceFiles() {
    TInstallerState& s = Installer();
    // Files are placed in setup-data order. FileSpanItems is indexed in parallel, so it needs an
    // entry for each file item.
    for (size_t i = 0; i < s.Data.FileItems.size(); ++i) PlaceFile(i);
}

void TInstallEngine::PlaceFile(size_t index) {
    TInstallerState& s = Installer();
    const FileItem& item = s.Data.FileItems[index];
    const FileSpanItem& span = s.Data.FileSpanItems[index];
    // In loader mode all packed data lies in LoaderFile after PayloadOffset; otherwise it lies in
    // part files, and AskForDisk may be called for them.
    const bool loader = !s.LoaderFile.empty();
    TPartFiles parts;
    parts.SourceFolder = s.SourceFolder;
    // Each file starts its search in the folder where the previous file's last disk was found.
    parts.LastDiskFolder = lastDiskFolder_.empty() ? s.SourceFolder : lastDiskFolder_;
    parts.AskForDisk = AskForDisk;

    // Each pass is one attempt with fresh locals. Retry from the error dialog starts a new pass,
    // and the target is expanded again each time.
    for (;;) {
        std::string temp, backup, context, errorText, fontValue;
        bool replacedAtRestart = false, dataRead = false;
        int32_t extra = 0;
        const std::string target =
            (item.FileFlags & FileItem::IsUninstaller) ? UninstallerExePath : ExpandPath(item.TargetName);
        const bool existed = IsExistingPath(target);
        view_->SetFilename(target);
        try {
            bool skip = false;
            if (existed) {
                if (item.OverwriteRule == FileItem::OnlyIfMissing) skip = true;
                VS_FIXEDFILEINFO info;
                context = "Došlo k chybě při pokusu přečíst již existující soubor.";
                if (!skip && item.OverwriteRule != FileItem::IgnoreVersions && (item.FileFlags2 & FileItem::VersionKnown) &&
                    ReadFileVersion(target, info)) {
                    const uint64_t have = static_cast<uint64_t>(info.dwFileVersionMS) << 32 | info.dwFileVersionLS;
                    const uint64_t ours = static_cast<uint64_t>(item.VersionHigh) << 32 | item.VersionLow;
                    if (have > ours) {
                        skip = KeepNewer(item, target);
                    } else if (have == ours) {
                        FILETIME written = 0;
                        if (!(item.FileFlags2 & FileItem::CompareStamps)) skip = true;
                        else if (ReadFileWriteTime(target, written)) {
                            const FILETIME local = FileTimeToLocal(written);
                            if (local == item.StampTime) skip = true;
                            else if (local > item.StampTime) skip = KeepNewer(item, target);
                        }
                    }
                }
                // Any answer but Yes skips the file.
                if (!skip && (item.FileFlags & FileItem::AskBeforeOverwrite))
                    skip = ModalMessageBox(target + "\r\n\r\nSoubor již existuje.\r\n\r\nChcete aby jej Setup přepsal?", "",
                                           BoxConfirm, MB_YESNO) != IDYES;
                // The -1 check keeps a failed attribute query from counting as read-only. Ignore
                // skips the file, while Retry clears the attribute and checks again.
                while (!skip && (QueryPathAttributes(target) & FILE_ATTRIBUTE_READONLY) &&
                       QueryPathAttributes(target) != -1) {
                    if (AskRetrySkipOrStop(target,
                                           "Existující soubor je označen jako read-only.\r\n\r\nKlikněte Znovu pro "
                                           "odstranění atributu read-only a novému opakování, Ignoruj pro vynechání "
                                           "tohoto souboru, nebo Storno k ukončení instalace.")) {
                        skip = true;
                        break;
                    }
                    context = "Došlo k chybě při pokusu změnit atributy existujícího souboru.";
                    const DWORD a = GetFileAttributesA(target);
                    if (!SetFileAttributesA(target, a & ~FILE_ATTRIBUTE_READONLY)) throw Exception(SysErrorMessage(GetLastError()));
                }
            }
            if (!skip) {
                context = "Došlo k chybě při pokusu vytvořit soubor v cílovém adresáři.";
                const std::string folder = FolderOfFile(target);
                // The folder is created without an undo record. The temporary file goes into the
                // target's own folder, so the later rename stays on one volume.
                MakeFolderChain(folder, FolderNoRecord);
                temp = MakeFreshTempName(folder, ".tmp");
                TWinFile out;
                if (!out.Open(temp, TWinFile::Mode::OpenWrite)) throw Exception(SysErrorMessage(GetLastError()));

                context = "Došlo k chybě při pokusu přečíst zdrojový soubor.";
                TWinFile source;
                const std::string sourcePath = loader ? s.LoaderFile : LocatePartFile(parts, span.StartDisk);
                if (!source.Open(sourcePath, TWinFile::Mode::ReadDenyWrite)) throw EInOutError(static_cast<int>(GetLastError()));
                if (!loader) VerifyPartFileHeader(source);
                // The data offset is counted from the payload start in loader mode, and from the
                // part file's start otherwise. The 4-byte mark must follow at that point.
                source.Seek(static_cast<uint64_t>(span.DataOffset) + (loader ? static_cast<uint64_t>(s.PayloadOffset) : 0));
                char mark[4];
                if (source.Read(mark, 4) != 4 || std::string(mark, 4) != DataMark) RaiseSourceDamaged();

                context = "Došlo k chybě při pokusu kopírovat soubor.";
                // On failure the gauge returns to this position, so a retry does not count the
                // same bytes twice. dataRead then drops back to false.
                const int64_t gaugeAt = gaugePosition_;
                dataRead = true;
                try {
                    TPlacementTransfer transfer;
                    transfer.Span.Parts = &parts;
                    transfer.Span.File = &source;
                    transfer.Span.Disk = span.StartDisk;
                    transfer.Span.EndDisk = loader ? span.StartDisk : span.EndDisk;
                    transfer.Span.BytesLeft = item.PackedSize;
                    // Progress arrives per read chunk; polling here lets a confirmed cancel stop
                    // the copy in the middle of a file.
                    transfer.Span.OnProgress = [this](int32_t n) {
                        AdvanceGauge(n);
                        PollUserEvents();
                    };
                    transfer.Target = {&out, item.PlainSize, 0};
                    uint32_t sum = 0;
                    bool ok;
                    try {
                        // A zlib data error is reported like any other corruption, as damaged
                        // source.
                        ok = InflateDriver(SpanRead, TargetFileWrite, &transfer, sum);
                    } catch (const EZlibDataError&) {
                        RaiseSourceDamaged();
                    }
                    // The inflater must finish, the unpacked size must match exactly, and the
                    // Adler-32 sum must match.
                    if (!ok || transfer.Target.Written != item.PlainSize || sum != item.PlainSum) RaiseSourceDamaged();
                    // StampTime is stored as local time, so it is converted back before it is set
                    // as the creation and write time.
                    out.SetTimes(LocalToFileTime(item.StampTime), LocalToFileTime(item.StampTime));
                } catch (...) {
                    gaugePosition_ = gaugeAt;
                    view_->SetGauge(gaugePosition_, gaugeMaximum_);
                    dataRead = false;
                    throw;
                }
                // The disk folder is remembered only after a successful copy.
                lastDiskFolder_ = parts.LastDiskFolder;
                source.Close();
                out.Close();

                // The new file is renamed over the old one, so a failure never leaves neither;
                // the old one is kept beside it until the installation has finished.
                if (existed) {
                    context = "Došlo k chybě při pokusu smazat existující soubor.";
                    // The old file is copied, not moved, so the target stays whole if a later step
                    // fails. Its attributes go onto the copy, so a restore brings them back.
                    backup = MakeFreshTempName(folder, ".tmp");
                    if (!CopyFileA(target, backup, false)) throw Exception(SysErrorMessage(GetLastError()));
                    const DWORD oldAttributes = GetFileAttributesA(target);
                    if (oldAttributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(backup, oldAttributes);
                }
                // The NORMAL bit is cleared before ExtraAttributes are added.
                SetFileAttributesA(temp, (GetFileAttributesA(temp) & ~FILE_ATTRIBUTE_NORMAL) | item.ExtraAttributes);
                context = "Došlo k chybě při pokusu přejmenovat soubor v cílovém adresáři.";
                // A new file uses a plain move, which does not overwrite.
                const bool moved = existed ? MoveFileExA(temp, target, MOVEFILE_REPLACE_EXISTING) : MoveFileA(temp, target);
                if (!moved) {
                    const DWORD err = GetLastError();
                    // Deferred replacement applies only to an existing target that is in use. On
                    // non-NT platforms WININIT.INI is saved for rollback before RestartReplace.
                    // The temporary file is kept as the pending replacement, and the backup is
                    // dropped because the target has not changed.
                    if (existed && (item.FileFlags & FileItem::ReplaceAtReboot) &&
                        (err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION)) {
                        context = "RestartReplace selhal.";
                        if (!IsNtPlatform()) SaveFileForRollback(WithTrailingBackslash(s.WinFolder) + "WININIT.INI");
                        RestartReplace(temp, target);
                        s.RebootNeeded = true;
                        replacedAtRestart = true;
                        DeleteFileA(backup);
                        backup.clear();
                    } else {
                        // A replacing move that gave up the old file without placing the new
                        // one puts the old one back, so the target is never left missing.
                        if (!backup.empty() && !IsExistingPath(target) && MoveFileA(backup, target)) backup.clear();
                        throw Exception(SysErrorMessage(err));
                    }
                }
                // A replaced file is restored from its backup on rollback, and backups_ keeps that
                // backup until the end; a new file is removed on rollback. The uninstaller gets
                // neither entry.
                if (!replacedAtRestart) {
                    temp.clear();
                    if (item.FileFlags & FileItem::RemoveAfterInstall) s.RemoveAfterFiles.push_back(target);
                    if (!backup.empty()) {
                        Undo.AppendRollback(RestoreReplacedFile, {backup, target});
                        backups_.push_back(backup);
                        backup.clear();
                    } else if (!(item.FileFlags & FileItem::IsUninstaller)) {
                        // Kept from the uninstaller (or counted), but a rollback removes what this run made.
                        Undo.AppendRollback(RemoveCreatedFile, {target});
                    }
                }
                if (!item.FontTitle.empty()) {
                    AddFontToSystem(target, item.FontTitle, fontValue, !replacedAtRestart);
                    extra |= FontFile;
                }
                context.clear();
                // The uninstall log gets no entry here for kept or shared files; a shared file
                // gets its entry below. When the file is replaced at restart, the pending
                // temporary file is recorded alongside the target.
                if (item.FileFlags & FileItem::IsUninstaller) {
                    uninstallerWritten_ = true;
                } else if (!(item.FileFlags & (FileItem::KeepOnUninstall | FileItem::SharedCounted))) {
                    if (existed) extra |= WasPresent;
                    if (item.FileFlags & FileItem::SelfRegister) extra |= SelfRegistered;
                    Undo.AppendTexts(RemoveFile, {target, replacedAtRestart ? temp : std::string(), item.FontTitle, fontValue},
                                     extra);
                }
            }
            context.clear();
            // Registration waits when the file is replaced at restart, since the new file is not
            // in place yet.
            if ((item.FileFlags & FileItem::SelfRegister) && !replacedAtRestart) {
                for (;;) {
                    std::string reason;
                    if (CallDllRegister(target, reason)) break;
                    if (AskRetrySkipOrStop(Format("%s\r\nNelze zaregistrovat DLL/OCX. (%s)", target.c_str(), reason.c_str()),
                                           "Klikněte Znovu pro opakování, Ignoruj k pokračování (nedoporučuje se), nebo "
                                           "Storno k ukončení instalace."))
                        break;
                }
            }
            // Only under the Explorer shell. The key and value are noted for rollback before
            // AddSharedFileUse changes the count.
            if ((item.FileFlags & FileItem::SharedCounted) && ExplorerShell()) {
                NoteRegKeyCreation(HKEY_LOCAL_MACHINE, SharedDllsKey);
                NoteRegValueChange(HKEY_LOCAL_MACHINE, SharedDllsKey, target);
                AddSharedFileUse(target, existed);
                extra |= SharedCountedBit;
                if (item.FileFlags & FileItem::SelfRegister) extra |= SelfRegistered;
                Undo.AppendTexts(RemoveFile, {target, replacedAtRestart ? temp : std::string(), item.FontTitle, fontValue},
                                 extra);
            }
        } catch (const EAbort&) {
            if (!temp.empty() && !replacedAtRestart) DeleteFileA(temp);
            if (!backup.empty()) DeleteFileA(backup);
            throw;
        } catch (const std::exception& e) {
            errorText = e.what();
        }
        // The backup is deleted only when it was not handed to the undo log; in that case it was
        // already cleared.
        if (!temp.empty() && !replacedAtRestart) DeleteFileA(temp);
        if (!backup.empty()) DeleteFileA(backup);
        if (!errorText.empty()) {
            const std::string message = target + "\r\n\r\n" + (context.empty() ? "" : context + "\r\n\r\n") + errorText;
            // Retry starts a new pass of the loop; Ignore falls through and counts the file as
            // done.
            if (!AskRetrySkipOrStop(message, FileRetryHint)) continue;
        }
        // A skipped or ignored file still advances the gauge by its packed size, so the gauge
        // still reaches its maximum.
        if (!dataRead) AdvanceGauge(item.PackedSize);
        PollUserEvents();
        return;
    }
}

void TInstallEngine::AddFontToSystem(const std::string& file, const std::string& title, std::string& value, bool addNow) {
    const std::string folder = FolderOfFile(file);
    // A font inside the fonts folder is recorded by bare name, so "C:\WINDOWS\FONTS\a.ttf" becomes
    // "a.ttf"; any other font keeps its full path.
    value = WithTrailingBackslash(folder) == WithTrailingBackslash(Installer().FontsFallback) ? NameOfFile(file) : file;
    // On NT the entry goes into the Fonts section of the profile file, which is saved for rollback
    // first. Elsewhere it goes into the Fonts registry key, and nothing is written if the key
    // cannot be opened.
    if (IsNtPlatform()) {
        SaveFileForRollback(ProfilePath(""));
        WriteProfileStringA("Fonts", title.c_str(), value.c_str());
    } else {
        const char* fontsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";
        HKEY key = 0;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, fontsKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            NoteRegValueChange(HKEY_LOCAL_MACHINE, fontsKey, title);
            RegSetValueExA(key, title.c_str(), REG_SZ, reinterpret_cast<const uint8_t*>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1));
            RegCloseKey(key);
        }
    }
    // addNow is false for a file replaced at restart, which is not in place yet to load.
    if (!addNow) return;
    // The count is taken before adding, so a rollback removes only what this run added.
    const int addedBefore = FontResourceCount(value);
    // Ignore returns without a rollback entry and without the font-change broadcast.
    while (AddFontResourceA(value) == 0) {
        if (AskRetrySkipOrStop(Format("%s selhala; code %d", "AddFontResource", static_cast<int>(GetLastError())),
                               RetryHintContinue))
            return;
    }
    Undo.AppendRollback(RemoveAddedFont, {value}, addedBefore);
    BroadcastFontChange();
}

}  // namespace zuv::setup

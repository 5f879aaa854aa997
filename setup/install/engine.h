#pragma once
// The install engine: carries out what the setup data lists, in a fixed order — removals, the
// folders, the uninstaller's names and entry, the files, the shortcuts, the INI and registry
// values and the uninstall log — recording every change in the undo log. A failure (or a
// confirmed cancel) rolls every recorded change back.
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "setup/data/catalog.h"
#include "setup/install/undo.h"

namespace zuv::setup {

// What the install window shows; the engine drives it. The default shows nothing.
class TInstallView {
public:
    virtual ~TInstallView() = default;
    // The window opens when the installation starts and closes when it ends.
    virtual void Begin() {}
    virtual void End() {}
    virtual void SetStatus(const std::string&) {}
    virtual void SetFilename(const std::string&) {}
    virtual void SetGauge(int64_t /*position*/, int64_t /*maximum*/) {}
    // Lets the user interface process its pending events (a cancel may be requested there).
    virtual void ProcessEvents() {}
};

// MakeFolderChain flags.
constexpr unsigned FolderNoRecord = 1 << 0;
constexpr unsigned FolderRecordExisting = 1 << 1;
constexpr unsigned FolderRemoveAfter = 1 << 2;
constexpr unsigned FolderNotifyShell = 1 << 3;

extern const char* const RetryHintContinue;  // "Klikněte Znovu pro opakování, Ignoruj pro pokračování, …"

// Retry/Ignore/Abort for a failing item: false Retry, true Ignore; Abort aborts silently.
bool AskRetrySkipOrStop(const std::string& message, const std::string& hint);

class TInstallEngine {
public:
    explicit TInstallEngine(TInstallView* view = nullptr);

    // Runs the installation; true when it finished. On failure it has shown why (unless it was
    // the silent abort) and rolled back.
    bool RunInstallation();
    // The user confirmed quitting: the running step stops at the next poll.
    void RequestCancel() { cancelRequested_ = true; }
    bool Finished() const { return finished_; }
    void PollUserEvents();

    // The disk prompt (the wizard's dialogs install it); none: a missing disk cancels.
    std::function<bool(int disk, const std::string& fileName, std::string& folder)> AskForDisk;

    TUndoChanges Undo;
    std::string UninstallerExePath, UndoLogPath;

    // Steps (public for the tests of each).
    void MakeFolderChain(const std::string& folder, unsigned flags);
    void ChooseUninstallerNames();
    void WriteUninstallEntry();
    void PlaceFiles();
    void MakeShortcuts();
    void WriteIniValues();
    void WriteRegistryValues();
    void AdvanceGauge(int64_t amount);
    int64_t GaugePosition() const { return gaugePosition_; }
    int64_t GaugeMaximum() const { return gaugeMaximum_; }

    // Rollback notes: what is about to change, so that a rollback puts it back.
    void SaveFileForRollback(const std::string& path);
    void NoteRegKeyCreation(winsys::HKEY root, const std::string& keyPath);
    void NoteRegValueChange(winsys::HKEY root, const std::string& keyPath, const std::string& name);

private:
    void CheckSetupPaths();
    void PreInstallRemovals();
    void RecordUninstallRemovals();
    void MakeFolders();
    void WriteUninstallLog();
    void Fail(const std::exception* error);
    void PlaceFile(size_t index);
    void AddFontToSystem(const std::string& file, const std::string& title, std::string& value, bool addNow);
    void MakeShortcut(const std::string& nameWithFolder, const std::string& target, const std::string& arguments,
                      bool keep, bool minimized, int iconNumber, const std::string& iconFile,
                      const std::string& startFolder);
    void MakeProgmanItem(const std::string& name, const std::string& target, const std::string& arguments, bool keep,
                         bool minimized, int iconNumber, const std::string& iconFile, const std::string& startFolder);

    TInstallView defaultView_;
    TInstallView* view_;
    bool cancelRequested_ = false;
    bool finished_ = false;
    bool uninstallerWritten_ = false, logCreated_ = false, entryWritten_ = false;
    int64_t gaugePosition_ = 0, gaugeMaximum_ = 0;
    std::set<std::string> savedFiles_;
    std::vector<std::string> backups_;  // old files kept until the installation is finished
    std::string lastDiskFolder_;
    // Program Manager's conversation of the shortcut step.
    struct TProgman;
    TProgman* progman_ = nullptr;
};

}  // namespace zuv::setup

#pragma once
// The undo log: every change of an installation, recorded as typed records in memory. A failed
// installation replays them backwards to take its changes back (rollback); a finished one
// writes them to the uninstall log, which the uninstaller replays later (uninstall mode).
//
// Beside the records of the uninstall log, a rollback needs what the uninstaller must never
// act on: the values, keys, initialisation files and files that were there before the
// installation changed them. Those are rollback-only records: replayed in rollback mode, never
// written to the log.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "setup/winsys/registry.h"

namespace zuv::setup {

enum TUndoKind : uint8_t {
    LaunchOnUninstall = 0,
    RemovePath = 1,
    RemoveFile = 2,
    RemoveGroupItem = 3,
    RemoveIniKey = 4,
    RemoveIniSection = 5,
    RemoveRegKeyTree = 6,
    ClearRegValue = 7,
    RemoveRegKeyIfEmpty = 8,
    RemoveRegValue = 9,
    // Rollback only.
    RestoreRegValue = 100,   // strings: key path, value name; blob: the old data (none: delete it)
    RemoveCreatedRegKey = 101,  // strings: key path (deleted when it holds nothing)
    RestoreRegTree = 102,    // strings: key path; blob: the tree as it was
    RestoreFileBytes = 103,  // strings: file; blob: its old bytes (none: delete it)
    RestoreReplacedFile = 104,  // strings: backup file, file (the backup is moved back)
    RemoveCreatedFolder = 106,  // strings: folder (removed when empty)
    RemoveCreatedFile = 107,    // strings: file
    RemoveAddedFont = 108,      // strings: font resource; extra: how many times it was added before
};

// Extra bits.
constexpr int32_t DontWaitBit = 1 << 0;
// RemovePath
constexpr int32_t UninstallOnly = 1 << 0;
constexpr int32_t RemoveFolderBit = 1 << 1;
constexpr int32_t RemoveFilesBit = 1 << 2;
constexpr int32_t RecurseBit = 1 << 3;
constexpr int32_t NotifyShellPath = 1 << 4;
// RemoveFile
constexpr int32_t WasPresent = 1 << 0;
constexpr int32_t KeepOnRollback = 1 << 1;
constexpr int32_t FontFile = 1 << 2;
constexpr int32_t SharedCountedBit = 1 << 3;
constexpr int32_t SelfRegistered = 1 << 4;
constexpr int32_t NotifyShellFile = 1 << 5;
// RemoveIniSection
constexpr int32_t OnlyIfEmpty = 1 << 0;

constexpr size_t UndoRecordHeaderSize = 15;
constexpr size_t MaxUndoPayload = 64985;
constexpr size_t UndoFileHeaderSize = 340;

struct UndoRecord {
    int32_t ExtraValue = 0;
    uint8_t RecordKind = 0;
    std::string Payload;  // the strings, each followed by a zero byte
    // Not written to the log. For rollback-only records: the old value existed; for RemovePath:
    // the folder was there before the installation, so a rollback leaves it.
    bool Existed = false;
    uint32_t OldType = 0;
    std::string Blob;

    std::vector<std::string> Strings() const;
    bool RollbackOnly() const { return RecordKind >= 100; }
};

enum TReplayMode { RollbackMode = 0, UninstallMode = 1 };

class TUndoChanges {
public:
    TUndoChanges(std::string productTitle = {}, bool machineWide = false);

    std::string ProductTitle;
    std::string TargetDir;
    bool MachineWide = false;

    // Appends one record. A payload longer than a record can hold is refused (raises): a cut
    // record could never be undone.
    UndoRecord& AppendRecord(uint8_t kind, const std::string& payload, int32_t extra);
    UndoRecord& AppendTexts(uint8_t kind, const std::vector<std::string>& strings, int32_t extra);
    // A rollback-only record (kind 100 and above).
    void AppendRollback(uint8_t kind, const std::vector<std::string>& strings, int32_t extra = 0,
                        bool existed = false, std::string blob = {}, uint32_t oldType = 0);
    void DiscardAll();
    const std::list<UndoRecord>& Records() const { return records_; }

    // Writes the uninstall log (header, then the records of the log in order).
    void WriteLogFile(const std::string& path) const;
    // The bytes of one record as the log holds it.
    static std::string EncodeRecord(const UndoRecord& record);

    // Replays the records from the last to the first; true when every undo action succeeded.
    // A record whose strings do not match its kind stops it before the first action, with a
    // box naming the record. The list is empty afterwards.
    bool Replay(TReplayMode mode);

private:
    std::list<UndoRecord> records_;
};

// Decrements a shared file's use count; true when it reached zero and the value was deleted.
bool DropSharedFileUse(const std::string& file);
bool IniSectionHasNoKeys(const std::string& section, const std::string& file);

// The captured state of a registry key tree (values in order, subkeys), to put back later.
std::string CaptureRegTree(winsys::HKEY root, const std::string& keyPath);
bool RestoreRegTreeFrom(winsys::HKEY root, const std::string& keyPath, const std::string& captured);

}  // namespace zuv::setup

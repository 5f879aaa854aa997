#pragma once
// Moving records from a record file into its archive ("Entry.dat" into "Entry_A.dat",
// "Status.dat" into "Status_A.dat"), keeping ".old" backups of both files.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/datetime.h"

namespace zuv {

enum class TRecordKind { Connection, StateChange };

struct TArchiveRequest {
    TRecordKind Kind = TRecordKind::Connection;
    bool Filtered = false;       // only records in the day range and of the entry
    TDateTime FromDate = 0, ToDate = 0;
    std::string EntryFilter = "*";
    // Told the offset of each record about to be read and the record backup's size
    // (filtered runs only).
    std::function<void(int64_t position, int64_t size)> Progress;
};

// Runs one archiving. The record file is copied to its ".old" backup and an existing archive
// to its own; then the moved records are appended to the archive and the rest written back
// to the record file (deleted after a full run). Both files are replaced only when every
// record was read: a run that fails leaves them exactly as they were, with no record in both.
// Messages (warning boxes "Upozornění"): no record file, a failed backup, and an error while
// copying ("Při archivaci se vyskytla chyba: <error>\rVracím data"). True when it archived.
// A record file or archive that may not be written (CheckWritable) throws EFCreateError or
// EFOpenError before anything changes; the caller shows it as an application error.
bool ArchiveRecords(const TArchiveRequest& request);

}  // namespace zuv

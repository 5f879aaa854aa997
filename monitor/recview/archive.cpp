#include "monitor/recview/archive.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "monitor/records/records.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"

namespace zuv {

namespace {

void Warn(const std::string& text) { MessageBox(text, "Upozornění", MsgIcon::Warning, MsgButtons::OK); }

double Day(TDateTime value) { return std::trunc(value); }

// Reads the records of `in`, handing each to the writer `moved` or `kept` as `archived` says.
template <class Record, class Archived>
void Split(TValueReader& in, TValueWriter& moved, TValueWriter* kept, const TArchiveRequest& request,
           Archived archived) {
    Record record;
    while (in.Position() < in.Size()) {
        if (request.Filtered && request.Progress) request.Progress(in.Position(), in.Size());
        ReadRecord(in, record);
        if (!kept || archived(record))
            WriteRecord(moved, record);
        else
            WriteRecord(*kept, record);
    }
}

}  // namespace

bool ArchiveRecords(const TArchiveRequest& request) {
    const bool connections = request.Kind == TRecordKind::Connection;
    const std::string recordFile = ProgramFile(connections ? kEntryFile : kStatusFile);
    const std::string archiveFile = ProgramFile(connections ? kEntryArchiveFile : kStatusArchiveFile);
    const std::string recordBackup = ProgramFile(connections ? "Entry.old" : "Status.old");
    const std::string archiveBackup = ProgramFile(connections ? "Entry_A.old" : "Status_A.old");

    if (!FileExists(recordFile)) {
        Warn("Nelze vytvořit archiv, protože neexistují záznamy");
        return false;
    }
    // Only a backup made by this run may ever be copied back over the archive.
    const bool hadArchive = FileExists(archiveFile);
    // The record file is created anew and the archive written in place: when either may not
    // be written, the run stops with the open error before any file (backups included) changes.
    CheckWritable(recordFile, true);
    if (hadArchive) CheckWritable(archiveFile, false);
    try {
        CopyFileReplacing(recordFile, recordBackup);
        if (hadArchive) CopyFileReplacing(archiveFile, archiveBackup);
    } catch (const std::exception&) {
        Warn("Problémy při archivaci dat");
        return false;
    }

    // Every file is opened before anything changes. The archive grows in a copy beside it and
    // the records that stay are written beside the record file; both take their places only
    // when every record was read.
    const std::string archiveWork = archiveFile + ".new";
    struct RemoveWork {
        const std::string& path;
        ~RemoveWork() { std::remove(path.c_str()); }
    } removeWork{archiveWork};
    const double from = Day(request.FromDate), to = Day(request.ToDate);
    const bool allEntries = request.EntryFilter == "*";
    try {
        TValueReader in(recordBackup);
        std::remove(archiveWork.c_str());
        if (hadArchive) CopyFileReplacing(archiveFile, archiveWork);
        TValueWriter archive(archiveWork, TValueWriter::Mode::Append);
        TValueWriter kept(recordFile, TValueWriter::Mode::Rewrite);
        try {
            if (connections) {
                Split<ConnectionRecord>(in, archive, request.Filtered ? &kept : nullptr, request,
                                        [&](const ConnectionRecord& r) {
                                            const bool inRange = from == 0 || to == 0 ||
                                                                 (from <= Day(r.StartTime) && Day(r.EndTime) <= to);
                                            return inRange && (allEntries || r.EntryName == request.EntryFilter);
                                        });
            } else {
                Split<StateChangeRecord>(in, archive, request.Filtered ? &kept : nullptr, request,
                                         [&](const StateChangeRecord& r) {
                                             const double day = Day(r.ChangeTime);
                                             return from <= day && day <= to &&
                                                    (allEntries || r.EntryName == request.EntryFilter);
                                         });
            }
            archive.Commit();
        } catch (const std::exception& e) {
            // Nothing was replaced: the files are as they were.
            Warn(std::string("Při archivaci se vyskytla chyba: ") + e.what() + "\rVracím data");
            return false;
        }
        if (std::rename(archiveWork.c_str(), archiveFile.c_str()) != 0)
            throw EWriteError("Cannot replace file \"" + archiveFile + "\".");
        try {
            if (request.Filtered) {
                kept.Commit();
            } else if (std::remove(recordFile.c_str()) != 0) {
                throw EWriteError("Cannot delete file \"" + recordFile + "\".");
            }
        } catch (...) {
            // The moved records must not stay in both files: the archive goes back to what it
            // was before this run.
            if (hadArchive)
                CopyFileReplacing(archiveBackup, archiveFile);
            else
                std::remove(archiveFile.c_str());
            throw;
        }
    } catch (const EStreamError& e) {
        Warn(std::string("Při archivaci se vyskytla chyba: ") + e.what() + "\rVracím data");
        return false;
    }
    return true;
}

}  // namespace zuv

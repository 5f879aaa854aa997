#pragma once
// Connection and state-change records and their files in the program folder:
// "Entry.dat" / "Entry_A.dat" (finished connections, live and archived), "Tmp.dat" (the
// connection in progress), "Status.dat" / "Status_A.dat" (state changes).
#include <cstdint>
#include <string>

#include "monitor/records/filer.h"
#include "monitor/records/grid.h"
#include "platform/base/datetime.h"

namespace zuv {

inline constexpr const char* kEntryFile = "Entry.dat";
inline constexpr const char* kEntryArchiveFile = "Entry_A.dat";
inline constexpr const char* kTmpFile = "Tmp.dat";
inline constexpr const char* kStatusFile = "Status.dat";
inline constexpr const char* kStatusArchiveFile = "Status_A.dat";

// One connection: six values, no list markers.
struct ConnectionRecord {
    std::string EntryName;
    TDateTime StartTime = 0;  // counting start rounded to the millisecond, less TimeForConnection
    TDateTime EndTime = 0;
    TDateTime Duration = 0;   // days
    int32_t Impulses = 0;
    double Cost = 0;          // Kč
};

// One change of a connection's state: three values, no list markers.
struct StateChangeRecord {
    std::string EntryName;
    TDateTime ChangeTime = 0;
    std::string StateText;
};

// Value-by-value framing, used by the archive and the repair as well.
void WriteRecord(TValueWriter& out, const ConnectionRecord& record);
void WriteRecord(TValueWriter& out, const StateChangeRecord& record);
void ReadRecord(TValueReader& in, ConnectionRecord& record);
void ReadRecord(TValueReader& in, StateChangeRecord& record);

// What the record writer needs of a connection.
struct TConnectionTimes {
    std::string EntryName;
    TDateTime StartTime = 0;  // when counting started; 0 when not counting
    TDateTime EndTime = 0;    // 0 while the connection is up
};

// ---- TimeForConnection: the seconds a call ran before the connection was reported ----

// The moment the call began: the counting start rounded to the millisecond, less
// `timeForConnection` seconds (it may fall on the previous day).
TDateTime CallStartTime(TDateTime startTime, int timeForConnection);
// The date-time with the fraction of its second dropped (as its date-and-time text shows it).
TDateTime CutToSeconds(TDateTime value);
// The call's duration: 0 without a start time; otherwise from the call's beginning to
// `endTime` (Now() while it is 0), both cut to whole seconds.
TDateTime ConnectionDuration(TDateTime startTime, TDateTime endTime, int timeForConnection);

// ---- writers ----

// Appends to "Status.dat" the entry's name, Now() and the state text.
void AppendStateChangeRecord(const std::string& entryName, const std::string& stateText);

// Writes the connection's record: appended to "Entry.dat" with the connection's end time, or,
// with `toTmp`, over the start of "Tmp.dat" with Now() as the end time (the bytes of a longer
// earlier record stay behind it). "Tmp.dat" is replaced whole through a temporary file, so an
// interrupted write never leaves a torn record.
void WriteConnectionRecord(const TConnectionTimes& connection, int impulses, bool toTmp, double cost,
                           int timeForConnection);

// Moves the record left in "Tmp.dat" into "Entry.dat" (creating it); true when a record was
// appended. False when "Tmp.dat" is missing or its first record is not of the record's kinds
// (a long-form name included). "Tmp.dat" itself is not deleted.
bool RecoverTmpRecord();

// ---- loaders ----

// Fills the grid with the records of "Entry.dat" ("Entry_A.dat" with `archive`) that pass the
// filters: `entryFilter` is an entry name (exact) or "*"; the day of StartTime not before the
// day of `fromDate` and the day of EndTime not after the day of `toDate`, unless either day is
// 0. One row per record from row 1 on, numbered from 0; one empty row when none passes.
// Columns: number, name, start, end, duration, impulses, cost.
// A damaged file raises EReadError after the rows read so far were added.
void LoadConnectionRecords(TGridData& grid, const std::string& entryFilter, bool archive, TDateTime fromDate,
                           TDateTime toDate);
// The same for "Status.dat" ("Status_A.dat"); columns: number, name, change time, state.
// The day of ChangeTime not before the day of `fromDate` and, unless either day is 0, not
// after the day of `toDate`.
void LoadStateChangeRecords(TGridData& grid, const std::string& entryFilter, bool archive, TDateTime fromDate,
                            TDateTime toDate);

// The values behind a row the connection loader attached to a grid, for views that count
// (totals, charts) and must not read them back from the shown texts, which drop the whole days
// of a duration.
struct TConnectionValues {
    TDateTime StartTime = 0, EndTime = 0, Duration = 0;
    int32_t Impulses = 0;
    double Cost = 0;
};
class TConnectionRecordRows : public TGridRows {
public:
    virtual TConnectionValues Values(size_t index) const = 0;
};

// The row texts the loaders show.
std::string ConnectionCellText(size_t number, const ConnectionRecord& record, int col);
std::string StateChangeCellText(size_t number, const StateChangeRecord& record, int col);

}  // namespace zuv

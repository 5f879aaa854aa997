#include "monitor/records/records.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <unordered_map>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/format.h"
#include "platform/base/paths.h"

namespace zuv {

// ---- framing ----

void WriteRecord(TValueWriter& out, const ConnectionRecord& r) {
    out.WriteString(r.EntryName);
    out.WriteFloat(r.StartTime);
    out.WriteFloat(r.EndTime);
    out.WriteFloat(r.Duration);
    out.WriteInteger(r.Impulses);
    out.WriteFloat(r.Cost);
}

void WriteRecord(TValueWriter& out, const StateChangeRecord& r) {
    out.WriteString(r.EntryName);
    out.WriteFloat(r.ChangeTime);
    out.WriteString(r.StateText);
}

void ReadRecord(TValueReader& in, ConnectionRecord& r) {
    in.ReadShortStringInto(r.EntryName);
    r.StartTime = in.ReadExtendedValue();
    r.EndTime = in.ReadExtendedValue();
    r.Duration = in.ReadExtendedValue();
    r.Impulses = in.ReadInteger();
    r.Cost = in.ReadExtendedValue();
}

void ReadRecord(TValueReader& in, StateChangeRecord& r) {
    in.ReadShortStringInto(r.EntryName);
    r.ChangeTime = in.ReadExtendedValue();
    in.ReadShortStringInto(r.StateText);
}

// ---- TimeForConnection ----

TDateTime CallStartTime(TDateTime startTime, int timeForConnection) {
    return MSecsToDateTime(DateTimeToMSecs(startTime) - int64_t{timeForConnection} * 1000);
}

TDateTime CutToSeconds(TDateTime value) {
    const int64_t ms = DateTimeToMSecs(value);
    return MSecsToDateTime(ms - ms % 1000);
}

TDateTime ConnectionDuration(TDateTime startTime, TDateTime endTime, int timeForConnection) {
    if (startTime == 0) return 0;
    const TDateTime start = CutToSeconds(CallStartTime(startTime, timeForConnection));
    const TDateTime end = CutToSeconds(endTime != 0 ? endTime : Now());
    return end - start;
}

// ---- writers ----

void AppendStateChangeRecord(const std::string& entryName, const std::string& stateText) {
    const StateChangeRecord record{entryName, Now(), stateText};
    TValueWriter out(ProgramFile(kStatusFile), TValueWriter::Mode::Append);
    WriteRecord(out, record);
    out.Commit();
}

void WriteConnectionRecord(const TConnectionTimes& connection, int impulses, bool toTmp, double cost,
                           int timeForConnection) {
    ConnectionRecord record;
    record.EntryName = connection.EntryName;
    record.StartTime = CallStartTime(connection.StartTime, timeForConnection);
    record.EndTime = toTmp ? Now() : connection.EndTime;
    record.Duration = ConnectionDuration(connection.StartTime, connection.EndTime, timeForConnection);
    record.Impulses = impulses;
    record.Cost = cost;
    TValueWriter out(ProgramFile(toTmp ? kTmpFile : kEntryFile),
                     toTmp ? TValueWriter::Mode::Overlay : TValueWriter::Mode::Append);
    WriteRecord(out, record);
    out.Commit();
}

bool RecoverTmpRecord() {
    const std::string tmpPath = ProgramFile(kTmpFile);
    if (!FileExists(tmpPath)) return false;
    TValueReader in(tmpPath);
    TValueWriter out(ProgramFile(kEntryFile), TValueWriter::Mode::Append);
    auto isInteger = [](TValueTag t) {
        return t == TValueTag::Int8 || t == TValueTag::Int16 || t == TValueTag::Int32;
    };
    ConnectionRecord r;
    // Each value's kind is checked before it is read; the first one of another kind ends the
    // recovery with nothing written (the writer's buffer is dropped unwritten).
    if (in.NextValue() != TValueTag::String) return false;
    r.EntryName = in.ReadString();
    for (TDateTime* field : {&r.StartTime, &r.EndTime, &r.Duration}) {
        if (in.NextValue() != TValueTag::Extended) return false;
        *field = in.ReadFloat();
    }
    if (!isInteger(in.NextValue())) return false;
    r.Impulses = in.ReadInteger();
    if (in.NextValue() != TValueTag::Extended) return false;
    r.Cost = in.ReadFloat();
    r.EndTime = std::max(r.EndTime, r.StartTime + r.Duration);
    WriteRecord(out, r);
    out.Commit();
    return true;
}

// ---- loaders ----

std::string ConnectionCellText(size_t number, const ConnectionRecord& r, int col) {
    switch (col) {
        case 0: return IntToStr(static_cast<long long>(number));
        case 1: return r.EntryName;
        case 2: return DateTimeToStr(r.StartTime);
        case 3: return DateTimeToStr(r.EndTime);
        case 4: return TimeToStr(r.Duration);
        case 5: return IntToStr(r.Impulses);
        case 6: return FormatFloat("#0.00", r.Cost);
        default: return {};
    }
}

std::string StateChangeCellText(size_t number, const StateChangeRecord& r, int col) {
    switch (col) {
        case 0: return IntToStr(static_cast<long long>(number));
        case 1: return r.EntryName;
        case 2: return DateTimeToStr(r.ChangeTime);
        case 3: return r.StateText;
        default: return {};
    }
}

namespace {

// Loaded records shown as grid rows; row i is numbered i (the rows added before it).
// Names are kept once each and the values packed into 2 MB blocks taken as huge pages where the
// system offers them: on a million rows, faulting in fresh memory page by page would cost more
// than reading the file.
class TConnectionRows : public TGridRows {
public:
    void Add(const ConnectionRecord& r) {
        if (count_ % kRowsPerBlock == 0) blocks_.push_back(NewBlock());
        blocks_.back()[count_ % kRowsPerBlock] = {r.StartTime, r.EndTime, r.Duration, r.Cost, r.Impulses,
                                                  NameIndex(r.EntryName)};
        ++count_;
    }
    size_t RowCount() const override { return count_; }
    int ColCount() const override { return 7; }
    std::string Text(size_t index, int col) const override {
        const Row& p = blocks_[index / kRowsPerBlock][index % kRowsPerBlock];
        if (col == 1) return names_[p.name];
        return ConnectionCellText(index, {{}, p.start, p.end, p.duration, p.impulses, p.cost}, col);
    }

private:
    struct Row {
        double start, end, duration, cost;
        int32_t impulses;
        uint32_t name;
    };
    static constexpr size_t kBlockBytes = size_t{2} << 20;
    static constexpr size_t kRowsPerBlock = kBlockBytes / sizeof(Row);
    struct FreeBlock {
        void operator()(Row* p) const { std::free(p); }
    };
    using Block = std::unique_ptr<Row[], FreeBlock>;

    static Block NewBlock() {
        void* p = std::aligned_alloc(kBlockBytes, kBlockBytes);
        if (!p) throw std::bad_alloc();
        ::madvise(p, kBlockBytes, MADV_HUGEPAGE);  // a hint; ignored where huge pages are off
        return Block(static_cast<Row*>(p));
    }
    uint32_t NameIndex(const std::string& name) {
        if (last_ < names_.size() && names_[last_] == name) return last_;
        auto it = index_.find(name);
        if (it == index_.end()) {
            it = index_.emplace(name, static_cast<uint32_t>(names_.size())).first;
            names_.push_back(name);
        }
        return last_ = it->second;
    }
    std::vector<Block> blocks_;
    size_t count_ = 0;
    std::vector<std::string> names_;
    std::unordered_map<std::string, uint32_t> index_;
    uint32_t last_ = UINT32_MAX;
};

class TStateChangeRows : public TGridRows {
public:
    void Add(StateChangeRecord& r) { rows_.push_back(std::move(r)); }
    size_t RowCount() const override { return rows_.size(); }
    int ColCount() const override { return 4; }
    std::string Text(size_t index, int col) const override { return StateChangeCellText(index, rows_[index], col); }

private:
    std::vector<StateChangeRecord> rows_;
};

double Day(TDateTime value) { return std::trunc(value); }

// Shared frame of both loaders: clear, read while the position is below the size, keep what
// passes, and leave at least one empty row and one fixed row, also when reading fails.
template <class Rows, class Record, class Passes>
void LoadRecords(TGridData& grid, const std::string& path, int columns, Passes passes) {
    grid.ClearRows();
    grid.SetColCount(std::max(grid.ColCount(), columns));
    auto finish = [&grid](std::shared_ptr<Rows> rows) {
        if (rows && rows->RowCount() > 0) grid.AttachRows(std::move(rows), 1);
        if (grid.RowCount() == 1) grid.SetRowCount(2);
        if (grid.FixedRows() == 0) grid.SetFixedRows(1);
    };
    if (!FileExists(path)) {
        finish(nullptr);
        return;
    }
    auto rows = std::make_shared<Rows>();
    try {
        TValueReader in(path);
        Record record;
        while (in.Position() < in.Size()) {
            ReadRecord(in, record);
            if (passes(record)) rows->Add(record);
        }
    } catch (...) {
        finish(std::move(rows));
        throw;
    }
    finish(std::move(rows));
}

}  // namespace

void LoadConnectionRecords(TGridData& grid, const std::string& entryFilter, bool archive, TDateTime fromDate,
                           TDateTime toDate) {
    const double from = Day(fromDate), to = Day(toDate);
    const bool allDays = from == 0 || to == 0;
    const bool allEntries = entryFilter == "*";
    const auto passes = [&](const ConnectionRecord& r) {
        if (!allDays && (Day(r.StartTime) < from || Day(r.EndTime) > to)) return false;
        return allEntries || r.EntryName == entryFilter;
    };
    LoadRecords<TConnectionRows, ConnectionRecord>(grid, ProgramFile(archive ? kEntryArchiveFile : kEntryFile), 7,
                                                   passes);
}

void LoadStateChangeRecords(TGridData& grid, const std::string& entryFilter, bool archive, TDateTime fromDate,
                            TDateTime toDate) {
    const double from = Day(fromDate), to = Day(toDate);
    const bool anyEnd = from == 0 || to == 0;
    const bool allEntries = entryFilter == "*";
    const auto passes = [&](const StateChangeRecord& r) {
        const double day = Day(r.ChangeTime);
        if (day < from || (!anyEnd && day > to)) return false;
        return allEntries || r.EntryName == entryFilter;
    };
    LoadRecords<TStateChangeRows, StateChangeRecord>(grid, ProgramFile(archive ? kStatusArchiveFile : kStatusFile), 4,
                                                     passes);
}

}  // namespace zuv

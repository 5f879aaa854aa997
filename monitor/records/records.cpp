#include "monitor/records/records.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/format.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/base/replace_file.h"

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

namespace {

// Moves the bytes from `boundary` to the end of the record file into a side file beside it,
// cuts the file back to the boundary and names the side file in a box. The tail is on disk
// in the side file before the record file is cut.
void MoveTornTailAside(const std::string& path, int64_t boundary) {
    std::string tail;
    mode_t mode = 0644;
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st;
        if (::fstat(fd, &st) == 0) mode = st.st_mode & 07777;
        char chunk[kFilerBufferSize];
        for (off_t at = boundary;;) {
            const ssize_t r = ::pread(fd, chunk, sizeof chunk, at);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            tail.append(chunk, static_cast<size_t>(r));
            at += r;
        }
        ::close(fd);
    }
    const std::string side = FreeSideName(path, ".torn");
    if (!WriteFileReplacing(side, tail, mode) || ::truncate(path.c_str(), boundary) != 0)
        throw EWriteError("Cannot set aside the torn end of \"" + path + "\".");
    MessageBox("Soubor \"" + FileNameOf(path) + "\" nekončil celým záznamem (zápis do něj byl přerušen). Neúplný "
                   "konec byl přesunut do souboru \"" + FileNameOf(side) + "\".",
               "Upozornění", MsgIcon::Warning, MsgButtons::OK);
}

using FileVersion = std::tuple<dev_t, ino_t, off_t, time_t, long>;

bool VersionOf(const std::string& path, FileVersion& version) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    version = {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    return true;
}

// The record files as this process last left them (the user-interface thread's alone).
std::map<std::string, FileVersion>& CheckedFiles() {
    static std::map<std::string, FileVersion> files;
    return files;
}

// Before an append: a record file whose end is not a record boundary (a write cut short) has
// its torn tail set aside, so that the new record starts where a reader expects one. The file
// is read through only when it is not as this process left it after its last append (same
// inode, size and modification time).
template <typename Record>
void PrepareAppend(const std::string& path) {
    FileVersion version;
    if (!VersionOf(path, version) || std::get<2>(version) == 0) return;
    const auto it = CheckedFiles().find(path);
    if (it != CheckedFiles().end() && it->second == version) return;
    int64_t boundary = 0;
    bool torn = false;
    try {
        TValueReader in(path);
        Record record;
        while (!in.AtEnd()) {
            ReadRecord(in, record);
            boundary = in.Position();
        }
    } catch (const EReadError& e) {
        // Only a record running past the end is a torn tail; other damage is the repair's.
        torn = e.kind() == EReadError::Kind::PastEnd;
    }
    if (torn) MoveTornTailAside(path, boundary);
}

// After an append: remembers the file as this process left it.
void AppendDone(const std::string& path) {
    FileVersion version;
    if (VersionOf(path, version)) CheckedFiles()[path] = version;
}

// Appends one record to a record file, in one write.
template <typename Record>
void AppendRecord(const std::string& path, const Record& record) {
    PrepareAppend<Record>(path);
    TValueWriter out(path, TValueWriter::Mode::Append);
    WriteRecord(out, record);
    out.Commit();
    AppendDone(path);
}

}  // namespace

void AppendStateChangeRecord(const std::string& entryName, const std::string& stateText) {
    AppendRecord(ProgramFile(kStatusFile), StateChangeRecord{entryName, Now(), stateText});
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
    if (!toTmp) {
        AppendRecord(ProgramFile(kEntryFile), record);
        return;
    }
    TValueWriter out(ProgramFile(kTmpFile), TValueWriter::Mode::Overlay);
    WriteRecord(out, record);
    out.Commit();
}

bool RecoverTmpRecord() {
    const std::string tmpPath = ProgramFile(kTmpFile);
    if (!FileExists(tmpPath)) return false;
    const std::string entryPath = ProgramFile(kEntryFile);
    PrepareAppend<ConnectionRecord>(entryPath);
    TValueReader in(tmpPath);
    TValueWriter out(entryPath, TValueWriter::Mode::Append);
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
    AppendDone(entryPath);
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

// ---- parsing records straight from the reader's buffer ----
//
// A record in its usual form (a short-string name, reals as extended reals, an integer in one of
// its tags) is taken from the buffer in one pass, without a call per value and without a copy
// of its texts; anything else, damage included, goes through ReadRecord, which reads the same
// record again from its start and raises the read error at the exact value.

// The longest usual connection record: name of 255 bytes, three reals, a 32-bit integer, a real.
constexpr size_t kMaxScannedConnection = 2 + 255 + 3 * 11 + 5 + 11;
// A state-change record: two short strings and a real.
constexpr size_t kMaxScannedStateChange = 2 + 255 + 11 + 2 + 255;

inline bool ScanShortString(const uint8_t*& p, const uint8_t* end, std::string_view& out) {
    if (end - p < 2 || p[0] != static_cast<uint8_t>(TValueTag::String)) return false;
    const size_t n = p[1];
    if (static_cast<size_t>(end - p) < 2 + n) return false;
    out = std::string_view(reinterpret_cast<const char*>(p + 2), n);
    p += 2 + n;
    return true;
}

inline bool ScanExtended(const uint8_t*& p, const uint8_t* end, double& out) {
    if (end - p < 11 || p[0] != static_cast<uint8_t>(TValueTag::Extended)) return false;
    out = ExtendedToDoubleInline(p + 1);
    p += 11;
    return true;
}

inline bool ScanInteger(const uint8_t*& p, const uint8_t* end, int32_t& out) {
    const ptrdiff_t left = end - p;
    if (left >= 2 && p[0] == static_cast<uint8_t>(TValueTag::Int8)) {
        out = static_cast<int8_t>(p[1]);
        p += 2;
    } else if (left >= 3 && p[0] == static_cast<uint8_t>(TValueTag::Int16)) {
        out = static_cast<int16_t>(p[1] | (p[2] << 8));
        p += 3;
    } else if (left >= 5 && p[0] == static_cast<uint8_t>(TValueTag::Int32)) {
        out = static_cast<int32_t>(static_cast<uint32_t>(p[1]) | (static_cast<uint32_t>(p[2]) << 8) |
                                   (static_cast<uint32_t>(p[3]) << 16) | (static_cast<uint32_t>(p[4]) << 24));
        p += 5;
    } else {
        return false;
    }
    return true;
}

// A connection record's values with its name still in the buffer.
struct TScannedConnection {
    std::string_view name;
    double start, end, duration, cost;
    int32_t impulses;
};

struct TScannedStateChange {
    std::string_view name, state;
    double time;
};

TScannedConnection AsScanned(const ConnectionRecord& r) {
    return {r.EntryName, r.StartTime, r.EndTime, r.Duration, r.Cost, r.Impulses};
}
TScannedStateChange AsScanned(const StateChangeRecord& r) { return {r.EntryName, r.StateText, r.ChangeTime}; }

inline size_t Scan(const uint8_t* p, size_t avail, TScannedConnection& r) {
    const uint8_t* q = p;
    const uint8_t* end = p + avail;
    if (!ScanShortString(q, end, r.name) || !ScanExtended(q, end, r.start) || !ScanExtended(q, end, r.end) ||
        !ScanExtended(q, end, r.duration) || !ScanInteger(q, end, r.impulses) || !ScanExtended(q, end, r.cost))
        return 0;
    return static_cast<size_t>(q - p);
}

inline size_t Scan(const uint8_t* p, size_t avail, TScannedStateChange& r) {
    const uint8_t* q = p;
    const uint8_t* end = p + avail;
    if (!ScanShortString(q, end, r.name) || !ScanExtended(q, end, r.time) || !ScanShortString(q, end, r.state))
        return 0;
    return static_cast<size_t>(q - p);
}

// The texts of loaded records, each kept once: a file holds few entry names and state texts.
class TTextPool {
public:
    uint32_t Index(std::string_view text) {
        // A text seen lately is found by its length and first byte without a search.
        uint32_t& cached = recent_[(text.size() * 31 + (text.empty() ? 0 : static_cast<uint8_t>(text[0]))) % kRecent];
        if (cached != 0 && Same(texts_[cached - 1], text)) return cached - 1;
        const uint32_t i = Find(text);
        cached = i + 1;
        return i;
    }
    const std::string& Text(uint32_t index) const { return texts_[index]; }

private:
    uint32_t Find(std::string_view text) {
        if (texts_.size() <= kLinear) {
            for (uint32_t i = 0; i < texts_.size(); ++i)
                if (Same(texts_[i], text)) return i;
        } else if (auto it = index_.find(text); it != index_.end()) {
            return it->second;
        }
        const auto i = static_cast<uint32_t>(texts_.size());
        texts_.emplace_back(text);
        if (texts_.size() > kLinear) {
            if (index_.empty())
                for (uint32_t k = 0; k < texts_.size(); ++k) index_.emplace(texts_[k], k);
            else
                index_.emplace(texts_.back(), i);
        }
        return i;
    }

    // Names are short: compared in two overlapping 8-byte words up to 16 bytes, without a call.
    static bool Same(const std::string& a, std::string_view b) {
        const size_t n = b.size();
        if (a.size() != n) return false;
        if (n >= 8 && n <= 16) return Word(a.data()) == Word(b.data()) && Word(a.data() + n - 8) == Word(b.data() + n - 8);
        if (n < 8) {
            for (size_t i = 0; i < n; ++i)
                if (a[i] != b[i]) return false;
            return true;
        }
        return std::memcmp(a.data(), b.data(), n) == 0;
    }
    static uint64_t Word(const char* p) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    }
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    static constexpr size_t kLinear = 8;
    std::vector<std::string> texts_;
    std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> index_;
    static constexpr size_t kRecent = 64;
    uint32_t recent_[kRecent] = {};  // index + 1 of a text seen lately, 0 for none
};

// Freed row blocks kept for the next load: a reload of a million rows then writes into memory
// it already has instead of having the system clear 40 MB of fresh pages, and its time does not
// depend on whether huge pages are at hand. A kept block is marked free to the system, which
// takes its pages back when it needs memory (a reused block is then cleared page by page).
class TBlockPool {
public:
    static constexpr size_t kBlockBytes = size_t{2} << 20;

    static void* Take() {
        {
            std::lock_guard lock(Mutex());
            auto& blocks = Blocks();
            if (!blocks.empty()) {
                void* p = blocks.back();
                blocks.pop_back();
                return p;
            }
        }
        void* p = std::aligned_alloc(kBlockBytes, kBlockBytes);
        if (!p) throw std::bad_alloc();
        ::madvise(p, kBlockBytes, MADV_HUGEPAGE);  // a hint; ignored where huge pages are off
        return p;
    }
    static void Give(void* p) {
        {
            std::lock_guard lock(Mutex());
            auto& blocks = Blocks();
            if (blocks.size() < kKeptBlocks) {
                ::madvise(p, kBlockBytes, MADV_FREE);
                blocks.push_back(p);
                return;
            }
        }
        std::free(p);
    }

private:
    // As many as four million rows take.
    static constexpr size_t kKeptBlocks = 96;
    static std::mutex& Mutex() {
        static std::mutex m;
        return m;
    }
    // Never destroyed: kept blocks stay reachable (and in use by no one) until the process ends.
    static std::vector<void*>& Blocks() {
        static auto* blocks = new std::vector<void*>;
        return *blocks;
    }
};

// Rows packed into 2 MB blocks taken as huge pages where the system offers them: on a million
// rows, faulting in fresh memory page by page would cost more than reading the file.
template <class Row>
class TRowBlocks {
public:
    Row& Append() {
        if (count_ % kRowsPerBlock == 0) blocks_.push_back(NewBlock());
        return blocks_.back()[count_++ % kRowsPerBlock];
    }
    const Row& operator[](size_t i) const { return blocks_[i / kRowsPerBlock][i % kRowsPerBlock]; }
    size_t size() const { return count_; }

private:
    static constexpr size_t kRowsPerBlock = TBlockPool::kBlockBytes / sizeof(Row);
    struct FreeBlock {
        void operator()(Row* p) const { TBlockPool::Give(p); }
    };
    using Block = std::unique_ptr<Row[], FreeBlock>;
    static Block NewBlock() { return Block(static_cast<Row*>(TBlockPool::Take())); }
    std::vector<Block> blocks_;
    size_t count_ = 0;
};

// Loaded connection records shown as grid rows; row i is numbered i (the rows added before it).
class TConnectionRows : public TConnectionRecordRows {
public:
    using Scanned = TScannedConnection;
    static constexpr size_t kMaxScanned = kMaxScannedConnection;
    using Record = ConnectionRecord;

    void Add(const TScannedConnection& r) {
        rows_.Append() = {r.start, r.end, r.duration, r.cost, r.impulses, names_.Index(r.name)};
    }
    size_t RowCount() const override { return rows_.size(); }
    int ColCount() const override { return 7; }
    std::string Text(size_t index, int col) const override {
        const Row& p = rows_[index];
        if (col == 1) return names_.Text(p.name);
        return ConnectionCellText(index, {{}, p.start, p.end, p.duration, p.impulses, p.cost}, col);
    }
    TConnectionValues Values(size_t index) const override {
        const Row& p = rows_[index];
        return {p.start, p.end, p.duration, p.impulses, p.cost};
    }

private:
    struct Row {
        double start, end, duration, cost;
        int32_t impulses;
        uint32_t name;
    };
    TRowBlocks<Row> rows_;
    TTextPool names_;
};

class TStateChangeRows : public TGridRows {
public:
    using Scanned = TScannedStateChange;
    static constexpr size_t kMaxScanned = kMaxScannedStateChange;
    using Record = StateChangeRecord;

    void Add(const TScannedStateChange& r) { rows_.Append() = {r.time, texts_.Index(r.name), texts_.Index(r.state)}; }
    size_t RowCount() const override { return rows_.size(); }
    int ColCount() const override { return 4; }
    std::string Text(size_t index, int col) const override {
        const Row& p = rows_[index];
        if (col == 1) return texts_.Text(p.name);
        if (col == 3) return texts_.Text(p.state);
        return StateChangeCellText(index, {{}, p.time, {}}, col);
    }

private:
    struct Row {
        double time;
        uint32_t name, state;
    };
    TRowBlocks<Row> rows_;
    TTextPool texts_;
};

double Day(TDateTime value) { return std::trunc(value); }

// Shared frame of both loaders: clear, read while the position is below the size, keep what
// passes, and leave at least one empty row and one fixed row, also when reading fails.
// `passes` takes the name and the times the filters look at.
template <class Rows, class Passes>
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
        typename Rows::Scanned scanned;
        typename Rows::Record record;
        while (in.Position() < in.Size()) {
            // Every record that lies whole in the buffer, then a refill.
            size_t avail, used = 0;
            const uint8_t* p = in.Peek(Rows::kMaxScanned, avail);
            while (const size_t n = Scan(p + used, avail - used, scanned)) {
                used += n;
                if (passes(scanned)) rows->Add(scanned);
            }
            if (used > 0) {
                in.Advance(used);
            } else {
                // The buffer holds a whole usual record or the rest of the file, so this one
                // has another form or is damaged.
                ReadRecord(in, record);
                scanned = AsScanned(record);
                if (passes(scanned)) rows->Add(scanned);
            }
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
    const auto passes = [&](const TScannedConnection& r) {
        if (!allDays && (Day(r.start) < from || Day(r.end) > to)) return false;
        return allEntries || r.name == entryFilter;
    };
    LoadRecords<TConnectionRows>(grid, ProgramFile(archive ? kEntryArchiveFile : kEntryFile), 7, passes);
}

void LoadStateChangeRecords(TGridData& grid, const std::string& entryFilter, bool archive, TDateTime fromDate,
                            TDateTime toDate) {
    const double from = Day(fromDate), to = Day(toDate);
    const bool anyEnd = from == 0 || to == 0;
    const bool allEntries = entryFilter == "*";
    const auto passes = [&](const TScannedStateChange& r) {
        const double day = Day(r.time);
        if (day < from || (!anyEnd && day > to)) return false;
        return allEntries || r.name == entryFilter;
    };
    LoadRecords<TStateChangeRows>(grid, ProgramFile(archive ? kStatusArchiveFile : kStatusFile), 4, passes);
}

}  // namespace zuv

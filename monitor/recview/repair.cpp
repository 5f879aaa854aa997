#include "monitor/recview/repair.h"

#include <cstdint>
#include <cstdio>
#include <exception>

#include "monitor/records/records.h"
#include "platform/base/format.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"

namespace zuv {

namespace {

struct TRepairTarget {
    const char* file;
    const char* copy;
    const char* line;
    bool connections;
};

TRepairTarget Target(TRepairFile file) {
    switch (file) {
        case TRepairFile::Entry:
            return {kEntryFile, "Entry.rep", "Poškozená data byla přejmenována na Entry.rep", true};
        case TRepairFile::EntryArchive:
            return {kEntryArchiveFile, "Entry_A.rep", "Poškozená data byla přejmenována na Entry_A.rep", true};
        case TRepairFile::Status:
            return {kStatusFile, "Status.rep", "Poškozené data byla přejmenována na Status.rep", false};
        case TRepairFile::StatusArchive:
        default:
            return {kStatusArchiveFile, "Status_A.rep", "Poškozené data byla přejmenována na Status_A.rep", false};
    }
}

void Warn(const std::string& text) { MessageBox(text, "Upozornění", MsgIcon::Warning, MsgButtons::OK); }

std::string ResultText(int64_t lost, const char* line) {
    return std::string("Oprava dat byla provedena\rZtratilo se ") + IntToStr(lost) + " bajtů dat\r" + line;
}

bool IsString(TValueTag t) { return t == TValueTag::String || t == TValueTag::LString; }
bool IsInteger(TValueTag t) { return t == TValueTag::Int8 || t == TValueTag::Int16 || t == TValueTag::Int32; }

// The values of one record being rebuilt, of either kind.
struct TRepairRecord {
    ConnectionRecord connection;
    StateChangeRecord state;
};

// Reads a name or state text; `pass` reads past a long one without taking its bytes, its
// length checked against the copy as a read would.
bool TakeText(TValueReader& in, std::string& to, bool pass) {
    const TValueTag tag = in.NextValue();
    if (!IsString(tag)) return false;
    if (!pass || tag == TValueTag::String) {
        to = in.ReadString();
        return true;
    }
    const int64_t at = in.Position();
    size_t avail = 0;
    const uint8_t* p = in.Peek(5, avail);
    if (avail < 5) throw EReadError(EReadError::Kind::PastEnd, at);
    const uint32_t len = static_cast<uint32_t>(p[1]) | (static_cast<uint32_t>(p[2]) << 8) |
                         (static_cast<uint32_t>(p[3]) << 16) | (static_cast<uint32_t>(p[4]) << 24);
    if (len > static_cast<uint32_t>(INT32_MAX) || static_cast<int64_t>(len) > in.Size() - (at + 5))
        throw EReadError(EReadError::Kind::PastEnd, at);
    in.Seek(at + 5 + static_cast<int64_t>(len));
    return true;
}

bool TakeReal(TValueReader& in, double& to) {
    if (in.NextValue() != TValueTag::Extended) return false;
    to = in.ReadFloat();
    return true;
}

// Reads the record that starts at the reader's position. True when every value has the kind
// its field takes; false at the first value that has not, which is left unread. A value that
// runs past the end of the copy throws EReadError. With `pass` set, long texts are only
// measured (the record is checked, not kept).
bool ReadWholeRecord(TValueReader& in, bool connections, TRepairRecord& r, bool pass = false) {
    if (!connections) {
        StateChangeRecord& s = r.state;
        return TakeText(in, s.EntryName, pass) && TakeReal(in, s.ChangeTime) && TakeText(in, s.StateText, pass);
    }
    ConnectionRecord& c = r.connection;
    if (!TakeText(in, c.EntryName, pass) || !TakeReal(in, c.StartTime) || !TakeReal(in, c.EndTime) ||
        !TakeReal(in, c.Duration) || !IsInteger(in.NextValue()))
        return false;
    c.Impulses = in.ReadInteger();
    return TakeReal(in, c.Cost);
}

// The first offset from `from` on at which a whole record can be read, or -1 when none can.
int64_t NextWholeRecord(TValueReader& in, int64_t from, bool connections) {
    TRepairRecord scratch;
    for (int64_t at = from; at < in.Size(); ++at) {
        in.Seek(at);
        if (!IsString(in.NextValue())) continue;
        try {
            if (ReadWholeRecord(in, connections, scratch, true)) return at;
        } catch (const EReadError&) {
        }
    }
    return -1;
}

bool SameBytes(const std::string& a, const std::string& b) {
    FILE* fa = std::fopen(a.c_str(), "rb");
    FILE* fb = std::fopen(b.c_str(), "rb");
    bool same = fa && fb;
    while (same) {
        char x[4096], y[4096];
        const size_t na = std::fread(x, 1, sizeof x, fa), nb = std::fread(y, 1, sizeof y, fb);
        same = na == nb && std::equal(x, x + na, y);
        if (na == 0) break;
    }
    if (fa) std::fclose(fa);
    if (fb) std::fclose(fb);
    return same;
}

// Keeps an earlier ".rep" copy that differs from the file about to be copied over it: it may
// be the only copy of what an earlier repair dropped.
void KeepEarlierCopy(const std::string& file, const std::string& copy) {
    if (!FileExists(copy) || SameBytes(file, copy)) return;
    for (int n = 1;; ++n) {
        const std::string aside = copy + "." + std::to_string(n);
        if (FileExists(aside)) continue;
        if (std::rename(copy.c_str(), aside.c_str()) != 0)
            throw EWriteError("Cannot rename file \"" + copy + "\".");
        return;
    }
}

}  // namespace

int64_t RepairRecordFile(TRepairFile which, const std::function<void(int64_t, int64_t)>& progress) {
    const TRepairTarget target = Target(which);
    const std::string file = ProgramFile(target.file);
    const std::string copy = ProgramFile(target.copy);
    if (!FileExists(file)) {
        Warn("Nelze opravit data, protože neexistují záznamy");
        return -1;
    }
    try {
        KeepEarlierCopy(file, copy);
        CopyFileReplacing(file, copy);
    } catch (const std::exception&) {
        Warn("Problémy při opravě dat");
        return -1;
    }

    TValueReader in(copy);
    TValueWriter out(file, TValueWriter::Mode::Rewrite);
    int64_t lost = 0;
    int64_t recordStart = 0;
    // After a record that ran past the end of the copy: where the next whole record starts
    // (-1: none). Found once and used for every such record before it, so the rest of the
    // copy is not searched again at each one.
    int64_t nextWhole = 0;
    bool torn = false;
    TRepairRecord r;
    while (in.Position() < in.Size()) {
        recordStart = in.Position();
        if (progress) progress(recordStart, in.Size());
        if (!IsString(in.NextValue())) {
            in.ReadTagByte();
            ++lost;
            continue;
        }
        try {
            if (!ReadWholeRecord(in, target.connections, r)) {
                // An abandoned record's values are dropped and its bytes lost. The value that
                // did not fit is looked at as the possible start of the next record.
                lost += in.Position() - recordStart;
            } else if (target.connections) {
                WriteRecord(out, r.connection);
            } else {
                WriteRecord(out, r.state);
            }
        } catch (const EReadError&) {
            // A value runs past the end of the copy. With a whole record still ahead this is
            // damage like a stray byte: that byte is lost and the scan goes on after it.
            // Otherwise the copy ends inside the record begun here.
            if (nextWhole >= 0 && nextWhole <= recordStart)
                nextWhole = NextWholeRecord(in, recordStart + 1, target.connections);
            if (nextWhole < 0) {
                torn = true;
                break;
            }
            in.Seek(recordStart + 1);
            ++lost;
        }
    }
    out.Commit();
    int64_t tail = 0;
    if (torn) {
        // The bytes of the record cut short are reported on their own; the counter that
        // follows holds what was lost before it.
        tail = in.Size() - recordStart;
        Warn(ResultText(tail, target.line));
    }
    Warn(ResultText(lost, target.line));
    return lost + tail;
}

}  // namespace zuv

#include "monitor/recview/repair.h"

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
    bool cut = false;
    try {
        while (in.Position() < in.Size()) {
            recordStart = in.Position();
            if (progress) progress(recordStart, in.Size());
            if (!IsString(in.NextValue())) {
                in.ReadTagByte();
                ++lost;
                continue;
            }
            bool whole = true;
            if (target.connections) {
                ConnectionRecord r;
                r.EntryName = in.ReadString();
                for (TDateTime* v : {&r.StartTime, &r.EndTime, &r.Duration}) {
                    if (in.NextValue() != TValueTag::Extended) {
                        whole = false;
                        break;
                    }
                    *v = in.ReadFloat();
                }
                if (whole && !IsInteger(in.NextValue())) whole = false;
                if (whole) r.Impulses = in.ReadInteger();
                if (whole && in.NextValue() != TValueTag::Extended) whole = false;
                if (whole) {
                    r.Cost = in.ReadFloat();
                    WriteRecord(out, r);
                }
            } else {
                StateChangeRecord r;
                r.EntryName = in.ReadString();
                if (in.NextValue() != TValueTag::Extended) {
                    whole = false;
                } else {
                    r.ChangeTime = in.ReadFloat();
                    if (!IsString(in.NextValue())) whole = false;
                }
                if (whole) {
                    r.StateText = in.ReadString();
                    WriteRecord(out, r);
                }
            }
            // An abandoned record's values are dropped; its bytes are lost as well. The value
            // that did not fit is looked at as the possible start of the next record.
            if (!whole) lost += in.Position() - recordStart;
        }
    } catch (const EReadError&) {
        // The copy ends inside a value: the record begun there is lost.
        cut = true;
    }
    out.Commit();
    if (cut) {
        const int64_t tail = in.Size() - recordStart;
        Warn(ResultText(tail, target.line));
        lost += tail;
    }
    Warn(ResultText(lost, target.line));
    return lost;
}

}  // namespace zuv

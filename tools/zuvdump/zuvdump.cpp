// zuvdump: prints Zuv's data files as readable text, one line per record or value.
//
//   zuvdump [--type KIND] FILE...
//
// KIND is connections, tmp, states, sums, tarif, holidays, phones or values (every value with
// its offset). Without --type the kind follows the file name: Entry / Entry_A (.dat, .old,
// .rep) are connections, Tmp.dat tmp (its first record only: the bytes of a longer earlier
// record may stay behind it and are never read), Status / Status_A states, Suma.dat sums,
// Svatek.dat holidays, Seznam.dat phones, anything else a tariff file.
//
// Exit status: 0 when every file was read whole, 1 when a file could not be opened or was
// damaged (what was read before the damage is printed), 2 for a wrong command line.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "monitor/records/filer.h"
#include "monitor/records/records.h"
#include "platform/base/datetime.h"
#include "platform/base/format.h"

using namespace zuv;

namespace {

// Wraps the text in double quotes and escapes a quote or backslash with a backslash. Control bytes
// and DEL become \xHH, so a tab prints as \x09. Bytes from 0x80 up pass through unchanged, so
// multibyte text stays as it is.
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// std::to_chars without a precision gives the shortest text that reads back to the same double, so
// 0.1 prints as 0.1 rather than 0.10000000000000001.
std::string Number(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// A date-time as 2000-01-01 12:00:00.000 (and its raw value when it is not a plausible date).
std::string Stamp(TDateTime v) {
    // The test is negated so that NaN also takes the raw branch, because every comparison with NaN
    // is false. Only values inside the open range are decoded into calendar parts.
    if (!(v > -693593 && v < 2958466)) return "(" + Number(v) + ")";
    const DateTimeParts p = DecodeDateTime(v);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second, p.msec);
    return buf;
}

// A duration in days as seconds with milliseconds (its raw value when it has no such form).
std::string Seconds(TDateTime days) {
    // The negated test sends NaN and infinities, as well as huge magnitudes, to the raw form
    // instead of the millisecond conversion.
    if (!(std::fabs(days) < 1e8)) return "(" + Number(days) + ")";
    const int64_t ms = DateTimeToMSecs(days);
    char buf[48];
    // The sign is written separately and the magnitude is split, so -1500 ms reads -1.500s rather
    // than a negative remainder such as -1.-500s.
    std::snprintf(buf, sizeof buf, "%s%lld.%03llds", ms < 0 ? "-" : "", static_cast<long long>(std::llabs(ms) / 1000),
                  static_cast<long long>(std::llabs(ms) % 1000));
    return buf;
}

// One connection record's fields on one line.
std::string ConnectionText(const ConnectionRecord& r) {
    std::ostringstream out;
    out << "name=" << Quote(r.EntryName) << " start=" << Stamp(r.StartTime) << " end=" << Stamp(r.EndTime)
        << " duration=" << Seconds(r.Duration) << " impulses=" << r.Impulses << " cost=" << Number(r.Cost);
    return out.str();
}

void DumpConnections(TValueReader& in) {
    // Records are read until the reader reports its end. A record that fails partway throws out to
    // main, and the records already printed stay on stdout.
    for (size_t n = 0; !in.AtEnd(); ++n) {
        ConnectionRecord r;
        ReadRecord(in, r);
        std::cout << "#" << n << " " << ConnectionText(r) << "\n";
    }
}

void DumpTmp(TValueReader& in) {
    ConnectionRecord r;
    ReadRecord(in, r);
    std::cout << ConnectionText(r) << "\n";
    // Anything after the first record is only counted, as Size minus Position, and never read.
    if (!in.AtEnd()) std::cout << "(" << in.Size() - in.Position() << " bytes behind the record are not read)\n";
}

void DumpStates(TValueReader& in) {
    for (size_t n = 0; !in.AtEnd(); ++n) {
        StateChangeRecord r;
        ReadRecord(in, r);
        std::cout << "#" << n << " name=" << Quote(r.EntryName) << " time=" << Stamp(r.ChangeTime)
                  << " state=" << Quote(r.StateText) << "\n";
    }
}

void DumpSums(TValueReader& in) {
    // Each sum is a list of six values read in a fixed order: two strings, a real, an integer and
    // two reals. The reads must follow that order exactly.
    while (!in.AtEnd()) {
        in.ReadListBegin();
        const std::string name = in.ReadString();
        const std::string since = in.ReadString();
        const double time = in.ReadFloat();
        const int impulses = in.ReadInteger();
        const double cost = in.ReadFloat();
        const double over = in.ReadFloat();
        in.ReadListEnd();
        std::cout << "name=" << Quote(name) << " since=" << Quote(since) << " time=" << Seconds(time)
                  << " impulses=" << impulses << " cost=" << Number(cost) << " overflat=" << Number(over) << "\n";
    }
}

void DumpTarif(TValueReader& in) {
    static const char* const days[] = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                       "Friday", "Saturday", "Sunday", "holiday"};
    // List 1 is the header, and lists 2 to 9 take days[0] to days[7]; for example, list 5 is
    // Thursday. Every later list is labelled extra.
    for (int list = 1; !in.AtEnd(); ++list) {
        const char* what = list == 1 ? "header" : list <= 9 ? days[list - 2] : "extra";
        std::cout << "list " << list << " (" << what << ")";
        in.ReadListBegin();
        // For an empty list the loop prints "empty" and goes straight to ReadListEnd.
        if (in.EndOfList()) {
            std::cout << ": empty\n";
        } else if (list == 1) {
            std::cout << ": add_setup_fee=" << (in.ReadBoolean() ? "true" : "false");
            std::cout << " setup_fee=" << Number(in.ReadFloat());
            std::cout << " setup_fee_delay=" << in.ReadInteger();
            std::cout << " monthly_fee=" << Number(in.ReadFloat());
            std::cout << " unlimited=" << (in.ReadBoolean() ? "true" : "false");
            std::cout << " free_minutes=" << in.ReadInteger();
            std::cout << " price_per_extra_minute=" << Number(in.ReadFloat()) << "\n";
        } else {
            // The next tag is peeked without being consumed. A leading integer is the column
            // count; otherwise four columns are assumed, and the first value is left to be read as
            // a string.
            const TValueTag t = in.NextValue();
            const bool counted = t == TValueTag::Int8 || t == TValueTag::Int16 || t == TValueTag::Int32;
            const int columns = counted ? in.ReadInteger() : 4;
            std::cout << ": columns=" << columns << "\n";
            while (!in.EndOfList()) {
                std::cout << " ";
                // std::max keeps a zero or negative count from reading nothing on each pass, which
                // would loop forever; with columns=0 each row holds one string. A row also stops
                // early at the list end.
                for (int c = 0; c < std::max(columns, 1) && !in.EndOfList(); ++c) std::cout << " " << Quote(in.ReadString());
                std::cout << "\n";
            }
        }
        in.ReadListEnd();
    }
}

// Prints the file as rows of perLine quoted strings until the reader reaches the end.
void DumpStrings(TValueReader& in, int perLine) {
    while (!in.AtEnd()) {
        for (int i = 0; i < perLine; ++i) std::cout << (i ? " " : "") << Quote(in.ReadString());
        std::cout << "\n";
    }
}

void DumpValues(TValueReader& in) {
    int depth = 0;
    while (!in.AtEnd()) {
        // The offset is taken before the value is read, so each line and any error show where that
        // value starts.
        const int64_t at = in.Position();
        // Two spaces of indent are added for each open list.
        std::cout << at << " " << std::string(static_cast<size_t>(depth) * 2, ' ');
        switch (in.NextValue()) {
            case TValueTag::List:
                in.ReadListBegin();
                std::cout << "list\n";
                ++depth;
                break;
            // A Null tag closes a list. Depth is clamped at zero, so an unmatched end cannot make
            // the indent width negative.
            case TValueTag::Null:
                in.ReadListEnd();
                std::cout << "end\n";
                depth = std::max(depth - 1, 0);
                break;
            case TValueTag::Int8:
            case TValueTag::Int16:
            case TValueTag::Int32:
                std::cout << "integer " << in.ReadInteger() << "\n";
                break;
            case TValueTag::Extended: {
                const double v = in.ReadFloat();
                // Reals are also shown through Stamp, because date-times are stored as reals.
                std::cout << "real " << Number(v) << " (" << Stamp(v) << ")\n";
                break;
            }
            case TValueTag::String:
            case TValueTag::LString:
                std::cout << "string " << Quote(in.ReadString()) << "\n";
                break;
            case TValueTag::False:
            case TValueTag::True:
                std::cout << "boolean " << (in.ReadBoolean() ? "true" : "false") << "\n";
                break;
            default:
                // An unknown tag is printed by number, then InvalidValue is thrown with the
                // value's starting offset; main reports it and moves on to the next file.
                std::cout << "tag " << static_cast<int>(in.NextValue()) << "\n";
                throw EReadError(EReadError::Kind::InvalidValue, at);
        }
    }
}

std::string KindOf(const std::string& path) {
    // Directories are dropped and the name is lower-cased, so matching ignores case; for example,
    // ENTRY_A.OLD gives stem entry_a and extension .old, which means connections.
    std::string name = AnsiLowerCase(std::filesystem::path(path).filename().string());
    const std::string stem = std::filesystem::path(name).stem().string();
    const std::string ext = std::filesystem::path(name).extension().string();
    const bool recordExt = ext == ".dat" || ext == ".old" || ext == ".rep";
    if (name == "tmp.dat") return "tmp";
    if ((stem == "entry" || stem == "entry_a") && recordExt) return "connections";
    if ((stem == "status" || stem == "status_a") && recordExt) return "states";
    if (name == "suma.dat") return "sums";
    if (name == "svatek.dat") return "holidays";
    if (name == "seznam.dat") return "phones";
    return "tarif";
}

int Usage() {
    std::cerr << "usage: zuvdump [--type connections|tmp|states|sums|tarif|holidays|phones|values] FILE...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string type;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A --type with nothing after it fails both option tests and ends up in the file list.
        if (arg == "--type" && i + 1 < argc) type = argv[++i];
        else if (arg.rfind("--type=", 0) == 0) type = arg.substr(7);
        else if (arg == "-h" || arg == "--help") return Usage();
        else files.push_back(arg);
    }
    // Each kind maps to its dump function. The capture-less lambdas convert to plain function
    // pointers and fix the strings per line: one for holidays, two for phones.
    static const std::map<std::string, void (*)(TValueReader&)> dumpers = {
        {"connections", DumpConnections},
        {"tmp", DumpTmp},
        {"states", DumpStates},
        {"sums", DumpSums},
        {"tarif", DumpTarif},
        {"holidays", [](TValueReader& in) { DumpStrings(in, 1); }},
        {"phones", [](TValueReader& in) { DumpStrings(in, 2); }},
        {"values", DumpValues},
    };
    // With no files, or a --type that is not a key here, the program prints usage and exits with
    // 2.
    if (files.empty() || (!type.empty() && !dumpers.count(type))) return Usage();
    int status = 0;
    for (const std::string& file : files) {
        // The == header is printed only when several files are given, so each one's output can be
        // told apart.
        if (files.size() > 1) std::cout << "== " << file << "\n";
        try {
            TValueReader in(file);
            // at() always finds the kind from KindOf, because every name KindOf returns is a key
            // in dumpers.
            dumpers.at(type.empty() ? KindOf(file) : type)(in);
        } catch (const EReadError& e) {
            // stdout is flushed before writing to stderr, so the partial dump appears ahead of the
            // error when both go to one terminal.
            std::cout.flush();
            std::cerr << "zuvdump: " << file << ": " << e.what() << " at byte " << e.position() << "\n";
            status = 1;
        } catch (const std::exception& e) {
            std::cout.flush();
            std::cerr << "zuvdump: " << e.what() << "\n";
            status = 1;
        }
    }
    // One failed file sets the status to 1, but the remaining files are still dumped.
    return status;
}

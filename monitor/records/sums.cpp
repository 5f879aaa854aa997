#include "monitor/records/sums.h"

#include <cmath>

#include "monitor/records/filer.h"
#include "monitor/records/tarif.h"
#include "platform/base/format.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"

namespace zuv {

namespace {

// More connection time than any sum of calls reaches (over two million years).
constexpr double kMaxTotalDays = 1e9;

// A total read as a real. One no connection can reach (not a number, infinite, or beyond
// `limit` either way) is damage, as a value of the wrong kind is.
double ReadReachable(TValueReader& in, double limit) {
    const int64_t at = in.Position();
    const double value = in.ReadFloat();
    if (!(std::fabs(value) <= limit) || !std::isfinite(value)) throw EReadError(EReadError::Kind::InvalidValue, at);
    return value;
}

// Reads sums lists up to the file's end, or up to a value that does not begin one, handing
// each to `use`.
template <typename Use>
void ReadSums(TValueReader& in, Use&& use) {
    while (in.Position() < in.Size()) {
        if (in.NextValue() != TValueTag::List) break;
        in.ReadListBegin();
        std::string name = in.ReadString();
        std::string since = in.ReadString();
        const double totalTime = ReadReachable(in, kMaxTotalDays);
        const int32_t totalImpulses = in.ReadInteger();
        const double totalCost = ReadReachable(in, HUGE_VAL);
        const double overFlatCost = ReadReachable(in, HUGE_VAL);
        in.ReadListEnd();
        use(TSuma(std::move(name), std::move(since), totalTime, totalImpulses, totalCost, overFlatCost));
    }
}

}  // namespace

void LoadSums(std::vector<TSuma>& sums) {
    const std::string path = ProgramFile(kSumsFile);
    if (!FileExists(path)) return;
    try {
        TValueReader in(path);
        ReadSums(in, [&](TSuma&& read) {
            for (TSuma& sum : sums) {
                if (sum.EntryName != read.EntryName) continue;
                sum.Since = std::move(read.Since);
                sum.TotalTime = read.TotalTime;
                sum.TotalImpulses = read.TotalImpulses;
                sum.TotalCost = read.TotalCost;
                sum.OverFlatCost = read.OverFlatCost;
                break;
            }
        });
        // The sums behind the damage would be lost at the next save: the file is kept first.
        if (!in.AtEnd()) KeepDamagedFile(path);
    } catch (const EReadError&) {
        KeepDamagedFile(path);
        throw;
    }
}

void SaveSums(const std::vector<TSuma>& sums) {
    // The sums are written before the damaged file's box waits.
    TPutOffReports reports;
    const std::string path = ProgramFile(kSumsFile);
    if (!FileReadsWhole(path, [](TValueReader& in) { ReadSums(in, [](TSuma&&) {}); })) KeepDamagedFile(path);
    TValueWriter out(path, TValueWriter::Mode::Rewrite);
    for (const TSuma& sum : sums) {
        out.WriteListBegin();
        out.WriteString(sum.EntryName);
        out.WriteString(sum.Since);
        out.WriteFloat(sum.TotalTime);
        out.WriteInteger(sum.TotalImpulses);
        out.WriteFloat(sum.TotalCost);
        out.WriteFloat(sum.OverFlatCost);
        out.WriteListEnd();
    }
    out.Commit();
}

double StrToAmount(const std::string& text) {
    std::string digits;
    size_t leftmost = std::string::npos;  // 0-based position of the leftmost non-digit
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') digits += text[i];
        else if (leftmost == std::string::npos) leftmost = i;
    }
    // Only digits stand before the leftmost non-digit, so its position is also the number of
    // digits the decimal separator goes after.
    if (leftmost != std::string::npos) digits.insert(leftmost, 1, FormatSettings().DecimalSeparator);
    double value;
    if (TryStrToFloat(digits, value)) return value;
    MessageBox(digits + " není číslo", "Upozornění", MsgIcon::Warning, MsgButtons::OK);
    return 0;
}

std::string FormatAmount(double amount) { return FormatFloat(kAmountPattern, amount); }

int64_t StartedMinutesAbove(int64_t totalMs, int freeMinutes) {
    const int64_t over = totalMs - int64_t{freeMinutes} * 60000;
    if (over <= 0) return 0;
    return over / 60000 + (over % 60000 != 0 ? 1 : 0);
}

void RecomputeOverFlatCost(TSuma& sum, const TarifHeader& header) {
    if (header.Unlimited) return;
    const int64_t minutes = StartedMinutesAbove(DateTimeToMSecs(sum.TotalTime), header.FreeMinutes);
    if (minutes > 0) sum.OverFlatCost = header.PricePerExtraMinute * static_cast<double>(minutes);
}

}  // namespace zuv

#include "monitor/recview/totals.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "monitor/records/records.h"
#include "monitor/records/sums.h"
#include "platform/base/format.h"

namespace zuv {

namespace {

// Whole seconds of a duration as its time text shows them (rounded to the millisecond, the
// milliseconds dropped); a negative duration counts nothing.
int64_t ListedSeconds(TDateTime duration) {
    if (!(duration > 0)) return 0;
    if (duration > 1e9) return static_cast<int64_t>(1e9) * SecsPerDay;  // no call lasts that long
    return DateTimeToMSecs(duration) / 1000;
}

// "H:mm:ss" (or with other separators of the settings) as seconds of the day; 0 when it is no time.
int64_t TimeTextSeconds(const std::string& text) {
    int parts[3] = {0, 0, 0};
    int n = 0;
    bool digit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            parts[n] = parts[n] * 10 + (c - '0');
            digit = true;
        } else if (c == FormatSettings().TimeSeparator && n < 2 && digit) {
            ++n;
            digit = false;
        } else if (c != ' ') {
            return 0;
        }
    }
    return int64_t{parts[0]} * 3600 + parts[1] * 60 + parts[2];
}

}  // namespace

bool ListedCents(double amount, int64_t& cents) {
    cents = 0;
    if (!std::isfinite(amount)) return true;
    const double x = amount * 100;
    if (!(std::fabs(x) < 0x1p63)) return false;
    const double frac = std::fabs(x) - std::floor(std::fabs(x));
    if (std::fabs(x) < 1e12 && std::fabs(frac - 0.5) > 1e-6) {
        cents = std::llround(x);
        return true;
    }
    // Close to a half cent: the listed text decides.
    std::string text = FormatFloat("0.00", amount);
    std::string digits;
    for (char c : text)
        if ((c >= '0' && c <= '9') || c == '-') digits += c;
    errno = 0;
    cents = std::strtoll(digits.c_str(), nullptr, 10);
    if (errno != ERANGE) return true;
    cents = 0;
    return false;
}

namespace {

void AddAmount(TConnectionTotals& t, double amount) {
    int64_t cents = 0;
    const bool fits = ListedCents(amount, cents);
    t.Amount += fits ? static_cast<double>(cents) / 100.0 : amount;
    if (!fits || __builtin_add_overflow(t.Cents, cents, &t.Cents)) t.CentsOverflow = true;
}

}  // namespace

TConnectionTotals ConnectionTotals(const TGridData& grid) {
    TConnectionTotals t;
    int first = 0, count = 0;
    const auto* rows = dynamic_cast<const TConnectionRecordRows*>(grid.Attached(&first, &count));
    for (int row = 1; row < grid.RowCount(); ++row) {
        if (rows && row >= first && row < first + count) {
            const TConnectionValues v = rows->Values(static_cast<size_t>(row - first));
            t.Seconds += ListedSeconds(v.Duration);
            t.Impulses += v.Impulses;
            AddAmount(t, v.Cost);
            continue;
        }
        // Texts of a list filled some other way; empty cells are passed over.
        if (const std::string d = grid.Cell(4, row); !d.empty()) t.Seconds += TimeTextSeconds(d);
        if (const std::string i = grid.Cell(5, row); !i.empty()) t.Impulses += StrToIntDef(i, 0);
        if (const std::string c = grid.Cell(6, row); !c.empty()) AddAmount(t, StrToAmount(c));
    }
    return t;
}

std::string DaysTimeText(double days) {
    const double whole = std::trunc(days);
    return IntToStr(static_cast<long long>(whole)) + " dní " + TimeToStr(days - whole) + " hodin";
}

std::string SecondsTimeText(int64_t seconds) {
    return IntToStr(seconds / SecsPerDay) + " dní " +
           TimeToStr(static_cast<double>(seconds % SecsPerDay) / SecsPerDay) + " hodin";
}

std::string CentsText(int64_t cents) { return FormatAmount(static_cast<double>(cents) / 100.0); }

std::string MoneyText(const TConnectionTotals& totals) {
    return totals.CentsOverflow ? FormatAmount(totals.Amount) : CentsText(totals.Cents);
}

}  // namespace zuv

#include "monitor/records/pricing.h"

#include <algorithm>
#include <vector>

#include "monitor/records/records.h"
#include "monitor/records/sums.h"
#include "monitor/records/tarif.h"
#include "platform/base/format.h"
#include "platform/base/prompts.h"

namespace zuv {

std::string HolidayKey(TDateTime date) {
    int year, month, day;
    DecodeDate(date, year, month, day);
    return IntToStr(day) + "." + IntToStr(month) + ".";
}

int ParseBandTime(const std::string& text, bool wholeMinute) {
    const auto invalid = [&text]() { return EConvertError("'" + text + "' is not a valid time"); };
    const char sep = FormatSettings().TimeSeparator;
    size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    int parts[3] = {0, 0, 0};
    int count = 0;
    size_t i = b;
    while (i < e) {
        if (count == 3) throw invalid();
        size_t digits = 0;
        int value = 0;
        while (i < e && text[i] >= '0' && text[i] <= '9' && digits < 2) {
            value = value * 10 + (text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0) throw invalid();
        parts[count++] = value;
        if (i < e) {
            if (text[i] != sep) throw invalid();
            ++i;
            if (i == e) throw invalid();
        }
    }
    if (count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) throw invalid();
    const int second = count == 3 ? parts[2] : (wholeMinute ? 59 : 0);
    return parts[0] * 3600 + parts[1] * 60 + second;
}

namespace {

// Whole seconds since 30 December 1899 of a date-time with its fraction of a second dropped.
int64_t WholeSeconds(TDateTime value) { return DateTimeToMSecs(CutToSeconds(value)) / 1000; }

// The impulse length of a matched band row; graded pairs first, then "Jednotka".
int BandLength(const TGridData& table, int row, TDateTime callMoment, const TPricingContext& context) {
    int64_t span = 0;
    for (int col = ColFirstGraded; col < table.ColCount(); col += 2) {
        const std::string impuls = table.Cell(col, row), pocet = table.Cell(col + 1, row);
        if (impuls.empty() || pocet.empty()) continue;
        const int length = StrToInt(impuls);
        // One pair's product fits 64 bits; a sum that does not is damage, as a cell that does
        // not parse is.
        if (__builtin_add_overflow(span, int64_t{length} * StrToInt(pocet), &span))
            throw EConvertError("'" + impuls + "' x '" + pocet + "' is out of range");
        if (!context.StartTime) continue;   // no connection of that name
        if (*context.StartTime == 0) break;  // not counting: no pair applies
        // Full date-times, so a call that has run past midnight keeps counting up.
        const int64_t elapsed =
            WholeSeconds(callMoment) - WholeSeconds(CallStartTime(*context.StartTime, context.TimeForConnection));
        if (elapsed < span) {
            if (length != 0) return length;
            break;
        }
    }
    return StrToInt(table.Cell(ColJednotka, row));
}

}  // namespace

int GetImpulsLength(double& price, const std::string& entryName, TDateTime callMoment,
                    const TPricingContext& context) {
    price = 0;
    const TTarifName name = TTarifName::For(context.OneTarif, entryName);
    if (!TarifFileExists(name)) return 0;

    int dayType = DayOfTheWeek(callMoment);
    std::vector<std::string> holidays;
    LoadHolidays(&holidays);
    if (std::find(holidays.begin(), holidays.end(), HolidayKey(callMoment)) != holidays.end())
        dayType = kHolidayDayType;

    TGridData table(4, 2);
    TarifHeader header;
    LoadTarif(dayType + 1, &table, header, name);

    const DateTimeParts parts = DecodeDateTime(callMoment);
    const int moment = parts.hour * 3600 + parts.minute * 60 + parts.second;
    int result = 0;
    for (int row = 1; row < table.RowCount(); ++row) {
        const std::string od = table.Cell(ColOd, row), to = table.Cell(ColDo, row);
        if (od.empty() || to.empty()) continue;
        // The end minute is covered whole: a band to 16:59 still holds 16:59:30.
        if (ParseBandTime(od, false) > moment || ParseBandTime(to, true) < moment) continue;
        result = BandLength(table, row, callMoment, context);
        price = StrToAmount(table.Cell(ColCena, row));
        break;
    }
    if (result == 0)
        MessageBox("Pro tento čas není nadefinován tarif!", "Upozornění", MsgIcon::Warning, MsgButtons::OK);
    return result;
}

}  // namespace zuv

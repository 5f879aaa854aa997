/*
 * Converts between calendar dates, times of day and the TDateTime day count. DaysFromCivil and
 * CivilFromDays do exact integer day arithmetic counted from 1970-01-01, and kEpochOffset moves
 * those counts to the 30 December 1899 origin. The Encode functions validate their input and throw
 * EConvertError. The millisecond and decode functions first clamp damaged values through Sane,
 * then split a value into whole days and a time-of-day fraction whose sign follows the day.
 */
#include "platform/base/datetime.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zuv {

int64_t DaysFromCivil(int y, int m, int d) {
    // Howard Hinnant's algorithm, shifted so that 1970-01-01 is 0.
    y -= m <= 2;
    // Floor division by 400 also for negative years, so the year within the era (yoe) is always
    // 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of a year that starts on 1 March: 1 March gives (153*0+2)/5 = 0 and 1 January (m+9 = 10)
    // gives 1532/5 = 306, so a leap day always falls last.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

namespace {

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Months 1 and 2 belong to the following calendar year in the March-based count.
    y = static_cast<int>(yy + (m <= 2));
}

// Equals -25569, so EncodeDate(1970, 1, 1) returns 0 - (-25569) = 25569.
const int64_t kEpochOffset = DaysFromCivil(1899, 12, 30);  // relative to 1970-01-01

}  // namespace

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

TDateTime EncodeDate(int year, int month, int day) {
    if (!IsValidDate(year, month, day)) throw EConvertError("Invalid argument to date encode");
    return static_cast<TDateTime>(DaysFromCivil(year, month, day) - kEpochOffset);
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        msec < 0 || msec > 999)
        throw EConvertError("Invalid argument to time encode");
    const int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + msec;
    return static_cast<TDateTime>(ms) / MSecsPerDay;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    const TDateTime date = EncodeDate(year, month, day);
    const TDateTime time = EncodeTime(hour, minute, second, msec);
    // For dates before the origin the time is subtracted so the fraction still reads as time of
    // day: 29 December 1899 (-1) at 06:00 (0.25) gives -1.25.
    return date >= 0 ? date + time : date - time;
}

namespace {
// Values beyond any date (a damaged file) are held to a range whose milliseconds fit 64 bits.
constexpr double kMaxDays = 1e9;
double Sane(TDateTime value) {
    // NaN becomes 0 and an infinity the nearest bound; 1e9 days is 8.64e16 ms, far below the int64
    // limit.
    if (!std::isfinite(value)) return std::isnan(value) ? 0 : (value > 0 ? kMaxDays : -kMaxDays);
    return std::clamp(value, -kMaxDays, kMaxDays);
}
}  // namespace

int64_t DateTimeToMSecs(TDateTime value) {
    value = Sane(value);
    // The whole part counts days; the fraction is always a time of day, also for negative
    // values (the date of -1.25 is -1, its time 0.25).
    const double whole = std::trunc(value);
    const double frac = std::fabs(value - whole);
    const int64_t timeMs = std::llround(frac * MSecsPerDay);
    const int64_t days = static_cast<int64_t>(whole);
    // Example: -1.25 splits into whole -1 and time 21600000 ms, giving -86400000 - 21600000 =
    // -108000000; MSecsToDateTime divides that back to -1.25.
    return days * MSecsPerDay + (value < 0 ? -timeMs : timeMs);
}

TDateTime MSecsToDateTime(int64_t msecs) {
    return static_cast<double>(msecs) / MSecsPerDay;
}

DateTimeParts DecodeDateTime(TDateTime value) {
    value = Sane(value);
    const double whole = std::trunc(value);
    int64_t days = static_cast<int64_t>(whole);
    int64_t timeMs = std::llround(std::fabs(value - whole) * MSecsPerDay);
    if (timeMs >= MSecsPerDay) {  // 23:59:59.9996 rounds into the next day
        timeMs -= MSecsPerDay;
        // For a negative value the carried day moves one further from zero, matching how its time
        // is counted.
        days += value < 0 ? -1 : 1;
    }
    DateTimeParts p;
    // The day count is relative to 30 December 1899, so kEpochOffset is added back before the
    // civil conversion.
    CivilFromDays(days + kEpochOffset, p.year, p.month, p.day);
    p.msec = static_cast<int>(timeMs % 1000);
    timeMs /= 1000;
    p.second = static_cast<int>(timeMs % 60);
    timeMs /= 60;
    p.minute = static_cast<int>(timeMs % 60);
    p.hour = static_cast<int>(timeMs / 60);
    return p;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    const DateTimeParts p = DecodeDateTime(value);
    year = p.year;
    month = p.month;
    day = p.day;
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
    const DateTimeParts p = DecodeDateTime(value);
    hour = p.hour;
    minute = p.minute;
    second = p.second;
    msec = p.msec;
}

int DayOfWeek(TDateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    const int64_t days = DaysFromCivil(p.year, p.month, p.day);  // 1970-01-01, a Thursday, is 0
    // Adding 4 makes Thursday 4 with Sunday 0; the second +7 and % 7 keep days before 1970
    // non-negative, so -1 gives 3, a Wednesday.
    const int64_t dow = ((days + 4) % 7 + 7) % 7;                // 0 = Sunday
    return static_cast<int>(dow) + 1;
}

int DayOfTheWeek(TDateTime value) {
    const int d = DayOfWeek(value);  // 1 = Sunday
    return d == 1 ? 7 : d - 1;
}

}  // namespace zuv

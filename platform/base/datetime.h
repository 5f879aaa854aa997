#pragma once
// Date-time values: a double whose whole part counts days since 30 December 1899 and whose
// fraction is the time of day (local wall time). Durations count days as well.
#include <cstdint>
#include <stdexcept>

namespace zuv {

using TDateTime = double;

constexpr int64_t MSecsPerDay = 86'400'000;
constexpr int64_t SecsPerDay = 86'400;

// Raised by conversions given an impossible date or time, and by text conversions.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, msec = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidDate(int year, int month, int day);
// Days from 1 January 1970 (day 0) to a date of the proleptic Gregorian calendar, negative
// before it; any year an int holds, the date not checked.
int64_t DaysFromCivil(int year, int month, int day);

// Throw EConvertError for values out of range (years 1..9999).
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);

// The value rounded to the nearest millisecond, then split. A negative value keeps its
// time of day as the positive fraction (-1.25 is 29 December 1899, 06:00).
DateTimeParts DecodeDateTime(TDateTime value);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);

// Milliseconds since 30 December 1899 00:00, rounded to the nearest millisecond.
int64_t DateTimeToMSecs(TDateTime value);
TDateTime MSecsToDateTime(int64_t msecs);

// 1 = Sunday … 7 = Saturday.
int DayOfWeek(TDateTime value);
// 1 = Monday … 7 = Sunday.
int DayOfTheWeek(TDateTime value);

}  // namespace zuv

/*
 * Checks date serial arithmetic, in which 0 is 30 December 1899, whole units count days and the
 * fraction is the time of day. The tests cover encoding and decoding with weekdays, the time of
 * day on negative serials, millisecond rounding, the refusal of invalid dates and times, and
 * inputs that are not finite.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "platform/base/datetime.h"

using namespace zuv;

namespace {

struct KnownDate {
    int y, m, d;
    double serial;
    int dayOfWeek;  // 1 = Sunday
};

// Serial 61 for 1 March 1900 is 2 for 1 January plus 31 days of January and 28 of February; the
// table also covers negative serials, leap days and years 1 and 9999.
const KnownDate kKnownDates[] = {
    {1899, 12, 30, 0.0, 7},  {1900, 1, 1, 2.0, 2},     {1900, 3, 1, 61.0, 5},
    {2000, 1, 1, 36526.0, 7}, {2000, 2, 29, 36585.0, 3}, {2001, 9, 11, 37145.0, 3},
    {1899, 12, 29, -1.0, 6}, {2026, 12, 14, 46370.0, 2}, {1, 1, 1, -693593.0, 2},
    {9999, 12, 31, 2958465.0, 6},
};

}  // namespace

TEST(DateTime, KnownDatesEncodeDecodeAndWeekday) {
    for (const auto& k : kKnownDates) {
        SCOPED_TRACE(std::to_string(k.y) + "-" + std::to_string(k.m) + "-" + std::to_string(k.d));
        EXPECT_DOUBLE_EQ(EncodeDate(k.y, k.m, k.d), k.serial);
        int y, m, d;
        DecodeDate(k.serial, y, m, d);
        EXPECT_EQ(y, k.y);
        EXPECT_EQ(m, k.m);
        EXPECT_EQ(d, k.d);
        // Moving 0.75 away from zero keeps the same day on both signs: -1.75 is still 29 December,
        // because a negative serial's fraction counts forward from that day's midnight.
        EXPECT_EQ(DayOfWeek(k.serial >= 0 ? k.serial + 0.75 : k.serial - 0.75), k.dayOfWeek);
        EXPECT_EQ(DayOfTheWeek(k.serial), k.dayOfWeek == 1 ? 7 : k.dayOfWeek - 1);
    }
}

TEST(DateTime, TimeOfDayAndNegativeValues) {
    // Noon of 1 January 2000, and 06:00 of 29 December 1899 held as -1.25.
    const auto p = DecodeDateTime(36526.5);
    EXPECT_EQ(p.hour, 12);
    EXPECT_EQ(p.minute, 0);
    // -1.25 splits into day -1, which is 29 December, and a fraction of 0.25, which is 6 hours
    // after midnight.
    const auto n = DecodeDateTime(-1.25);
    EXPECT_EQ(n.day, 29);
    EXPECT_EQ(n.hour, 6);
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);
    EXPECT_NEAR(EncodeDateTime(2024, 2, 29, 23, 59, 59, 999), 45351.0 + 86399.999 / 86400.0, 1e-9);
}

TEST(DateTime, MillisecondsRoundToNearestNotDown) {
    // 10:00:01 computed by arithmetic lands a hair below the exact millisecond.
    const double t = EncodeTime(10, 0, 0, 0) + 1.0 / 86400.0;
    EXPECT_EQ(DateTimeToMSecs(t), 36'001'000);
    // 1e-10 of a day is under a hundredth of a millisecond, so rounding carries into the next day
    // at hour 0.
    const double almostMidnight = 1.0 - 0.0000000001;  // 23:59:59.99999…
    const auto p = DecodeDateTime(40000.0 + almostMidnight);
    EXPECT_EQ(p.day, DecodeDateTime(40001.0).day);
    EXPECT_EQ(p.hour, 0);
    EXPECT_EQ(DateTimeToMSecs(EncodeTime(0, 10, 30, 0)), 630'000);
    // 629.9996 s is 629,999.6 ms, which rounds up to 630,000.
    EXPECT_EQ(DateTimeToMSecs(629.9996 / 86400.0), 630'000);
    EXPECT_EQ(MSecsToDateTime(DateTimeToMSecs(36526.5)), 36526.5);
}

TEST(DateTime, InvalidPartsAreRefused) {
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2023, 13, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
}

TEST(DateTime, ValuesBeyondAnyDateNeverOverflow) {
    // What a damaged 10-byte real can hold: no crash, no undefined arithmetic.
    for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300}) {
        // Infinities, NaN and ±1e300 must stay within 1e9 days' worth of milliseconds, and NaN
        // must give 0.
        const int64_t ms = DateTimeToMSecs(v);
        EXPECT_LE(std::llabs(ms), static_cast<int64_t>(1e9) * MSecsPerDay);
        (void)DecodeDateTime(v);
        (void)DayOfWeek(v);
    }
    EXPECT_EQ(DateTimeToMSecs(std::numeric_limits<double>::quiet_NaN()), 0);
}

/*
 * Checks formatting and parsing under the settings ResetFormatSettings restores: d.m.yyyy dates,
 * comma decimals, space thousands, Czech day names, decimal and hexadecimal integers, and
 * locale-aware case and UTF-8 cutting.
 */
#include <gtest/gtest.h>

#include "platform/base/format.h"

using namespace zuv;

TEST(Format, CzechDateAndTime) {
    // Each test resets the settings first, so it does not depend on settings another test left
    // changed.
    ResetFormatSettings();
    const double t = EncodeDateTime(2026, 3, 5, 7, 4, 9);
    EXPECT_EQ(DateToStr(t), "5.3.2026");
    EXPECT_EQ(TimeToStr(t), "7:04:09");
    EXPECT_EQ(DateTimeToStr(t), "5.3.2026 7:04:09");
    // A value with no time fraction prints only the date.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2026, 3, 5)), "5.3.2026");
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn:ss", t), "05.03.2026 07:04:09");
    // "mm" right after "hh" reads as minutes, giving 04 instead of the month 03.
    EXPECT_EQ(FormatDateTime("hh:mm", t), "07:04");
    EXPECT_EQ(FormatDateTime("dddd", t), "čtvrtek");
}

TEST(Format, FloatsAndAmountPattern) {
    ResetFormatSettings();
    struct Case {
        const char* pattern;
        double value;
        const char* text;
    } cases[] = {
        {"0.00", 0, "0,00"},        {"0.00", 1.5, "1,50"},       {"0.00", 0.125, "0,13"},
        {"0.00", 0.285, "0,29"},    {"0.00", -2.004, "-2,00"},   {"0.00", -0.001, "0,00"},
        {"0.00", 1234567.891, "1234567,89"}, {"0.00", 9.995, "10,00"}, {"0", 2.5, "3"},
        {"#,##0.00", 1234567.5, "1 234 567,50"}, {"0.0#", 1.25, "1,25"}, {"0.0#", 1.2, "1,2"},
    };
    // Halves round up in magnitude: 0.125 gives 0,13, 0.285 gives 0,29, 9.995 gives 10,00 and 2.5
    // gives 3; -0.001 prints without a sign, and "#" drops an unneeded digit (1.2 gives 1,2).
    for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.pattern, c.value), c.text) << c.pattern << " " << c.value;
    EXPECT_EQ(FloatToStr(1.5), "1,5");
    EXPECT_EQ(FloatToStr(100), "100");
    // With 15 significant digits, 0.1 + 0.2 prints as 0,3 and 1/3 as fifteen threes.
    EXPECT_EQ(FloatToStr(0.1 + 0.2), "0,3");
    EXPECT_EQ(FloatToStr(1.0 / 3.0), "0,333333333333333");
}

TEST(Format, TextToNumbers) {
    ResetFormatSettings();
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"42", true, 42},    {" -7 ", true, -7},   {"0x1F", true, 31},  {"0X10", true, 16},
        {"$ff", true, 255},  {"$FFFFFFFF", true, -1}, {"abc", false, 0}, {"", false, 0},
        {"12a", false, 0},   {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN}, {"0x", false, 0},
        {"-$1", true, -1},   {"-$80000000", false, 0},  {"-0x80000000", false, 0},   {"$80000000", true, INT32_MIN},
        {"-$7FFFFFFF", true, -INT32_MAX},
    };
    for (const auto& c : cases) {
        int v = 0;
        // Hexadecimal takes 0x, 0X or $ and wraps at 32 bits ($FFFFFFFF gives -1), while decimal
        // 2147483648 and the negated -$80000000 are refused; a bare "0x" fails.
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_THROW(StrToInt("x1"), EConvertError);
    try {
        StrToInt("x1");
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'x1' is not a valid integer value");
    }
    // Only the comma is accepted as the decimal separator, so "1.5" throws.
    EXPECT_DOUBLE_EQ(StrToFloat("1,5"), 1.5);
    EXPECT_THROW(StrToFloat("1.5"), EConvertError);
}

TEST(Format, LocaleAwareCaseAndUtf8Cut) {
    // Upper and lower case also convert Czech letters with diacritics.
    EXPECT_EQ(AnsiUpperCase("žluťoučký kůň"), "ŽLUŤOUČKÝ KŮŇ");
    EXPECT_EQ(AnsiLowerCase("ŘEŠENÍ"), "řešení");
    EXPECT_TRUE(AnsiSameText("Připojení", "PŘIPOJENÍ"));
    // The limit counts bytes: ě takes two, so 3 bytes keep ě instead of splitting š.
    EXPECT_EQ(Utf8Cut("ěšč", 3), "ě");  // never half a character
    EXPECT_EQ(Utf8Cut("abc", 5), "abc");
}

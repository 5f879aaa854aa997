// Impulse pricing over real tariff files: day types, holidays, band edges, graded impulses.
#include <gtest/gtest.h>

#include "monitor/records/pricing.h"
#include "monitor/records/tarif.h"
#include "tests/records/records_fixture.h"

using namespace zuv;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Before each test, writes per-entry tariff files for lists 2 to 9, a holiday list and one common
// tariff into the fixture's folder.
class Pricing : public zuvtest::RecordsTest {
protected:
    void SetUp() override {
        // The base SetUp runs first, so the program folder is in place before any tariff is saved.
        RecordsTest::SetUp();
        // Each row is start, end, impulse length and price, with prices written with a decimal
        // comma; the Monday and Friday cases read these bands.
        const Rows workday = {{"0:00", "7:59", "120", "1,00"}, {"8:00", "16:59", "60", "2,00"},
                              {"17:00", "23:59", "180", "0,50"}};
        for (int list = 2; list <= 6; ++list) Save("Praha", list, workday);
        // The Saturday and Sunday cases expect this 300 and 0.8.
        Save("Praha", 7, {{"0:00", "23:59", "300", "0,80"}});
        Save("Praha", 8, {{"0:00", "23:59", "300", "0,80"}});
        // The 24.12.2024 holiday, a Tuesday, expects this list's 600 and 0.1.
        Save("Praha", 9, {{"0:00", "23:59", "600", "0,10"}});
        // 1.5.2024 is then priced as a workday, because HolidayKey yields "1.5." with its stop.
        SaveHolidays({"24.12.", "1.5"});  // the second lacks its final full stop

        // Nothing covers 16:59:00 to 16:59:59, so 16:59:30 finds no band and warns.
        SaveAllDays("Mezera", {{"0:00", "16:58", "60", "1"}, {"17:00", "23:59", "60", "1"}});
        // Both bands cover 17:00, and an end of "17:00" lasts until 17:00:59, so the first-listed
        // band wins for that whole minute.
        SaveAllDays("Hranice", {{"0:00", "17:00", "60", "1"}, {"17:00", "23:59", "90", "3"}});
        // A band with an empty end, then an all-day band of length 0; the Table expects length 0,
        // price 4 and the warning box.
        SaveAllDays("Prazdne", {{"8:00", "", "60", "1"}, {"0:00", "23:59", "0", "4"}});
        // After the base length and price come pairs of impulse length and count: 60 s three times
        // (180 s), then 120 s twice (240 s); from 420 s of connection on, the base 180 s applies.
        SaveAllDays("Stupne", {{"0:00", "23:59", "180", "1,2", "60", "3", "120", "2"}}, 8);
        // An empty pair sits between the two; the 240 s case still gets 120, so the empty pair is
        // skipped.
        SaveAllDays("Mezery", {{"0:00", "23:59", "180", "1", "60", "3", "", "", "120", "2"}}, 10);
        // A pair of length 0 spans 0 s, so 10 s into the connection already gets the base 180.
        SaveAllDays("Nula", {{"0:00", "23:59", "180", "1", "0", "5"}}, 6);
        SaveAllDays("Spolecny", {{"0:00", "23:59", "45", "7"}});
        // A common tariff saved for list 2 only; the common-file case on a Monday expects its 30
        // and 9.
        Save("Tarif", 2, {{"0:00", "23:59", "30", "9"}}, 4, true);
    }

    // Row 0 is left empty as the header and data starts at row 1; cols must cover the widest row,
    // since SetCell writes every given cell.
    void Save(const std::string& entry, int list, const Rows& rows, int cols = 4, bool common = false) {
        TGridData g(cols, static_cast<int>(rows.size()) + 1);
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c) g.SetCell(static_cast<int>(c), static_cast<int>(r) + 1, rows[r][c]);
        SaveTarif(list, &g, TarifHeader{}, common ? TTarifName::CommonTarif() : TTarifName::Entry(entry));
    }
    // The same rows on lists 2 to 9, so weekdays, weekends and holidays all get the same bands.
    void SaveAllDays(const std::string& entry, const Rows& rows, int cols = 4) {
        for (int list = 2; list <= 9; ++list) Save(entry, list, rows, cols);
    }
};

// 8 January 2024 is a Monday.
TDateTime Monday(int h, int m, int s, int ms = 0) { return EncodeDateTime(2024, 1, 8, h, m, s, ms); }

// The caption|icon|text box that cases marked warned expect.
constexpr const char* kNoTariff = "Upozornění|warning|Pro tento čas není nadefinován tarif!";

}  // namespace

TEST_F(Pricing, Table) {
    // The connection start for the graded cases; the context fields are the common-file flag,
    // TimeForConnection in seconds and the start.
    const TDateTime start = Monday(10, 0, 0);
    // Worked graded cases: 170 s plus 10 s of TimeForConnection reaches the 180 s span and gives
    // 120; 10:00:00.900 to 10:03:00.100 cut to whole seconds is 180 s, again 120; 23:58 to 00:01
    // the next day is 180 s across midnight.
    struct Case {
        const char* what;
        const char* entry;
        TDateTime moment;
        TPricingContext context;
        int length;
        double price;
        bool warned;
    } cases[] = {
        {"workday", "Praha", Monday(10, 0, 0), {}, 60, 2.0, false},
        {"Friday", "Praha", EncodeDateTime(2024, 1, 12, 10, 0, 0), {}, 60, 2.0, false},
        {"Saturday", "Praha", EncodeDateTime(2024, 1, 6, 10, 0, 0), {}, 300, 0.8, false},
        {"Sunday", "Praha", EncodeDateTime(2024, 1, 7, 10, 0, 0), {}, 300, 0.8, false},
        {"holiday on a Tuesday", "Praha", EncodeDateTime(2024, 12, 24, 10, 0, 0), {}, 600, 0.1, false},
        {"holiday key without its full stop", "Praha", EncodeDateTime(2024, 5, 1, 10, 0, 0), {}, 60, 2.0, false},
        {"band start :00", "Praha", Monday(8, 0, 0), {}, 60, 2.0, false},
        {"second before a band", "Praha", Monday(7, 59, 59), {}, 120, 1.0, false},
        {"band end :59", "Praha", Monday(16, 59, 0), {}, 60, 2.0, false},
        {"inside the end minute", "Praha", Monday(16, 59, 30), {}, 60, 2.0, false},
        {"next band", "Praha", Monday(17, 0, 0), {}, 180, 0.5, false},
        {"last second of the day", "Praha", Monday(23, 59, 59, 400), {}, 180, 0.5, false},
        {"midnight", "Praha", Monday(0, 0, 0), {}, 120, 1.0, false},
        {"gap between bands", "Mezera", Monday(16, 59, 30), {}, 0, 0, true},
        {"shared boundary: first band wins", "Hranice", Monday(17, 0, 0), {}, 60, 1, false},
        {"shared boundary minute", "Hranice", Monday(17, 0, 30), {}, 60, 1, false},
        {"after the shared minute", "Hranice", Monday(17, 1, 0), {}, 90, 3, false},
        {"no end, then length 0", "Prazdne", Monday(9, 0, 0), {}, 0, 4, true},
        {"missing tariff", "Nikdo", Monday(10, 0, 0), {}, 0, 0, false},
        {"one tariff, common file", "Nikdo", Monday(10, 0, 0), {true, 0, {}}, 30, 9, false},
        {"graded, no connection", "Stupne", Monday(10, 5, 0), {}, 180, 1.2, false},
        {"graded, not counting", "Stupne", Monday(10, 0, 0), {false, 0, 0.0}, 180, 1.2, false},
        {"graded at start", "Stupne", start, {false, 0, start}, 60, 1.2, false},
        {"graded, TimeForConnection", "Stupne", start, {false, 10, start}, 60, 1.2, false},
        {"graded 179 s", "Stupne", Monday(10, 2, 59), {false, 0, start}, 60, 1.2, false},
        {"graded 180 s = span", "Stupne", Monday(10, 3, 0), {false, 0, start}, 120, 1.2, false},
        {"graded 170 s + 10 s", "Stupne", Monday(10, 2, 50), {false, 10, start}, 120, 1.2, false},
        {"graded 419 s", "Stupne", Monday(10, 6, 59), {false, 0, start}, 120, 1.2, false},
        {"graded 420 s", "Stupne", Monday(10, 7, 0), {false, 0, start}, 180, 1.2, false},
        {"graded, whole seconds", "Stupne", Monday(10, 3, 0, 100), {false, 0, Monday(10, 0, 0, 900)}, 120, 1.2, false},
        {"graded across midnight", "Stupne", EncodeDateTime(2024, 1, 9, 0, 1, 0), {false, 0, Monday(23, 58, 0)}, 120,
         1.2, false},
        {"graded, empty pair skipped", "Mezery", Monday(10, 4, 0), {false, 0, start}, 120, 1, false},
        {"graded, pair of length 0", "Nula", Monday(10, 0, 10), {false, 0, start}, 180, 1, false},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so Boxes sees only this call's box.
        Journal().clear();
        // -1 shows whether the call wrote the price, so cases expecting 0 prove that it was set.
        double price = -1;
        EXPECT_EQ(GetImpulsLength(price, c.entry, c.moment, c.context), c.length) << c.what;
        EXPECT_DOUBLE_EQ(price, c.price) << c.what;
        EXPECT_EQ(Boxes(), c.warned ? std::vector<std::string>{kNoTariff} : std::vector<std::string>{}) << c.what;
    }
}

// With the common file requested but missing, the result is 0 with price 0 and no box.
TEST_F(Pricing, OneTariffWithoutItsFileIsSilent) {
    std::filesystem::remove(File("Tarif.dat"));
    double price = -1;
    EXPECT_EQ(GetImpulsLength(price, "Praha", Monday(10, 0, 0), {true, 0, {}}), 0);
    EXPECT_EQ(price, 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Pricing, CellsThatDoNotParse) {
    SaveAllDays("Spatny", {{"8:xx", "9:00", "60", "1"}});
    double price;
    // An unparsable band time, length or pair throws EConvertError instead of warning.
    EXPECT_THROW(GetImpulsLength(price, "Spatny", Monday(10, 0, 0), {}), EConvertError);
    SaveAllDays("Spatny", {{"0:00", "23:59", "šedesát", "1"}});
    EXPECT_THROW(GetImpulsLength(price, "Spatny", Monday(10, 0, 0), {}), EConvertError);
    SaveAllDays("Spatny", {{"0:00", "23:59", "60", "1", "x", "2"}}, 6);
    EXPECT_THROW(GetImpulsLength(price, "Spatny", Monday(10, 0, 0), {}), EConvertError);
    // Graded pairs whose span no 64-bit number holds are damage of the same kind.
    const std::string kMin = "-2147483648", kMax = "2147483647";
    // The spans are length times count: (2^31 - 1)^2 is about 4.61e18, and three of them sum to
    // about 1.38e19, above the int64 maximum of about 9.22e18; three spans of -2^31 × (2^31 - 1)
    // fall below the int64 minimum.
    struct Overflow {
        const char* what;
        std::vector<std::string> pairs;
        TPricingContext context;
    } overflows[] = {
        {"no connection: every pair is added", {kMax, kMax, kMax, kMax, kMax, kMax}, {}},
        {"counting: spans below the elapsed time", {kMin, kMax, kMin, kMax, kMin, kMax}, {false, 0, Monday(9, 0, 0)}},
    };
    for (const Overflow& o : overflows) {
        std::vector<std::string> row = {"0:00", "23:59", "60", "1"};
        row.insert(row.end(), o.pairs.begin(), o.pairs.end());
        // The column count follows the row, so every pair is saved.
        SaveAllDays("Spatny", {row}, static_cast<int>(row.size()));
        EXPECT_THROW(GetImpulsLength(price, "Spatny", Monday(10, 0, 0), o.context), EConvertError) << o.what;
    }
    // Two of the largest pairs still fit.
    SaveAllDays("Spatny", {{"0:00", "23:59", "60", "1", kMax, kMax, kMax, kMax}}, 8);
    // Two spans of (2^31 - 1)^2 sum to 2^63 - 2^33 + 2, just under the int64 maximum, so the base
    // 60 comes back.
    EXPECT_EQ(GetImpulsLength(price, "Spatny", Monday(10, 0, 0), {}), 60);
    // A price that is no number: the amount parser's warning, price 0, the length stands.
    SaveAllDays("Spatny", {{"0:00", "23:59", "60", "Kč"}});
    Journal().clear();
    EXPECT_EQ(GetImpulsLength(price, "Spatny", Monday(10, 0, 0), {}), 60);
    EXPECT_EQ(price, 0);
    // The box text comes from the amount parser, not from the pricing code.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Upozornění|warning|, není číslo"}));
}

// With wholeMinute set, a time without seconds means the last second of its minute, so "16:59" is
// 61199 and "0:00" is 59; given seconds stand, so "16:59:30" is 61170.
TEST(BandTimes, Parsing) {
    struct Case {
        const char* text;
        bool wholeMinute;
        int seconds;  // -1: not a time
    } cases[] = {
        {"8:00", false, 8 * 3600},      {"08:00", false, 8 * 3600},      {" 8:05", false, 8 * 3600 + 300},
        {"16:59", true, 61199},         {"23:59", true, 86399},          {"0:00", true, 59},
        {"16:59:30", true, 61170},      {"24:00", false, -1},            {"8:60", false, -1},
        {"8", false, -1},               {"", false, -1},                 {"8:", false, -1},
        {"8.00", false, -1},            {"123:00", false, -1},           {"_8:00", false, -1},
    };
    for (const Case& c : cases) {
        if (c.seconds < 0) {
            // Hour 24, minute 60, a missing minute part, a dot separator, a three-digit hour and a
            // leading non-space character all throw, while a leading space is accepted.
            EXPECT_THROW(ParseBandTime(c.text, c.wholeMinute), EConvertError) << c.text;
        } else {
            EXPECT_EQ(ParseBandTime(c.text, c.wholeMinute), c.seconds) << c.text;
        }
    }
    // The key is day.month. without zero padding and with a final full stop.
    EXPECT_EQ(HolidayKey(EncodeDate(2024, 5, 1)), "1.5.");
    EXPECT_EQ(HolidayKey(EncodeDate(2024, 12, 24)), "24.12.");
}

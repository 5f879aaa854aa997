// Totals of the connection list and the graph window's bars.
#include <gtest/gtest.h>

#include "monitor/recview/chart.h"
#include "monitor/recview/totals.h"
#include "tests/recview/recview_fixture.h"

using namespace zuv;
using namespace zuvtest;

namespace {

// Each test loads records through the path the connection list uses, then totals or charts the
// filled grid.
class Views : public RecordsTest {
protected:
    // Writes the records to Entry.dat and loads them for every entry ("*") into a 7-column grid.
    TGridData Load(const std::vector<ConnectionRecord>& records) {
        Write("Entry.dat", RecordBytes(records));
        TGridData grid(7, 1);
        LoadConnectionRecords(grid, "*", false, 0, 0);
        return grid;
    }
    static std::string Bars(const TChart& chart) {
        std::string out;
        for (const auto& b : chart.Bars)
            if (b.Value != 0) out += (out.empty() ? "" : " ") + b.Label + "=" + FormatFloat("0.##", b.Value);
        return out;
    }
};

TEST_F(Views, TotalsCountWholeDurations) {
    struct Case {
        const char* name;
        std::vector<ConnectionRecord> records;
        const char* time;
        int64_t impulses;
        const char* money;
    };
    // Durations are summed whole, so 20 h + 5 h and one call of 25 h both give 1 day 1:00:00.
    // Money is summed in cents as each row lists it, so 1.005 and 2.675 give 3,69.
    const Case cases[] = {
        {"no records", {}, "0 dní 0:00:00 hodin", 0, "0,00"},
        {"20 h and 5 h", {Call("A", 2024, 3, 5, 1, 0, 20 * 60, 10, 1.25), Call("A", 2024, 3, 6, 1, 0, 5 * 60, 5, 2.5)},
         "1 dní 1:00:00 hodin", 15, "3,75"},
        {"one call of 25 h", {Call("A", 2024, 3, 5, 1, 0, 25 * 60, 300, 1000.005)}, "1 dní 1:00:00 hodin", 300,
         "1000,01"},
        {"amounts as listed", {Call("A", 2024, 3, 5, 1, 0, 1, 1, 1.005), Call("A", 2024, 3, 5, 2, 0, 1, 1, 2.675)},
         "0 dní 0:02:00 hodin", 2, "3,69"},
    };
    for (const Case& c : cases) {
        const TConnectionTotals t = ConnectionTotals(Load(c.records));
        EXPECT_EQ(SecondsTimeText(t.Seconds), c.time) << c.name;
        EXPECT_EQ(t.Impulses, c.impulses) << c.name;
        EXPECT_EQ(CentsText(t.Cents), c.money) << c.name;
    }
    // Rows with texts of their own are read from their texts.
    TGridData texts(7, 3);
    texts.SetCell(4, 1, "23:00:00");
    texts.SetCell(5, 1, "7");
    texts.SetCell(6, 1, "1,50");
    texts.SetCell(4, 2, "2:00:00");
    const TConnectionTotals t = ConnectionTotals(texts);
    EXPECT_EQ(SecondsTimeText(t.Seconds), "1 dní 1:00:00 hodin");
    EXPECT_EQ(t.Impulses, 7);
    EXPECT_EQ(t.Cents, 150);
}

TEST(ListedCents, MatchesTheListedText) {
    for (double v : {0.0, 0.005, 0.015, 1.005, 2.675, 1.115, 10.125, 1234.565, 0.994999, -1.005, 99999.995, 1e13 + 0.25,
                     123456789.125, 0.1 + 0.2}) {
        std::string text = FormatFloat("#0.00", v);
        int64_t cents = -1;
        EXPECT_TRUE(ListedCents(v, cents)) << v;
        // The cents must print as whatever FormatFloat shows; "-0,00" counts as "0,00", since a
        // cent value of 0 has no sign.
        EXPECT_EQ(CentsText(cents), text == "0,00" || text == "-0,00" ? "0,00" : text) << v;
    }
    // Cents that do not fit 64 bits are not made up.
    for (double v : {1e17, -1e17, 1e300}) {
        int64_t cents = -1;
        EXPECT_FALSE(ListedCents(v, cents)) << v;
        EXPECT_EQ(cents, 0) << v;
    }
}

TEST_F(Views, ChartBars) {
    struct Case {
        const char* name;
        int kind;
        std::vector<ConnectionRecord> records;
        const char* bars;  // bars with a value other than 0
    };
    // Day bars follow the list: a record goes whole to its end day, and a new bar opens whenever
    // the day changes, so 5.3. appears twice. Hour h is labelled "h.hod" and midnight's hour
    // "24.hod", so 13:30 for 120 minutes gives 30, 60 and 30. The 25-hour call passes 10:00 twice,
    // so 10.hod gets 120.
    const Case cases[] = {
        {"three on the 5th, one on the 6th", ckCost,
         {Call("A", 2024, 3, 5, 8, 0, 10, 1, 1), Call("A", 2024, 3, 5, 9, 0, 10, 1, 2), Call("A", 2024, 3, 5, 10, 0, 10, 1, 3),
          Call("A", 2024, 3, 6, 8, 0, 10, 1, 4)},
         "5.3.=6 6.3.=4"},
        {"impulses per day", ckImpulses, {Call("A", 2024, 3, 5, 8, 0, 10, 7), Call("A", 2024, 12, 15, 8, 0, 10, 3)},
         "5.3.=7 15.12.=3"},
        {"a record crossing midnight goes whole to its end day", ckCost, {Call("A", 2024, 3, 5, 23, 0, 120, 4, 8)},
         "6.3.=8"},
        {"a record crossing midnight shares the bar of the next one ending that day", ckImpulses,
         {Call("A", 2024, 3, 5, 23, 0, 120, 4, 8), Call("A", 2024, 3, 6, 8, 0, 10, 3, 1)}, "6.3.=7"},
        {"records out of order open bars again", ckImpulses,
         {Call("A", 2024, 3, 5, 8, 0, 1, 1), Call("A", 2024, 3, 6, 8, 0, 1, 2), Call("A", 2024, 3, 5, 9, 0, 1, 3)},
         "5.3.=1 6.3.=2 5.3.=3"},
        {"23:50 for 20 minutes", ckHours, {Call("A", 2024, 3, 5, 23, 50, 20)}, "23.hod=10 24.hod=10"},
        {"13:30 for 2 hours", ckHours, {Call("A", 2024, 3, 5, 13, 30, 120)}, "13.hod=30 14.hod=60 15.hod=30"},
        {"a call of 25 hours fills every hour", ckHours, {Call("A", 2024, 3, 5, 10, 0, 25 * 60)},
         "1.hod=60 2.hod=60 3.hod=60 4.hod=60 5.hod=60 6.hod=60 7.hod=60 8.hod=60 9.hod=60 10.hod=120 11.hod=60 "
         "12.hod=60 13.hod=60 14.hod=60 15.hod=60 16.hod=60 17.hod=60 18.hod=60 19.hod=60 20.hod=60 21.hod=60 "
         "22.hod=60 23.hod=60 24.hod=60"},
        {"Monday and Sunday", ckWeekdays, {Call("A", 2024, 3, 4, 8, 0, 30), Call("A", 2024, 3, 10, 8, 0, 45)},
         "Po=30 Ne=45"},
        {"Sunday 23:00 to Monday 1:00", ckWeekdays, {Call("A", 2024, 3, 10, 23, 0, 120)}, "Po=60 Ne=60"},
        {"Friday 12:00 to Monday 12:00 gives the weekend its days", ckWeekdays, {Call("A", 2024, 3, 8, 12, 0, 3 * 1440)},
         "Po=720 Pá=720 So=1440 Ne=1440"},
        {"no records", ckCost, {}, ""},
        {"another kind draws nothing", 4, {Call("A", 2024, 3, 5, 8, 0, 10)}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Bars(BuildChart(c.kind, Load(c.records))), c.bars) << c.name;

    // An empty list still gives 24 hour bars, with hour 0 last as 24.hod, and 7 weekday bars.
    EXPECT_EQ(BuildChart(ckHours, Load({})).Bars.size(), 24u);
    EXPECT_EQ(BuildChart(ckHours, Load({})).Bars[23].Label, "24.hod");
    EXPECT_EQ(BuildChart(ckWeekdays, Load({})).Bars.size(), 7u);
    EXPECT_EQ(BuildChart(ckHours, Load({})).Title, "Přehled volání ve dni [min]");
    EXPECT_EQ(BuildChart(ckWeekdays, Load({})).Title, "Přehled volání v týdnu [min]");
    EXPECT_EQ(BuildChart(ckCost, Load({})).Title, "Náklady na spojení za zvolené období v Kč");
    EXPECT_EQ(BuildChart(ckImpulses, Load({})).Title, "Počet impulsů za zvolené období");
}

TEST_F(Views, ARecordAtMidnightCountsAtMidnight) {
    // Listed without a time, such a record still starts its day's first hour.
    const ConnectionRecord r = Call("A", 2024, 3, 5, 0, 0, 90);
    TGridData grid = Load({r});
    EXPECT_EQ(grid.Cell(2, 1), "5.3.2024");
    EXPECT_EQ(Bars(BuildChart(ckHours, grid)), "1.hod=30 24.hod=60");
    EXPECT_EQ(Bars(BuildChart(ckWeekdays, grid)), "Út=90");
}

}  // namespace

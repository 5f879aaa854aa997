// Damaged data files whose values no connection can reach: what the user is shown is the
// damage handled or a true figure, never a number made from an overflow.
#include <gtest/gtest.h>

#include <functional>

#include "monitor/records/pricing.h"
#include "monitor/records/sums.h"
#include "monitor/recview/totals.h"
#include "tests/recview/recview_fixture.h"

using namespace zuv;
using namespace zuvtest;

namespace {

class DamagedFiles : public RecordsTest {};

// 1e300 and 36526.5 (1 January 2000, 12:00) as extended reals; a zero.
const std::string k1e300 = Bytes({5, 0x00, 0xE0, 0xAC, 0x03, 0x40, 0xE4, 0x21, 0xBF, 0xE3, 0x43});
const std::string kNoon = Bytes({5, 0, 0, 0, 0, 0, 0x80, 0xAE, 0x8E, 0x0E, 0x40});
const std::string kZero = Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
const std::string kNaN = Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F});

// One "Suma.dat" list of the entry "Praha" with the given time and cost.
std::string SumsList(const std::string& time, const std::string& cost) {
    return Bytes({1}) + ShortString("Praha") + ShortString("1.1.2000") + time + Bytes({2, 7}) + cost + kZero +
           Bytes({0});
}

// One connection record of "Praha" at noon with the given cost.
std::string Record(const std::string& cost) {
    return ShortString("Praha") + kNoon + kNoon + kZero + Bytes({2, 1}) + cost;
}

// A tariff whose every day has one band over the whole day with the given cells.
std::string Tariff(const std::vector<std::string>& cells) {
    std::string day = Bytes({1, 2, static_cast<int>(cells.size())});
    for (const std::string& c : cells) day += ShortString(c);
    day += Bytes({0});
    std::string file = Bytes({1, 0});
    for (int list = 2; list <= 9; ++list) file += day;
    return file;
}

// What the overview's sums page shows of "Praha" after loading the sums.
std::string ShownSums() {
    std::vector<TSuma> sums = {{"Praha", "", 0, 0, 0, 0}};
    std::string shown;
    try {
        LoadSums(sums);
    } catch (const EReadError& e) {
        shown = std::string(e.what()) + ": ";
    }
    return shown + DaysTimeText(sums[0].TotalTime) + " | " + FormatAmount(sums[0].TotalCost);
}

// The money total of the overview's connection list.
std::string ShownListTotal() {
    TGridData grid(7, 1);
    LoadConnectionRecords(grid, "*", false, 0, 0);
    return MoneyText(ConnectionTotals(grid));
}

// The impulse length priced at noon, or the conversion error.
std::string PricedImpulse() {
    double price = 0;
    TPricingContext oneTarif;
    oneTarif.OneTarif = true;
    try {
        return IntToStr(GetImpulsLength(price, "Praha", 36526.5, oneTarif));
    } catch (const EConvertError& e) {
        return e.what();
    }
}

TEST_F(DamagedFiles, Cases) {
    const std::string twoTimes1e300 = "2" + std::string(300, '0') + ",00";
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;
        std::function<std::string()> shown;
        std::string expected;
        bool keptAside;  // a copy "<file>.damaged" is made
    };
    const Case cases[] = {
        {"sums with a total time of 1e300 days", "Suma.dat", SumsList(k1e300, kZero), ShownSums,
         "Invalid property value: 0 dní 0:00:00 hodin | 0,00", true},
        {"sums with a total cost that is no number", "Suma.dat", SumsList(kZero, kNaN), ShownSums,
         "Invalid property value: 0 dní 0:00:00 hodin | 0,00", true},
        {"sums with a total cost of 1e300", "Suma.dat", SumsList(kZero, k1e300), ShownSums,
         "0 dní 0:00:00 hodin | 1" + std::string(300, '0') + ",00", false},
        {"two records costing 1e300 each", "Entry.dat", Record(k1e300) + Record(k1e300), ShownListTotal,
         twoTimes1e300, false},
        {"1e300 after a record of 1.50", "Entry.dat", Record(Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F})) +
                                                           Record(k1e300),
         ShownListTotal, "1" + std::string(300, '0') + ",00", false},
        {"a tariff length of -$80000000", "Tarif.dat", Tariff({"0:00", "23:59", "-$80000000", "1"}), PricedImpulse,
         "'-$80000000' is not a valid integer value", false},
        {"a graded length of -$80000000", "Tarif.dat",
         Tariff({"0:00", "23:59", "60", "1", "-$80000000", "2"}), PricedImpulse,
         "'-$80000000' is not a valid integer value", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* f : {"Suma.dat", "Suma.dat.damaged", "Entry.dat", "Tarif.dat"}) std::filesystem::remove(File(f));
        Write(c.file, c.bytes);
        EXPECT_EQ(c.shown(), c.expected);
        EXPECT_EQ(Exists(std::string(c.file) + ".damaged"), c.keptAside);
        if (c.keptAside) {
            EXPECT_EQ(Read(std::string(c.file) + ".damaged"), c.bytes);
        }
    }
}

}  // namespace

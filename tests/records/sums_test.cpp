// Running sums ("Suma.dat"), the amount parser and the flat-rate overage.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

#include "monitor/records/filer.h"
#include "monitor/records/sums.h"
#include "monitor/records/tarif.h"
#include "tests/records/records_fixture.h"

using namespace zuv;
using zuvtest::Bytes;
using zuvtest::Hex;
using zuvtest::ShortString;

namespace {

class Sums : public zuvtest::RecordsTest {};

struct AmountCase {
    const char* text;
    double value;
    const char* warning;  // the box text with "," as the separator; nullptr: no box
};

const AmountCase kAmountCases[] = {
    {"5", 5, nullptr},
    {"12,50", 12.5, nullptr},
    {"12.50", 12.5, nullptr},
    {"12,50 Kč", 12.5, nullptr},
    {"Kč 5", 0.5, nullptr},           // the leftmost non-digit, wherever it stands, is the point
    {"1 234,50", 1.2345, nullptr},    // a blank thousands separator becomes the point
    {"-5", 0.5, nullptr},
    {"0,00", 0, nullptr},
    {"2,6", 2.6, nullptr},
    {"", 0, " není číslo"},
    {"Kč", 0, ", není číslo"},
    {"-", 0, ", není číslo"},
};

}  // namespace

TEST_F(Sums, StrToAmountWithEitherDecimalSeparator) {
    for (char separator : {',', '.'}) {
        FormatSettings().DecimalSeparator = separator;
        for (const AmountCase& c : kAmountCases) {
            Journal().clear();
            EXPECT_DOUBLE_EQ(StrToAmount(c.text), c.value) << c.text << " with " << separator;
            const auto boxes = Boxes();
            if (!c.warning) {
                EXPECT_TRUE(boxes.empty()) << c.text;
                continue;
            }
            std::string text = c.warning;
            if (text[0] == ',') text[0] = separator;
            ASSERT_EQ(boxes.size(), 1u) << c.text;
            EXPECT_EQ(boxes[0], "Upozornění|warning|" + text);
        }
    }
}

TEST_F(Sums, AmountPattern) {
    EXPECT_EQ(FormatAmount(0), "0,00");
    EXPECT_EQ(FormatAmount(12.5), "12,50");
    EXPECT_EQ(FormatAmount(1234.567), "1234,57");
    EXPECT_EQ(FormatAmount(0.125), "0,13");
    // Totals read from a damaged "Suma.dat" may be infinite.
    EXPECT_EQ(FormatAmount(std::numeric_limits<double>::infinity()), "INF");
    EXPECT_EQ(FormatAmount(-std::numeric_limits<double>::infinity()), "-INF");
}

TEST_F(Sums, SavedBytesAndLoadingIntoTheEntriesThatExist) {
    std::vector<TSuma> saved = {{"Praha", "1.1.2000", 0.5, 200, 1.0, 0},
                                {"Brno", "", 0.25, 3, 4.5, 1.2}};
    SaveSums(saved);
    const std::string bytes = Read("Suma.dat");
    const std::string first = Bytes({1}) + ShortString("Praha") + ShortString("1.1.2000") +
                              Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F}) + Bytes({3, 0xC8, 0}) +
                              Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}) + Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) +
                              Bytes({0});
    EXPECT_EQ(Hex(bytes.substr(0, first.size())), Hex(first));

    std::vector<TSuma> loaded = {{"Brno", "", 0, 0, 0, 0}, {"Ostrava", "x", 9, 9, 9, 9}};
    LoadSums(loaded);
    EXPECT_EQ(loaded[0].Since, "");
    EXPECT_EQ(loaded[0].TotalTime, 0.25);
    EXPECT_EQ(loaded[0].TotalImpulses, 3);
    EXPECT_EQ(loaded[0].TotalCost, 4.5);
    EXPECT_EQ(loaded[0].OverFlatCost, 1.2);
    EXPECT_EQ(loaded[1].TotalImpulses, 9);  // no list of that name
    // The sums of an entry that is gone vanish at the next save.
    SaveSums(loaded);
    std::vector<TSuma> praha = {{"Praha", "", 0, 0, 0, 0}};
    LoadSums(praha);
    EXPECT_EQ(praha[0].TotalImpulses, 0);
}

TEST_F(Sums, LaterListsOverwriteAndOddFilesAreHandled) {
    SaveSums({{"A", "1.1.2001", 1, 1, 1, 0}, {"A", "2.2.2002", 2, 2, 2, 0}});
    std::vector<TSuma> sums = {{"A", "", 0, 0, 0, 0}};
    LoadSums(sums);
    EXPECT_EQ(sums[0].Since, "2.2.2002");
    EXPECT_EQ(sums[0].TotalImpulses, 2);

    // A value that does not begin a list ends reading; what was read stays.
    const std::string one = Read("Suma.dat").substr(0, Read("Suma.dat").size() / 2);
    Write("Suma.dat", one + ShortString("junk"));
    sums = {{"A", "", 0, 0, 0, 0}};
    LoadSums(sums);
    EXPECT_EQ(sums[0].TotalImpulses, 1);

    // A list cut short fails, after the earlier lists were taken.
    Write("Suma.dat", one + one.substr(0, 12));
    sums = {{"A", "", 0, 0, 0, 0}};
    EXPECT_THROW(LoadSums(sums), EReadError);
    EXPECT_EQ(sums[0].TotalImpulses, 1);

    Write("Suma.dat", "");
    sums = {{"A", "kept", 5, 5, 5, 5}};
    EXPECT_NO_THROW(LoadSums(sums));
    EXPECT_EQ(sums[0].Since, "kept");
    std::filesystem::remove(File("Suma.dat"));
    EXPECT_NO_THROW(LoadSums(sums));
    EXPECT_EQ(sums[0].TotalImpulses, 5);
}

TEST_F(Sums, SaveFailsWithACreateErrorWhenTheFolderIsGone) {
    SetProgramDir((dir / "gone").string());
    EXPECT_THROW(SaveSums({{"A", "", 0, 0, 0, 0}}), EFCreateError);
}

TEST(FlatRate, OverFlatCostIsRecomputedFromTheTotal) {
    const double minute = 1.0 / (24 * 60);
    struct Case {
        double totalMinutes;
        int freeMinutes;
        bool unlimited;
        double before, expected;
    } cases[] = {
        {61.5, 60, false, 0, 2 * 1.2},           // 59 min + 2 min 30 s
        {62.25, 60, false, 2.4, 3 * 1.2},        // + 45 s
        {62.0, 60, false, 0, 2 * 1.2},           // exactly 62 min
        {25 * 60, 600, false, 0, 900 * 1.2},     // whole days count
        {59.0, 60, false, 0.7, 0.7},             // not above: left as it was
        {60.0, 60, false, 0.7, 0.7},
        {500.0, 60, true, 0.7, 0.7},             // unlimited: never changes
    };
    for (const Case& c : cases) {
        TSuma sum("A", "", c.totalMinutes * minute, 0, 0, c.before);
        TarifHeader header;
        header.Unlimited = c.unlimited;
        header.FreeMinutes = c.freeMinutes;
        header.PricePerExtraMinute = 1.2;
        RecomputeOverFlatCost(sum, header);
        EXPECT_DOUBLE_EQ(sum.OverFlatCost, c.expected) << c.totalMinutes;
    }
    EXPECT_EQ(StartedMinutesAbove(60 * 60000 + 1, 60), 1);
    EXPECT_EQ(StartedMinutesAbove(60 * 60000, 60), 0);
}

// A truncated "Suma.dat": loading takes the sums before the damage and keeps the file beside
// itself at once (the next save would lose the sums behind the damage); the box names the copy,
// once, and the save then replaces the file.
TEST_F(Sums, ADamagedFileIsKeptBeforeTheNextSave) {
    SaveSums({{"A", "1.1.2001", 1, 1, 1, 0}, {"B", "2.2.2002", 2, 2, 2, 0}});
    const std::string whole = Read("Suma.dat");
    struct Case {
        const char* name;
        std::string bytes;
        bool loadThrows;
    } cases[] = {
        {"cut short", whole.substr(0, whole.size() - 5), true},
        {"a value that begins no list", whole.substr(0, whole.size() / 2) + ShortString("junk"), false},
    };
    int copies = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal().clear();
        Write("Suma.dat", c.bytes);
        std::vector<TSuma> sums = {{"A", "", 0, 0, 0, 0}, {"B", "", 0, 0, 0, 0}};
        if (c.loadThrows) EXPECT_THROW(LoadSums(sums), EReadError);
        else EXPECT_NO_THROW(LoadSums(sums));
        EXPECT_EQ(sums[0].TotalImpulses, 1);
        const std::string copy = ++copies == 1 ? "Suma.dat.damaged" : "Suma.dat.damaged.2";
        EXPECT_EQ(Read(copy), c.bytes);
        SaveSums(sums);
        EXPECT_EQ(Boxes(), (std::vector<std::string>{"Upozornění|warning|Soubor \"Suma.dat\" je poškozený. Před "
                                                     "jeho přepsáním byl uschován jako \"" + copy + "\"."}));
        EXPECT_EQ(Read(copy), c.bytes);
    }
    // A sound file is saved over with no copy.
    Journal().clear();
    SaveSums({{"A", "", 0, 0, 0, 0}});
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(Exists("Suma.dat.damaged.3"));
}

// A damaged file that was never loaded is kept by the save that would replace it.
TEST_F(Sums, ASaveKeepsADamagedFileItDidNotLoad) {
    Write("Suma.dat", Bytes({1, 6, 1, 'A', 6}));
    SaveSums({{"A", "", 0, 0, 0, 0}});
    EXPECT_EQ(Read("Suma.dat.damaged"), Bytes({1, 6, 1, 'A', 6}));
    EXPECT_EQ(Boxes().size(), 1u);
}

// Prompts that note the bytes of a file as each box is asked.
class FileAtTheBox : public TScriptedPrompts {
public:
    explicit FileAtTheBox(std::string path) : path_(std::move(path)) {}
    MsgResult messageBox(const MsgBoxRequest& r) override {
        seen.push_back(zuvtest::ReadFile(path_));
        return TScriptedPrompts::messageBox(r);
    }
    std::vector<std::string> seen;

private:
    std::string path_;
};

// A save that finds its file damaged writes it before the box that says so waits: a program
// killed inside the box (a logout) has the new sums, tariff or holidays on disk.
TEST_F(Sums, ASaveOverADamagedFileIsOnDiskBeforeItsBox) {
    struct Save {
        const char* file;
        std::function<void()> save;
    };
    const Save saves[] = {
        {"Suma.dat", [] { SaveSums({{"A", "1.12.2026", 1, 2, 3, 0}}); }},
        {"Tarif.dat", [] { SaveTarif(1, nullptr, TarifHeader{}, TTarifName::CommonTarif()); }},
        {"Svatek.dat", [] { SaveHolidays({"24.12."}); }},
    };
    for (const Save& save : saves) {
        SCOPED_TRACE(save.file);
        // Whole lists followed by damage (the tariff's lists are copied into the new file).
        save.save();
        const std::string damaged = Read(save.file) + Bytes({1, 6, 1, 'A', 7});
        Write(save.file, damaged);
        auto atTheBox = std::make_shared<FileAtTheBox>(File(save.file).string());
        SetPromptService(atTheBox);
        save.save();
        ASSERT_EQ(atTheBox->seen.size(), 1u);
        EXPECT_EQ(atTheBox->seen[0], Read(save.file));
        EXPECT_NE(Read(save.file), damaged);
    }
}

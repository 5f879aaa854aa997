// Tariff files, their backups and rollback, safe file names, and the holiday list.
#include <gtest/gtest.h>

#include <functional>

#include "monitor/records/filer.h"
#include "monitor/records/tarif.h"
#include "tests/records/records_fixture.h"

using namespace zuv;
using zuvtest::Bytes;
using zuvtest::Hex;
using zuvtest::ShortString;

namespace {

// Two bytes for a list with no values. SavingOneTableIntoAMissingFile shows that a tariff file is
// nine such lists: the header is first and the day tables follow.
const std::string kEmptyList = Bytes({1, 0});

class Tarifs : public zuvtest::RecordsTest {
protected:
    const TTarifName praha = TTarifName::Entry("Praha");

    // A day table with the given data rows.
    static TGridData Table(const std::vector<std::vector<std::string>>& rows, int cols = 4) {
        // Row 0 is the heading row and stays empty, so data start at row 1. For example, one row
        // of data gives a grid of 2 rows.
        TGridData g(cols, static_cast<int>(rows.size()) + 1);
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c) g.SetCell(static_cast<int>(c), static_cast<int>(r) + 1, rows[r][c]);
        return g;
    }
    // Starts at row 1, so comparisons ignore the headings that LoadTarif writes into row 0.
    static std::vector<std::vector<std::string>> Rows(const TGridData& g) {
        std::vector<std::vector<std::string>> out;
        for (int r = 1; r < g.RowCount(); ++r) {
            out.emplace_back();
            for (int c = 0; c < g.ColCount(); ++c) out.back().push_back(g.Cell(c, r));
        }
        return out;
    }
    // The 4×5 starting shape is only a placeholder. LoadTarif reshapes the grid (a blank list
    // comes back as 4 columns by 2 rows), and the loaded header is dropped.
    TGridData LoadDay(int list, const TTarifName& name) {
        TGridData g(4, 5);
        TarifHeader h;
        LoadTarif(list, &g, h, name);
        return g;
    }
    // A default header, passed by every day-table save. Saved that way, the header list is the two
    // bytes of kEmptyList.
    TarifHeader header;
};

}  // namespace

TEST_F(Tarifs, SavingOneTableIntoAMissingFile) {
    const TGridData tuesday = Table({{"8:00", "16:59", "60", "1,50"}});
    SaveTarif(3, &tuesday, header, praha);
    // The list opens with 1, gives its column count of four, then each cell as a short string, and
    // ends with 0.
    const std::string table = Bytes({1, 2, 4}) + ShortString("8:00") + ShortString("16:59") + ShortString("60") +
                              ShortString("1,50") + Bytes({0});
    // The file is built as lists 1 and 2 empty, list 3 the table and lists 4–9 empty: nine lists
    // in all.
    std::string expected = kEmptyList + kEmptyList + table;
    for (int i = 0; i < 6; ++i) expected += kEmptyList;
    EXPECT_EQ(Hex(Read("Praha.dat")), Hex(expected));
    EXPECT_FALSE(Exists("Praha.old"));  // nothing to back up yet

    TarifHeader loaded;
    // A value that loading must overwrite: an empty header list yields the defaults checked below.
    loaded.SetupFee = 99;
    LoadTarif(1, nullptr, loaded, praha);
    EXPECT_EQ(loaded.SetupFee, 2.6);
    EXPECT_EQ(loaded.SetupFeeDelay, 119);
    EXPECT_TRUE(loaded.Unlimited);
    EXPECT_FALSE(loaded.AddSetupFee);

    // List 2 was never saved. Its empty list loads as a heading row plus one blank data row of
    // four columns.
    const TGridData monday = LoadDay(2, praha);
    EXPECT_EQ(monday.ColCount(), 4);
    EXPECT_EQ(monday.RowCount(), 2);
    EXPECT_EQ(monday.FixedRows(), 1);
    EXPECT_EQ(Rows(monday), (std::vector<std::vector<std::string>>{{"", "", "", ""}}));
    EXPECT_EQ(Rows(LoadDay(3, praha)), Rows(tuesday));
}

TEST_F(Tarifs, HeaderRoundTripsAndMissingFileGivesDefaults) {
    // The initializer order is AddSetupFee, SetupFee, SetupFeeDelay, MonthlyFee, Unlimited,
    // FreeMinutes, PricePerExtraMinute, as the checks below show.
    TarifHeader h{true, 3.25, 30, 499, false, 600, 1.2};
    SaveTarif(1, nullptr, h, praha);
    TarifHeader back;
    LoadTarif(1, nullptr, back, praha);
    EXPECT_TRUE(back.AddSetupFee);
    EXPECT_EQ(back.SetupFee, 3.25);
    EXPECT_EQ(back.SetupFeeDelay, 30);
    EXPECT_EQ(back.MonthlyFee, 499);
    EXPECT_FALSE(back.Unlimited);
    EXPECT_EQ(back.FreeMinutes, 600);
    EXPECT_EQ(back.PricePerExtraMinute, 1.2);

    TGridData g(6, 4);
    g.SetCell(0, 2, "stale");
    // No file exists for this entry. The header falls back to its defaults and the grid is cut to
    // one heading row and one empty data row, which clears the stale cell.
    LoadTarif(1, &g, back, TTarifName::Entry("Nikdo"));
    EXPECT_EQ(back.SetupFee, 2.6);
    EXPECT_EQ(g.RowCount(), 2);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.Cell(0, 1), "");

    Write("Praha.dat", ShortString("not a tariff"));
    back.SetupFee = 7;
    // A file that is not a tariff loads the defaults without throwing, because an exception here
    // would fail the test.
    LoadTarif(1, nullptr, back, praha);
    EXPECT_EQ(back.SetupFee, 2.6);
}

TEST_F(Tarifs, EmptyCellsKeepLaterCellsInTheirColumns) {
    // The empty third cell of the second row must still be written, or "2,00" would slide into the
    // third column.
    const TGridData table = Table({{"0:00", "7:59", "120", "1,00"}, {"8:00", "16:59", "", "2,00"}});
    for (bool existing : {false, true}) {
        std::filesystem::remove(File("Praha.dat"));
        // The second pass saves into a file that already has its nine lists. This checks that the
        // patching path keeps columns as well as the fresh-file path.
        if (existing) SaveTarif(1, nullptr, header, praha);
        SaveTarif(4, &table, header, praha);
        EXPECT_EQ(Rows(LoadDay(4, praha)), Rows(table)) << existing;
    }
}

TEST_F(Tarifs, SavingOneListKeepsTheOthersByteForByte) {
    for (int list = 2; list <= 9; ++list) {
        // The third cell is list*10, so each list is recognizable; for example, list 6 holds "60".
        const TGridData t = Table({{"0:00", "23:59", std::to_string(list * 10), "1,5"}});
        SaveTarif(list, &t, header, praha);
    }
    const std::string before = Read("Praha.dat");
    TarifHeader h;
    h.MonthlyFee = 300;
    SaveTarif(1, nullptr, h, praha);
    const std::string after = Read("Praha.dat");
    const size_t oldHeader = kEmptyList.size();
    // The new header may differ in length from the two-byte empty one. The rest of the file begins
    // after it, at after.size() minus the unchanged tail length.
    const size_t newHeader = after.size() - (before.size() - oldHeader);
    EXPECT_EQ(after.substr(newHeader), before.substr(oldHeader));

    const TGridData friday = Table({{"1:00", "2:00", "99", "9"}});
    SaveTarif(6, &friday, header, praha);
    for (int list = 2; list <= 9; ++list) {
        const auto rows = Rows(LoadDay(list, praha));
        // Only list 6 changed to 99. Every other list keeps its own list*10.
        EXPECT_EQ(rows[0][2], list == 6 ? "99" : std::to_string(list * 10)) << list;
    }
    TarifHeader back;
    LoadTarif(1, nullptr, back, praha);
    // A later day-table save keeps the header saved earlier.
    EXPECT_EQ(back.MonthlyFee, 300);
}

TEST_F(Tarifs, GradedPairsGetTheirHeaders) {
    // Eight columns: the four basic ones plus two Impuls/Počet pairs.
    const TGridData table = Table({{"0:00", "23:59", "180", "1,2", "60", "3", "120", "2"}}, 8);
    SaveTarif(2, &table, header, praha);
    // Loading widens this four-column grid to eight. It keeps the existing heading in column 0 and
    // names the added columns pairwise.
    TGridData g(4, 1);
    g.SetCell(0, 0, "Od");
    TarifHeader h;
    LoadTarif(2, &g, h, praha);
    EXPECT_EQ(g.ColCount(), 8);
    EXPECT_EQ(g.Cell(0, 0), "Od");
    EXPECT_EQ(g.Cell(4, 0), "Impuls");
    EXPECT_EQ(g.Cell(5, 0), "Počet");
    EXPECT_EQ(g.Cell(6, 0), "Impuls");
    EXPECT_EQ(g.Cell(7, 0), "Počet");
    // Row 1 yields one graded entry per pair; the second entry comes from columns 6 and 7.
    const TimeBand band = TimeBandOfRow(g, 1);
    ASSERT_EQ(band.Graded.size(), 2u);
    EXPECT_EQ(band.Graded[1].Impuls, "120");
    EXPECT_EQ(band.Graded[1].Pocet, "2");
}

TEST_F(Tarifs, LongCellsSurviveOtherSaves) {
    // 300 characters cannot fit a short string's one-byte length, so the cell must be stored in a
    // longer form directly followed by the text.
    const std::string longText(300, 'c');
    const TGridData table = Table({{"0:00", "23:59", "60", longText}});
    SaveTarif(9, &table, header, praha);
    EXPECT_NE(Read("Praha.dat").find(Bytes({12, 0x2C, 1, 0, 0}) + longText), std::string::npos);
    // Two more saves rewrite the file around list 9, which must be copied through intact.
    SaveTarif(1, nullptr, header, praha);
    const TGridData other = Table({{"1:00", "2:00", "1", "1"}});
    SaveTarif(2, &other, header, praha);
    EXPECT_EQ(LoadDay(9, praha).Cell(3, 1), longText);
}

TEST_F(Tarifs, BackupHoldsTheVersionBeforeTheLatestSave) {
    const TGridData a = Table({{"0:00", "23:59", "60", "1"}});
    const TGridData b = Table({{"0:00", "23:59", "90", "2"}});
    SaveTarif(2, &a, header, praha);
    const std::string first = Read("Praha.dat");
    SaveTarif(2, &b, header, praha);
    // Each save first moves the previous file into Praha.old, so the backup always lags exactly
    // one save behind.
    EXPECT_EQ(Read("Praha.old"), first);
    const std::string second = Read("Praha.dat");
    SaveTarif(2, &a, header, praha);
    EXPECT_EQ(Read("Praha.old"), second);
}

TEST_F(Tarifs, DamagedSourceRollsBackWithAMessage) {
    const TGridData a = Table({{"0:00", "23:59", "60", "1"}});
    SaveTarif(2, &a, header, praha);
    // List 4 holds a value of a kind no tariff list holds.
    std::string damaged = Read("Praha.dat");
    // The last six lists (4 to 9) are empty and take two bytes each, so list 4 starts 12 bytes
    // before the end.
    const size_t list4 = damaged.size() - 6 * kEmptyList.size();
    // The value is inserted right after the byte that opens list 4.
    damaged.insert(list4 + 1, Bytes({7}));
    Write("Praha.dat", damaged);

    TarifHeader h;
    h.MonthlyFee = 100;
    // The failure is reported through boxes rather than an exception.
    EXPECT_NO_THROW(SaveTarif(1, nullptr, h, praha));
    // The damaged file is first kept under a name of its own, since its backup is replaced.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Upozornění|warning|Soubor \"Praha.dat\" je poškozený. Před "
                                                 "jeho přepsáním byl uschován jako \"Praha.dat.damaged\".",
                                                 "Upozornění|warning|Problémy při zápisu dat"}));
    // The file is rolled back to its damaged bytes. Its backup now also holds them, which is why
    // the separate .damaged copy is needed.
    EXPECT_EQ(Read("Praha.dat"), damaged);
    EXPECT_EQ(Read("Praha.old"), damaged);
    EXPECT_EQ(Read("Praha.dat.damaged"), damaged);
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    // Exactly Praha.dat, Praha.old and Praha.dat.damaged.
    EXPECT_EQ(files, 3);  // no temporary file left behind

    // Reading the damaged list fails; reading lists before it does not.
    EXPECT_NO_THROW(LoadDay(3, praha));
    EXPECT_THROW(LoadDay(4, praha), EReadError);
}

TEST_F(Tarifs, DamagedColumnCounts) {
    // Seven empty lists, for lists 3 to 9, behind each variant of list 2.
    const std::string tail = kEmptyList + kEmptyList + kEmptyList + kEmptyList + kEmptyList + kEmptyList + kEmptyList;
    struct Case {
        std::string list2;
        bool fails;
    } cases[] = {
        {Bytes({1, 2, 0}) + ShortString("x") + Bytes({0}), true},             // no columns, a cell follows
        {Bytes({1, 4, 0xFF, 0xFF, 0xFF, 0x7F, 0}), true},                     // absurdly many columns
        {Bytes({1, 2, 2}) + ShortString("x") + Bytes({0}), true},             // a row cut short
        {Bytes({1}) + ShortString("a") + ShortString("b") + ShortString("c") + ShortString("d") + Bytes({0}), false},
    };
    for (const Case& c : cases) {
        // An empty header list, then the variant of list 2, then the tail.
        Write("Praha.dat", kEmptyList + c.list2 + tail);
        if (c.fails) {
            EXPECT_THROW(LoadDay(2, praha), EReadError) << Hex(c.list2);
        } else {
            const TGridData g = LoadDay(2, praha);  // no count: four columns
            EXPECT_EQ(Rows(g), (std::vector<std::vector<std::string>>{{"a", "b", "c", "d"}}));
        }
    }
}

TEST(TarifNames, SafeBaseNames) {
    struct Case {
        const char* entry;
        const char* base;
    } cases[] = {
        {"Praha", "Praha"},
        {"Internet Online", "Internet Online"},
        {"Připojení ČR", "Připojení ČR"},
        {"x.y", "x.y"},
        {"../x", "%%2E%2E%2Fx"},
        {"a/b", "%a%2Fb"},
        {"a\\b", "%a%5Cb"},
        {"..", "%%2E%2E"},
        {"tab\there", "%tab%09here"},
        {"Entry", "%Entry"},
        {"ENTRY", "%ENTRY"},
        {"status_a", "%status_a"},
        {"Tarif", "%Tarif"},
        {"Svatek", "%Svatek"},
        {"Seznam", "%Seznam"},
        {"Tmp", "%Tmp"},
        {"Suma", "%Suma"},
        {"%Entry", "%%25Entry"},
        {"", "%"},
        {"Entry2", "Entry2"},
    };
    // A name with a path separator or control character, made only of dots, starting with %,
    // empty, or equal in any letter case to a listed reserved base gets a leading % and its risky
    // characters as %XX hex. Spaces, diacritics and an inner dot pass through, and Entry2 shows
    // that only whole-name matches count.
    for (const Case& c : cases) EXPECT_EQ(SafeTarifBaseName(c.entry), c.base) << c.entry;
    EXPECT_EQ(TarifBaseName(TTarifName::CommonTarif()), "Tarif");
    // The common tariff uses the bare base "Tarif". An entry of that name is prefixed, so the two
    // files cannot collide.
    EXPECT_NE(TarifFilePath(TTarifName::Entry("Tarif")), TarifFilePath(TTarifName::CommonTarif()));
}

TEST_F(Tarifs, UnsafeEntryNamesStayInTheProgramFolder) {
    std::filesystem::create_directory(File("prog"));
    SetProgramDir(File("prog").string());
    // Files that belong to no entry; saves under reserved or escaped names must leave them
    // untouched.
    zuvtest::WriteFile(File("prog/Entry.dat"), "records");
    zuvtest::WriteFile(File("prog/Entry.old"), "archive backup");
    const TGridData t = Table({{"0:00", "23:59", "60", "1"}});
    for (const char* name : {"../x", "Entry", "/tmp/zuv-abs", "..", "Entry_A"}) {
        SaveTarif(2, &t, header, TTarifName::Entry(name));
        // The first save creates the .dat file and the second moves it to .old, so each name
        // leaves two files.
        SaveTarif(2, &t, header, TTarifName::Entry(name));  // a second save makes the backup
        EXPECT_EQ(LoadDay(2, TTarifName::Entry(name)).Cell(2, 1), "60") << name;
    }
    EXPECT_EQ(zuvtest::ReadFile(File("prog/Entry.dat")), "records");
    EXPECT_EQ(zuvtest::ReadFile(File("prog/Entry.old")), "archive backup");
    EXPECT_FALSE(std::filesystem::exists(File("x.dat")));
    EXPECT_FALSE(std::filesystem::exists(File("x.old")));
    EXPECT_FALSE(std::filesystem::exists("/tmp/zuv-abs.dat"));
    EXPECT_FALSE(std::filesystem::exists(File("prog/Entry_A.dat")));
    // Everything written lies in the program folder itself.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename(), "prog") << e.path();
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(File("prog"))) {
        EXPECT_TRUE(e.is_regular_file());
        ++files;
    }
    // The two files written above plus a .dat and an .old for each of the five names.
    EXPECT_EQ(files, 2 + 5 * 2);
}

TEST_F(Tarifs, HolidaysKeepTheirOrder) {
    SaveHolidays({"24.12.", "1.5.", "28.10."});
    // The holiday file is only the short strings in order, with no list markers around them.
    EXPECT_EQ(Hex(Read("Svatek.dat")), Hex(ShortString("24.12.") + ShortString("1.5.") + ShortString("28.10.")));
    std::vector<std::string> list;
    LoadHolidays(&list);
    EXPECT_EQ(list, (std::vector<std::string>{"24.12.", "1.5.", "28.10."}));
    // Loading into no list must not fail.
    LoadHolidays(nullptr);

    // The second string claims six characters but only two follow. Loading throws after keeping
    // "1.1.".
    Write("Svatek.dat", ShortString("1.1.") + Bytes({6, 9, '2'}));
    list.clear();
    EXPECT_THROW(LoadHolidays(&list), EReadError);
    EXPECT_EQ(list, (std::vector<std::string>{"1.1."}));

    std::filesystem::remove(File("Svatek.dat"));
    list.clear();
    LoadHolidays(&list);
    // A missing file gives an empty list without throwing.
    EXPECT_TRUE(list.empty());
}

// Before a damaged tariff or holiday file is replaced, it is kept beside itself under a new
// name that a box gives; a sound file is replaced with no copy and no box.
TEST_F(Tarifs, DamagedFilesAreKeptBeforeTheyAreReplaced) {
    // Six empty lists; the second case places them after three others to make nine complete lists.
    const std::string tail = kEmptyList + kEmptyList + kEmptyList + kEmptyList + kEmptyList + kEmptyList;
    const TGridData day = Table({{"0:00", "23:59", "60", "1"}});
    struct Case {
        const char* name;
        std::string file;
        std::string bytes;
        std::function<void()> save;
    } cases[] = {
        {"tariff cut short", "Praha.dat", kEmptyList + kEmptyList + Bytes({1, 6, 3, 'a'}),
         [&] { SaveTarif(2, &day, header, praha); }},
        {"tariff with bytes behind its lists", "Praha.dat", kEmptyList + kEmptyList + kEmptyList + tail + Bytes({9}),
         [&] { SaveTarif(2, &day, header, praha); }},
        {"holidays cut short", "Svatek.dat", ShortString("1.1.") + Bytes({6, 9, '2'}), [] { SaveHolidays({"1.5."}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal().clear();
        Write(c.file, c.bytes);
        c.save();
        EXPECT_EQ(Read(c.file + ".damaged"), c.bytes);
        ASSERT_FALSE(Boxes().empty());
        EXPECT_EQ(Boxes()[0], "Upozornění|warning|Soubor \"" + c.file + "\" je poškozený. Před jeho přepsáním byl "
                              "uschován jako \"" + c.file + ".damaged\".");
        // Removing the copy lets the next case be kept under the same ".damaged" name, not a
        // numbered one.
        std::filesystem::remove(File(c.file + ".damaged"));
    }
    // Sound files: no copy, no box.
    Journal().clear();
    // These saves now find sound files, so neither makes a copy nor shows a box.
    SaveTarif(3, &day, header, praha);
    SaveHolidays({"24.12."});
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(Exists("Praha.dat.damaged"));
    EXPECT_FALSE(Exists("Svatek.dat.damaged"));
}

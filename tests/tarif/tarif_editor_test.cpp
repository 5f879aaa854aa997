// The tariff editor's logic over real tariff files: what it saves is the file format byte for
// byte and prices as the pricing expects; table commands, holidays, deriving, masks.
#include <gtest/gtest.h>

#include <functional>

#include "monitor/records/pricing.h"
#include "monitor/tarif/input_mask.h"
#include "monitor/tarif/tarif_editor.h"
#include "tests/records/records_fixture.h"

using namespace zuv;
using zuvtest::Bytes;
using zuvtest::Hex;
using zuvtest::ShortString;

namespace {

// One empty day table as it appears in the file; a tariff with one filled day writes this for each
// of the other seven.
const std::string kEmptyList = Bytes({1, 0});
// Named after the values they are expected for: 1.50 as the set-up fee, 2.00 per extra minute, and
// 0 as the monthly fee.
const std::string kExtended1_5 = Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F});
const std::string kExtended2 = Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x40});
const std::string kExtended0 = Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});

class TarifEditor : public zuvtest::RecordsTest {
protected:
    // Every test edits the tariff file of the entry "Praha", stored as "Praha.dat".
    void SetUp() override {
        RecordsTest::SetUp();
        editor.SetTarifName(TTarifName::Entry("Praha"));
    }
    // The data rows of the editor's grid, row by row.
    std::vector<std::vector<std::string>> Rows() const {
        std::vector<std::vector<std::string>> rows;
        for (int r = 0; r < editor.Grid.RowCount(); ++r) {
            rows.emplace_back();
            for (int c = 0; c < editor.Grid.ColCount(); ++c) rows.back().push_back(editor.Grid.Cell(c, r));
        }
        return rows;
    }
    // Data starts at grid row 1 under the header, hence one row more than given. The column count
    // is left as it is, so callers must add columns for six-cell rows first. CellEdited marks the
    // grid changed, which SaveDay needs in order to write.
    void Fill(const std::vector<std::vector<std::string>>& rows) {
        editor.Grid.SetRowCount(static_cast<int>(rows.size()) + 1);
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                editor.Grid.SetCell(static_cast<int>(c), static_cast<int>(r) + 1, rows[r][c]);
        editor.CellEdited();
    }
    TTarifEditor editor;
};

}  // namespace

TEST_F(TarifEditor, TariffMadeInTheEditorIsTheFileFormatAndPricesAsExpected) {
    // Monday's table: one band with a pair of graded columns.
    editor.LoadDay(2);
    // A new day starts with the four band columns; AddColumns adds one "Impuls"/"Počet" pair.
    EXPECT_EQ(editor.Grid.ColCount(), 4);
    editor.AddColumns();
    Fill({{"0:00", "23:59", "60", "1,50", "30", "2"}});
    editor.SaveDay(2);
    // The set-up fee page, with an empty flat-rate box.
    TTarifHeaderView view = editor.LoadHeader();
    view.AddSetupFee = true;
    view.SetupFee = "1,50";
    view.SetupFeeDelay = 90;
    view.MonthlyFee = "";
    view.Unlimited = false;
    view.FreeMinutes = 0;
    view.PricePerExtraMinute = "2.00";
    editor.SaveHeader(view);
    // Saving writes back the normalised text, so the empty monthly fee reads "0".
    EXPECT_EQ(view.MonthlyFee, "0");

    // The file is the header, then one list per day table. Monday's (day 2) comes first and the
    // seven empty ones follow, days 3 to 9.
    const std::string header = Bytes({1, 9}) + kExtended1_5 + Bytes({2, 90}) + kExtended0 + Bytes({8, 2, 0}) +
                               kExtended2 + Bytes({0});
    const std::string monday = Bytes({1, 2, 6}) + ShortString("0:00") + ShortString("23:59") + ShortString("60") +
                               ShortString("1,50") + ShortString("30") + ShortString("2") + Bytes({0});
    std::string expected = header + monday;
    for (int i = 0; i < 7; ++i) expected += kEmptyList;
    EXPECT_EQ(Hex(Read("Praha.dat")), Hex(expected));

    // 8 January 2024 is a Monday: two graded impulses of 30 s, then 60 s each.
    TPricingContext context;
    context.StartTime = EncodeDateTime(2024, 1, 8, 10, 0, 0);
    double price = 0;
    EXPECT_EQ(GetImpulsLength(price, "Praha", EncodeDateTime(2024, 1, 8, 10, 0, 0), context), 30);
    EXPECT_DOUBLE_EQ(price, 1.5);
    EXPECT_EQ(GetImpulsLength(price, "Praha", EncodeDateTime(2024, 1, 8, 10, 1, 0), context), 60);
    // Neither the save nor the pricing may raise a warning.
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(TarifEditor, RowAndColumnCommands) {
    using Table = std::vector<std::vector<std::string>>;
    const Table three = {{"0:00", "7:59", "120", "1", "30", "2"},
                         {"8:00", "16:59", "60", "2", "20", "3"},
                         {"17:00", "23:59", "180", "3", "10", "4"}};
    const std::vector<std::string> header6 = {"Od", "Do", "Jednotka", "Cena", "Impuls", "Počet"};
    struct Case {
        const char* what;
        std::function<void(TTarifEditor&)> command;
        Table expected;  // header row included
        std::vector<std::string> boxes;
    };
    // Row numbers are grid rows, so row 2 is the second data row and row 0 is the header, which
    // counts as no selection. DeleteColumns removes the pair from its second column (5) as well as
    // its first. Cena (3) is a band column and is refused with a warning.
    const Case cases[] = {
        {"deleting the middle row moves the last up",
         [](TTarifEditor& e) { e.DeleteRow(2); },
         {header6, three[0], three[2]}, {}},
        {"deleting without a selection does nothing", [](TTarifEditor& e) { e.DeleteRow(0); }, {header6, three[0], three[1], three[2]}, {}},
        {"a new row is empty", [](TTarifEditor& e) { e.AddRow(); },
         {header6, three[0], three[1], three[2], {"", "", "", "", "", ""}}, {}},
        {"a second pair of graded columns",
         [](TTarifEditor& e) { e.AddColumns(); },
         {{"Od", "Do", "Jednotka", "Cena", "Impuls", "Počet", "Impuls", "Počet"},
          {"0:00", "7:59", "120", "1", "30", "2", "", ""},
          {"8:00", "16:59", "60", "2", "20", "3", "", ""},
          {"17:00", "23:59", "180", "3", "10", "4", "", ""}}, {}},
        {"deleting the pair from its second column",
         [](TTarifEditor& e) { e.DeleteColumns(5); },
         {{"Od", "Do", "Jednotka", "Cena"}, {"0:00", "7:59", "120", "1"}, {"8:00", "16:59", "60", "2"},
          {"17:00", "23:59", "180", "3"}}, {}},
        {"a band column cannot be deleted",
         [](TTarifEditor& e) { EXPECT_FALSE(e.DeleteColumns(3)); },
         {header6, three[0], three[1], three[2]},
         {"Upozornění|warning|Tyto údaje nelze smazat!"}},
    };
    // Each case starts from the same six-column, three-row table on day 3, so the commands do not
    // affect one another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Journal().clear();
        editor.LoadDay(3);
        editor.AddColumns();
        Fill(three);
        c.command(editor);
        EXPECT_EQ(Rows(), c.expected);
        EXPECT_EQ(Boxes(), c.boxes);
    }
    // The table always keeps one data row: deleting the only one empties it.
    editor.LoadDay(4);
    Fill({{"0:00", "23:59", "60", "1"}});
    editor.DeleteRow(1);
    EXPECT_EQ(Rows(), (Table{{"Od", "Do", "Jednotka", "Cena"}, {"", "", "", ""}}));
}

TEST_F(TarifEditor, DerivedDayIsSavedUnderTheCheckedDay) {
    editor.LoadDay(8);
    Fill({{"0:00", "23:59", "300", "0,80"}});
    editor.SaveDay(8);
    editor.LoadDay(9);
    // Loading alone never marks the grid changed; DeriveDay must, or SaveDay(9) would write
    // nothing.
    EXPECT_FALSE(editor.GridChanged());
    editor.DeriveDay(8);  // "Odvodit tarif od: Neděle" while the holiday is checked
    EXPECT_TRUE(editor.GridChanged());
    editor.SaveDay(9);
    // Reloading shows the unit 300 copied from day 8, so day 9 itself was saved.
    editor.LoadDay(9);
    EXPECT_EQ(editor.Grid.Cell(2, 1), "300");
}

TEST_F(TarifEditor, TableTheEditorCannotShowIsReportedAndKeptUntilChanged) {
    // Five columns cannot be four band columns plus whole pairs, so the editor cannot show this
    // table in its usual form.
    TGridData odd(5, 2);
    for (int c = 0; c < 5; ++c) odd.SetCell(c, 1, std::to_string(c));
    SaveTarif(2, &odd, TarifHeader{}, TTarifName::Entry("Praha"));
    const std::string before = Read("Praha.dat");
    // Removed so that the check below shows whether this save made a backup.
    std::filesystem::remove(File("Praha.old"));

    editor.LoadDay(2);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("5 sloupců"), std::string::npos);
    EXPECT_FALSE(editor.GridRepresentable());
    // Saving an unchanged table that the editor cannot show rewrites nothing and leaves no
    // "Praha.old".
    editor.SaveDay(2);  // leaving the grid unchanged
    EXPECT_EQ(Read("Praha.dat"), before);
    EXPECT_FALSE(Exists("Praha.old"));

    editor.Grid.SetCell(3, 1, "9");
    editor.CellEdited();
    // Once edited, the save keeps all five columns, including cell 4, which was never touched.
    editor.SaveDay(2);
    editor.LoadDay(2);
    EXPECT_EQ(editor.Grid.ColCount(), 5);
    EXPECT_EQ(editor.Grid.Cell(3, 1), "9");
    EXPECT_EQ(editor.Grid.Cell(4, 1), "4");
}

TEST_F(TarifEditor, Holidays) {
    struct Case {
        const char* text;
        int year;
        bool valid;
    };
    // A date needs its final full stop, a real day and month, and 29 February only in a leap year
    // (2024, not 2025).
    const Case cases[] = {
        {"24.12.", 2025, true}, {"1.1.", 2025, true},   {"29.2.", 2024, true},  {"29.2.", 2025, false},
        {"24.12", 2025, false},  // without its final full stop it would never match a date
        {"32.1.", 2025, false}, {"1.13.", 2025, false}, {"..", 2025, false},   {"24", 2025, false},
        {"1..", 2025, false},
    };
    for (const Case& c : cases) EXPECT_EQ(HolidayTextValid(c.text, c.year), c.valid) << c.text << " " << c.year;

    // An empty text passes without a box; the bad one gives a single warning.
    EXPECT_TRUE(editor.CheckHoliday("", 2025));
    EXPECT_FALSE(editor.CheckHoliday("24.12", 2025));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Upozornění|warning|Špatně zadaný datum svátku"});

    editor.AddHoliday("24.12.");
    editor.AddHoliday("1.5.");
    Journal().clear();
    // A repeated date is not stored twice and shows an information box instead.
    editor.AddHoliday("24.12.");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Informace|information|Tento svátek je již zadán"});
    const std::string saved = Read("Svatek.dat");
    // Holidays are stored in the order added, not sorted, each as a short text.
    EXPECT_EQ(saved, ShortString("24.12.") + ShortString("1.5."));
    editor.RemoveHoliday(-1);  // none selected
    EXPECT_EQ(Read("Svatek.dat"), saved);
    editor.RemoveHoliday(0);
    EXPECT_EQ(Read("Svatek.dat"), ShortString("1.5."));
    // Reloading reads the file, so the list matches what was saved after removing index 0.
    editor.LoadHolidayList();
    EXPECT_EQ(editor.Holidays, std::vector<std::string>{"1.5."});
}

TEST_F(TarifEditor, BandTimesThePricingCannotReadAreRefused) {
    struct Case {
        const char* text;
        const char* kept;  // the cell afterwards; nullptr: refused, the cell keeps "8:00"
    };
    const Case cases[] = {
        {"0:00", "0:00"},   {"23:59", "23:59"}, {"7:05", "7:05"},    {" 7:05", " 7:05"}, {"07:30", "07:30"},
        {":", ""},          {" : ", ""},        {"", ""},            {"25:00", nullptr}, {"7:61", nullptr},
        {"24:00", nullptr},  // the pricing reads no hour 24, not even as the end of the day
        {"7:", nullptr},    {"7:6", "7:6"},     {"123:00", nullptr},
    };
    // Both time columns follow the same rules. Accepted text is kept exactly, even " 7:05" or
    // "7:6"; ":", " : " and an empty text become an empty cell. A refused time keeps "8:00" and
    // shows a warning quoting the typed text.
    for (int column : {ColOd, ColDo}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text) + (column == ColOd ? " in Od" : " in Do"));
            Journal().clear();
            editor.LoadDay(2);
            editor.Grid.SetCell(column, 1, "8:00");
            EXPECT_EQ(editor.EditCell(column, 1, c.text), c.kept != nullptr);
            EXPECT_EQ(editor.Grid.Cell(column, 1), c.kept ? c.kept : "8:00");
            // The editor keeps exactly what the pricing reads.
            if (c.kept && *c.kept) {
                EXPECT_NO_THROW(ParseBandTime(c.kept, false));
            }
            if (!c.kept) {
                EXPECT_THROW(ParseBandTime(c.text, false), EConvertError);
                EXPECT_EQ(Boxes(), std::vector<std::string>{std::string("Upozornění|warning|Špatně zadaný čas ") + c.text});
            } else {
                EXPECT_TRUE(Boxes().empty());
            }
        }
    }
    // Other columns are not times.
    EXPECT_TRUE(editor.EditCell(ColJednotka, 1, "25:00"));
    EXPECT_EQ(editor.Grid.Cell(ColJednotka, 1), "25:00");
}

TEST_F(TarifEditor, KeysAndAmounts) {
    // Amounts allow digits, both decimal marks and backspace (8). A holiday date allows only the
    // full stop, not the comma.
    for (char32_t k : {U'0', U'9', U'.', U',', char32_t(8)}) EXPECT_TRUE(AmountKeyAllowed(k)) << int(k);
    for (char32_t k : {U'a', U'-', U' ', U'e', U'č'}) EXPECT_FALSE(AmountKeyAllowed(k)) << int(k);
    EXPECT_TRUE(HolidayKeyAllowed(U'.'));
    EXPECT_FALSE(HolidayKeyAllowed(U','));
    EXPECT_FALSE(HolidayKeyAllowed(U'/'));

    // A default header shows a set-up fee of "2,60".
    TTarifHeaderView view = HeaderView(TarifHeader{});
    EXPECT_EQ(view.SetupFee, "2,60");
    view.SetupFee = "";
    view.MonthlyFee = "350,5";
    // HeaderFromView also rewrites the view: the empty set-up fee becomes "0". "350,5" reads as
    // 350.5, and the delay 119 comes from the default header's view.
    const TarifHeader header = HeaderFromView(view);
    EXPECT_EQ(view.SetupFee, "0");
    EXPECT_EQ(header.SetupFee, 0);
    EXPECT_DOUBLE_EQ(header.MonthlyFee, 350.5);
    EXPECT_EQ(header.SetupFeeDelay, 119);
}

TEST_F(TarifEditor, SwitchingToOneTariffOffersEachEntrysFileInTurn) {
    TGridData a(4, 2), b(4, 2);
    a.SetCell(2, 1, "60");
    b.SetCell(2, 1, "90");
    SaveTarif(2, &a, TarifHeader{}, TTarifName::Entry("Praha"));
    SaveTarif(2, &b, TarifHeader{}, TTarifName::Entry("Brno"));
    // Prompts are matched by text. The general question comes first, then one per entry that has a
    // file: "Praha" is declined and "Brno" taken, so "Tarif.dat" becomes a copy of "Brno.dat".
    prompts->addAnswer("Nejsou nadefinovány tarify pro všechna", "Yes");
    prompts->addAnswer("\"Praha\"", "No");
    prompts->addAnswer("\"Brno\"", "Yes");
    DeriveTarifsOnSwitch(true, {"Bez souboru", "Praha", "Brno"});
    EXPECT_EQ(prompts->unusedAnswers(), 0u);
    EXPECT_EQ(Read("Tarif.dat"), Read("Brno.dat"));
    // Three boxes: the general question and the two entries with files.
    EXPECT_EQ(Boxes().size(), 3u);  // the entry without a file is not asked about
}

TEST_F(TarifEditor, SwitchingToOwnTariffsCopiesTheCommonOneUnderSafeNames) {
    TGridData common(4, 2);
    common.SetCell(2, 1, "45");
    // The common tariff is in "Tarif.dat"; "Vlastní" already has its own file and gets no scripted
    // answer.
    SaveTarif(2, &common, TarifHeader{}, TTarifName::CommonTarif());
    SaveTarif(2, &common, TarifHeader{}, TTarifName::Entry("Vlastní"));
    prompts->addAnswer("\"Praha/Brno\"", "Yes");
    prompts->addAnswer("\"Seznam\"", "Yes");
    prompts->addAnswer("\"Ostrava\"", "No");
    DeriveTarifsOnSwitch(false, {"Praha/Brno", "Vlastní", "Seznam", "Ostrava"});
    EXPECT_EQ(prompts->unusedAnswers(), 0u);
    // The slash in "Praha/Brno" is written as %2F, and the name gets a leading %. "Seznam" also
    // gets the leading %, so "Seznam.dat" is not created; declined "Ostrava" gets no file.
    EXPECT_EQ(Read("%Praha%2FBrno.dat"), Read("Tarif.dat"));
    EXPECT_EQ(Read("%Seznam.dat"), Read("Tarif.dat"));
    EXPECT_FALSE(Exists("Ostrava.dat"));
    EXPECT_FALSE(Exists("Seznam.dat"));
}

TEST(InputMask, BandTimesInTheCellEditorsMask) {
    struct Case {
        const char* cell;   // the cell's text
        const char* shown;  // as the editor shows it
    };
    // Opening pads a one-digit hour with '_' on the left, and "7:6" also gets a blank final minute
    // place; an empty cell shows only blanks.
    const Case opened[] = {
        {"6:59", "_6:59"}, {"12:30", "12:30"}, {"", "__:__"}, {" 7:05", "_7:05"}, {"7:6", "_7:6_"}, {"0:00", "_0:00"},
    };
    for (const Case& c : opened) EXPECT_EQ(BandTimeShown(c.cell), c.shown) << c.cell;
    // Typing reverses this by dropping every '_': "7_:00" becomes "7:00", "7:5_" becomes "7:5",
    // and "__:__" becomes ":".
    const Case typed[] = {
        {"7:00", "_7:00"}, {"7:00", "7_:00"}, {"07:00", "07:00"}, {":", "__:__"}, {"7:5_", "_7:5_"},
        {"7:__", "7_:__"}, {":3_", "__:3_"}, {"23:59", "23:59"},
    };
    for (const Case& c : typed) EXPECT_EQ(BandTimeTyped(c.shown), c.cell) << c.shown;
    // Qt's required places would keep the editor open on a one-digit hour; the check does their work.
    EXPECT_EQ(BandTimeQtMask(), "00:00;_");
}

TEST(InputMask, FormLibraryMasksInQtRules) {
    struct Case {
        const char* mask;
        const char* qt;
    };
    // Traced from the cases: required '0' becomes Qt's '9' and optional '9' becomes '0'. 'L', 'l',
    // 'a', 'c' and 'C' become 'A', 'a', 'n', 'x' and 'X', and '/' becomes '.'. '!' and the middle
    // ";1"/";0" field are dropped, the blank character is kept or added as '_', and escaped
    // letters stay escaped.
    const Case cases[] = {
        {"!90:00;1;_", "09:99;_"},   // the band times: optional hour digit, required minutes
        {"00/00/0000;1;_", "99.99.9999;_"},
        {"LL-000;0;*", "AA-999;*"},
        {">lll<aa", ">aaa<nn;_"},
        {"\\D\\H0", "\\D\\H9;_"},   // literal letters Qt would read as mask characters
        {"cC#", "xX#;_"},
    };
    for (const Case& c : cases) EXPECT_EQ(QtInputMask(c.mask), c.qt) << c.mask;
}

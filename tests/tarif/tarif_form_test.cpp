// The tariff editor's window: what leaving its parts saves, the time cells' editor, and closing
// it, which saves nothing.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "monitor/desk/tarif_form.h"
#include "tests/bar/desk_fixture.h"

using namespace zuv;

namespace {

enum class Opening { DoubleClick, F2, Typing };

// Fixture for the tariff editor. Open adds the entries "Praha" and "Brno", starts the desk with
// the given ini text and points `form` at the global TarifForm. The tests check that TarifForm,
// not `form`, becomes null after closing and Settle, so `form` must not be used once the window is
// closed.
class TarifFormTest : public zuvtest::DeskFixture {
protected:
    // The default ini sets OneTarif=1, so there is one common tariff. Tests that pass OneTarif=0
    // get per-entry tariffs instead, with the prompts and the warning seen in the last tests.
    void Open(const std::string& ini = "[Setting]\r\nOneTarif=1\r\n") {
        AddEntries({"Praha", "Brno"});
        Start(ini);
        // The main window opens the editor itself when a tariff file is missing.
        if (!TarifForm) TarifForm = new TTarifForm(desk.get());
        form = TarifForm;
    }
    // Sets the item text directly, bypassing the cell editor. The form reacts to the change
    // itself: an unreadable time is refused with a box and the cell keeps its previous text.
    void Edit(int row, int column, const char* text) { form->StrGrid->item(row, column)->setText(text); }
    // Monday's table with two bands, the editor shown as the active window.
    void OpenWithBands() {
        // Four columns by three rows. Data row 0 stays unset, and the two bands go into data rows
        // 1 and 2, which the grid shows as rows 0 and 1. TGridData::Cell takes the column first
        // and the row one lower on screen, as Cell(c.column, c.row + 1) compares with item(c.row,
        // c.column).
        TGridData day(4, 3);
        // The third value of a band (240, then 60) sits in column ColJednotka. The closing test
        // reads 240 back from Cell(ColJednotka, 1).
        const char* rows[2][4] = {{"0:00", "6:59", "240", "1,20"}, {"7:00", "23:59", "60", "1,20"}};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 4; ++c) day.SetCell(c, r + 1, rows[r][c]);
        // Day 2 is saved before Open so the editor loads it as the checked day. SavedMonday reads
        // the same day back.
        SaveTarif(2, &day, TarifHeader{}, TTarifName::CommonTarif());
        Open();
        form->show();
        // Showing and activating the window lets focus, key and mouse events reach the grid. The
        // assertion stops the test if the window system does not make it active.
        QApplication::setActiveWindow(form);
        ASSERT_TRUE(form->isActiveWindow());
    }
    QPoint CellCentre(int row, int column) const {
        return form->StrGrid->visualRect(form->StrGrid->model()->index(row, column)).center();
    }
    // The cell editor opened the way the user opens it; typing opens it with the first key.
    QLineEdit* OpenEditor(int row, int column, Opening opening, std::string& keys) {
        QTableWidget* grid = form->StrGrid;
        // Focus and the current cell are set first so that F2 or the typed key goes to this cell.
        grid->setFocus();
        grid->setCurrentCell(row, column);
        switch (opening) {
            case Opening::DoubleClick:
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(row, column));
                QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(row, column));
                break;
            case Opening::F2:
                QTest::keyClick(grid, Qt::Key_F2);
                break;
            case Opening::Typing:
                QTest::keyClicks(grid, QString::fromStdString(keys.substr(0, 1)));
                keys.erase(0, 1);
                break;
        }
        // The editor is looked up as the grid's index widget on the cell. qobject_cast gives null
        // if there is no widget or it is not a line edit.
        return qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(row, column)));
    }
    // Reads day 2 back from the common tariff file, so a test sees what was written rather than
    // what the grid shows.
    TGridData SavedMonday() const {
        TGridData grid;
        TarifHeader header;
        LoadTarif(2, &grid, header, TTarifName::CommonTarif());
        return grid;
    }
    TTarifForm* form = nullptr;
};

}  // namespace

TEST_F(TarifFormTest, LeavingTheGridSavesItAsTheCheckedDay) {
    Open();
    EXPECT_EQ(form->CheckedDay(), 2);
    Edit(0, 0, "0:00");
    Edit(0, 1, "23:59");
    Edit(0, 2, "60");
    // Leaving the grid writes the file for the checked day, 2. Switching to day 3 and back shows
    // that day switches reload from saved data: 3 is empty and 2 shows the saved 60.
    form->GridExit();
    ASSERT_TRUE(TarifFileExists(TTarifName::CommonTarif()));
    form->DayButtonEnter(3);  // Tuesday is still empty
    EXPECT_EQ(form->StrGrid->item(0, 2)->text().toStdString(), "");
    form->DayButtonEnter(2);
    EXPECT_EQ(form->StrGrid->item(0, 2)->text().toStdString(), "60");
    form->close();
    // Closing takes effect only once pending events are processed, after which TarifForm is null.
    Settle();
    EXPECT_EQ(TarifForm, nullptr);
}

TEST_F(TarifFormTest, AnUnreadableBandTimeIsRefusedAndNeverSaved) {
    Open();
    Edit(0, 0, "0:00");
    Edit(0, 1, "23:59");
    Edit(0, 2, "60");
    // Clearing the journal first means only the box from the bad edit is counted.
    Journal().clear();
    Edit(0, 1, "25:00");
    ASSERT_EQ(Lines("BOX").size(), 1u);
    EXPECT_NE(Lines("BOX")[0].find("Upozornění\twarning\tOK\tŠpatně zadaný čas 25:00\t"), std::string::npos)
        << Lines("BOX")[0];
    // The refused 25:00 leaves the cell at its previous 23:59, not at the typed text.
    EXPECT_EQ(form->StrGrid->item(0, 1)->text().toStdString(), "23:59");
    Edit(0, 0, ":");  // the mask's separator alone: an emptied cell
    EXPECT_EQ(form->StrGrid->item(0, 0)->text().toStdString(), "");
    // After leaving, the saved band has an empty start in data row 1, column 0, while column 1
    // keeps 23:59. The refused 25:00 never reaches the file.
    form->GridExit();
    TGridData grid;
    TarifHeader header;
    LoadTarif(2, &grid, header, TTarifName::CommonTarif());
    EXPECT_EQ(grid.Cell(0, 1), "");
    EXPECT_EQ(grid.Cell(1, 1), "23:59");
}

// Neither way of closing shows a box. Only the button path writes the typed 90: the button takes
// focus from the grid and the grid's exit saves it. The window's close leaves the earlier 240 on
// disk.
TEST_F(TarifFormTest, ClosingAsksNothingAndSavesOnlyWhatTheFocusLeft) {
    struct Case {
        const char* name;
        bool byButton;  // "Zavřít" takes the focus from the grid, which saves it; the window's close does not
    };
    for (const Case& c : {Case{"window closed", false}, Case{"Zavřít clicked", true}}) {
        SCOPED_TRACE(c.name);
        OpenWithBands();
        std::string keys = "90";
        // Typing "9" opens the editor, the remaining "0" goes into it, and Return commits "90" to
        // the grid item. The assertion then shows both cases differ only in what closing saves.
        QLineEdit* editor = OpenEditor(0, ColJednotka, Opening::Typing, keys);
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QString::fromStdString(keys));
        QTest::keyClick(editor, Qt::Key_Return);
        Settle();
        ASSERT_EQ(form->StrGrid->item(0, ColJednotka)->text().toStdString(), "90");
        Journal().clear();
        if (c.byButton)
            QTest::mouseClick(form->BtnClose, Qt::LeftButton);
        else
            form->close();
        Settle();
        EXPECT_EQ(TarifForm, nullptr);
        EXPECT_TRUE(Lines("BOX").empty()) << Lines("BOX")[0];
        EXPECT_EQ(SavedMonday().Cell(ColJednotka, 1), c.byButton ? "90" : "240");
        // Each iteration builds its own desk. Tearing it down and emptying the entry list lets the
        // next iteration's Open add "Praha" and "Brno" to an empty list.
        bar.reset();
        desk.reset();
        Settle();
        zuv::ras::Update([](zuv::ras::State& s) {
            s.entries.clear();
            return true;
        });
    }
}

// The "Od" and "Do" cells through the cell editor the user types into.
namespace {

enum class Leaving { Tab, Enter, Click };

struct TimeCellCase {
    const char* name;
    // `row` is the grid row. The same band is data row row + 1 in Editor.Grid and in the saved
    // file.
    int row, column;  // the data row and column edited
    Opening opening;
    const char* keys;  // typed into the editor; "\b" clears it first
    const char* shown;  // what the editor shows before the cell is left
    Leaving leaving;
    const char* cell;  // the cell afterwards
    const char* refused;  // the text of the warning, or nullptr when no box is shown
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const TimeCellCase& c, std::ostream* os) { *os << c.name; }

class TimeCellTest : public TarifFormTest, public ::testing::WithParamInterface<TimeCellCase> {};

}  // namespace

TEST_P(TimeCellTest, WhatTheEditorHoldsIsTakenOrRefusedWhenTheCellIsLeft) {
    const TimeCellCase& c = GetParam();
    OpenWithBands();
    // Kept to compare with the editor's text when it opens by double click or F2, before anything
    // is typed.
    const std::string old = form->StrGrid->item(c.row, c.column)->text().toStdString();
    std::string keys = c.keys;
    QLineEdit* editor = OpenEditor(c.row, c.column, c.opening, keys);
    ASSERT_NE(editor, nullptr);
    // The editor must hold the focus so that Tab, Return or a click on another cell leaves it.
    ASSERT_EQ(QApplication::focusWidget(), editor);
    // The editor covers its own cell only.
    const QRect cell = form->StrGrid->visualRect(form->StrGrid->model()->index(c.row, c.column));
    EXPECT_TRUE(cell.contains(editor->geometry())) << editor->geometry().width() << " in " << cell.width();
    // An existing time opens as it reads, its hour right-aligned in the mask.
    if (c.opening != Opening::Typing) {
        EXPECT_EQ(editor->text().toStdString(), old);
    }
    // A leading "\b" selects all with Ctrl+A and deletes, leaving the empty mask "__:__". For
    // example, "\b8:15" clears the editor and then types "8:15", which shows "_8:15".
    if (!keys.empty() && keys[0] == '\b') {
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        keys.erase(0, 1);
    }
    QTest::keyClicks(editor, QString::fromStdString(keys));
    // displayText shows unfilled mask positions as '_'. For example, "8" alone shows "8_:__" and
    // "1230" fills past the colon to "12:30".
    EXPECT_EQ(editor->displayText().toStdString(), c.shown);
    Journal().clear();
    switch (c.leaving) {
        case Leaving::Tab: QTest::keyClick(editor, Qt::Key_Tab); break;
        case Leaving::Enter: QTest::keyClick(editor, Qt::Key_Return); break;
        case Leaving::Click:
            // Clicks the centre of the other band's row (1 - c.row) in column ColCena, moving the
            // current cell away from the edited one.
            QTest::mouseClick(form->StrGrid->viewport(), Qt::LeftButton, {}, CellCentre(1 - c.row, ColCena));
            break;
    }
    Settle();
    // No index widget left on the cell means the editor has closed.
    EXPECT_EQ(form->StrGrid->indexWidget(form->StrGrid->model()->index(c.row, c.column)), nullptr);  // closed
    EXPECT_EQ(form->StrGrid->item(c.row, c.column)->text().toStdString(), c.cell);
    EXPECT_EQ(form->Editor.Grid.Cell(c.column, c.row + 1), c.cell);
    if (c.refused) {
        ASSERT_EQ(Lines("BOX").size(), 1u);
        // The box names the text as the form read it, which can differ from the display. For "8"
        // the editor shows "8_:__" but the box says "8:__".
        EXPECT_NE(Lines("BOX")[0].find(std::string("Upozornění\twarning\tOK\tŠpatně zadaný čas ") + c.refused + "\t"),
                  std::string::npos)
            << Lines("BOX")[0];
    } else {
        EXPECT_TRUE(Lines("BOX").empty()) << Lines("BOX")[0];
    }
    // What the grid took is what leaving it saves.
    form->GridExit();
    EXPECT_EQ(SavedMonday().Cell(c.column, c.row + 1), c.cell);
    form->close();
    Settle();
}

// The cases mix the three openings with the three ways of leaving. A one-digit hour shows a
// leading '_' and is stored without it ("_6:59" becomes "6:59"). A typed "07:00" is kept as typed,
// and an emptied mask stores "". Hours 24 and 25, or an incomplete time, bring one box and keep
// the old value, e.g. row 0, column 1 stays "6:59".
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeCellTest,
    ::testing::Values(
        TimeCellCase{"OneDigitHourLeftUnchangedWithTab", 0, 1, Opening::F2, "", "_6:59", Leaving::Tab, "6:59", nullptr},
        TimeCellCase{"OneDigitHourLeftUnchangedWithEnter", 1, 0, Opening::DoubleClick, "", "_7:00", Leaving::Enter,
                     "7:00", nullptr},
        TimeCellCase{"OneDigitHourLeftUnchangedByAClick", 0, 1, Opening::F2, "", "_6:59", Leaving::Click, "6:59",
                     nullptr},
        TimeCellCase{"OneDigitHourTypedLeftWithTab", 0, 1, Opening::Typing, "7:00", "_7:00", Leaving::Tab, "7:00",
                     nullptr},
        TimeCellCase{"OneDigitHourTypedLeftWithEnter", 1, 0, Opening::F2, "\b8:15", "_8:15", Leaving::Enter, "8:15",
                     nullptr},
        TimeCellCase{"OneDigitHourTypedLeftByAClick", 0, 1, Opening::DoubleClick, "\b7:00", "_7:00", Leaving::Click,
                     "7:00", nullptr},
        TimeCellCase{"TwoDigitHourTyped", 1, 0, Opening::Typing, "07:00", "07:00", Leaving::Tab, "07:00", nullptr},
        TimeCellCase{"TwoDigitHourTypedWithoutTheColon", 0, 1, Opening::Typing, "1230", "12:30", Leaving::Enter,
                     "12:30", nullptr},
        TimeCellCase{"EmptiedCellLeftWithTab", 0, 1, Opening::F2, "\b", "__:__", Leaving::Tab, "", nullptr},
        TimeCellCase{"EmptiedCellLeftByAClick", 1, 0, Opening::DoubleClick, "\b", "__:__", Leaving::Click, "", nullptr},
        TimeCellCase{"HourPastTheDayRefusedWithTab", 0, 1, Opening::Typing, "25:00", "25:00", Leaving::Tab, "6:59",
                     "25:00"},
        TimeCellCase{"HourTwentyFourRefusedWithEnter", 1, 1, Opening::F2, "\b24:00", "24:00", Leaving::Enter, "23:59",
                     "24:00"},
        TimeCellCase{"HourTwentyFourRefusedByAClick", 1, 1, Opening::Typing, "24:00", "24:00", Leaving::Click, "23:59",
                     "24:00"},
        TimeCellCase{"MinuteMissingRefused", 0, 1, Opening::F2, "\b7:5", "_7:5_", Leaving::Enter, "6:59", "7:5_"},
        TimeCellCase{"HourWithoutMinutesRefused", 1, 0, Opening::Typing, "8", "8_:__", Leaving::Tab, "7:00", "8:__"}),
    [](const ::testing::TestParamInfo<TimeCellCase>& info) { return std::string(info.param.name); });

TEST_F(TarifFormTest, AnEmptyFeeBoxBecomesZeroWhenThePageIsLeft) {
    Open();
    form->PageControl1->setCurrentIndex(1);
    // Emptying the box and then changing page makes the form write "0" back into it and save a
    // setup fee of 0 in the common tariff's header.
    form->Edit1->setText("");
    form->PageControl1->setCurrentIndex(0);
    EXPECT_EQ(form->Edit1->text().toStdString(), "0");
    TarifHeader header;
    // Only the header is checked here; the grid pointer is null.
    LoadTarif(1, nullptr, header, TTarifName::CommonTarif());
    EXPECT_EQ(header.SetupFee, 0);
    EXPECT_EQ(header.SetupFeeDelay, 119);
}

// With OneTarif=0 and no entries added, opening the editor shows one warning and the window
// removes itself, leaving TarifForm null after Settle.
TEST_F(TarifFormTest, SeparateTariffsWithoutEntriesWarnAndClose) {
    Start("[Setting]\r\nOneTarif=0\r\n");
    if (!TarifForm) TarifForm = new TTarifForm(desk.get());
    Settle();
    EXPECT_EQ(TarifForm, nullptr);
    ASSERT_EQ(Lines("BOX").size(), 1u);
    EXPECT_NE(Lines("BOX")[0].find("Nejsou nadefinována žádna připojení!"), std::string::npos);
}

TEST_F(TarifFormTest, OpeningWithSeparateTariffsOffersTheCommonOneToEntriesWithoutTheirOwn) {
    TGridData grid(4, 2);
    grid.SetCell(2, 1, "45");
    SaveTarif(2, &grid, TarifHeader{}, TTarifName::CommonTarif());
    // One answer per entry, keyed by its quoted name. unusedAnswers() reaching 0 shows both
    // entries were asked.
    prompts->addAnswer("\"Praha\"", "Yes");
    prompts->addAnswer("\"Brno\"", "No");
    Open("[Setting]\r\nOneTarif=0\r\n");
    EXPECT_EQ(prompts->unusedAnswers(), 0u);
    EXPECT_TRUE(TarifFileExists(TTarifName::Entry("Praha")));
    EXPECT_FALSE(TarifFileExists(TTarifName::Entry("Brno")));
    // With separate tariffs the editor starts on Praha, the first entry. Its file, created from
    // the common tariff, shows the common 45.
    EXPECT_EQ(form->StrGrid->item(0, 2)->text().toStdString(), "45");  // Praha, the first entry
    form->close();
    Settle();
}

TEST_F(TarifFormTest, HolidaysAddedThroughTheBox) {
    Open();
    struct Step {
        const char* text;
        bool leaveFirst;  // the focus left the box before the click
        size_t boxes;
        std::vector<std::string> holidays;
    };
    // Steps in order: "24.12" lacks the final dot and is refused with one box. When the focus
    // already left the box, that box came from the exit and the click adds no second one. "24.12."
    // is added, the same text again gives one box and no duplicate, and empty text is ignored
    // silently.
    const Step steps[] = {
        {"24.12", false, 1, {}},
        {"24.12", true, 1, {}},  // refused when leaving; the click does not report it again
        {"24.12.", false, 0, {"24.12."}},
        {"24.12.", false, 1, {"24.12."}},  // already there
        {"", false, 0, {"24.12."}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        // Cleared per step, so `boxes` counts only that step's warnings.
        Journal().clear();
        form->CBSvatek->setCurrentText(s.text);
        if (s.leaveFirst) form->HolidayBoxExit();
        form->BtnSvatekClick();
        EXPECT_EQ(Lines("BOX").size(), s.boxes);
        EXPECT_EQ(form->Editor.Holidays, s.holidays);
    }
    form->CBSvatek->setCurrentText("");
    // With no text selected, deleting removes nothing. Matching text removes that holiday.
    form->SmazatSvatekClick();  // none selected
    EXPECT_EQ(form->Editor.Holidays, std::vector<std::string>{"24.12."});
    form->CBSvatek->setCurrentText("24.12.");
    form->SmazatSvatekClick();
    EXPECT_TRUE(form->Editor.Holidays.empty());
}

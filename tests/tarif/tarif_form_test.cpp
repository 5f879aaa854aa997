// The tariff editor's window: what leaving its parts saves, and closing it while an edit has
// not reached its file.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>

#include "monitor/desk/tarif_form.h"
#include "tests/bar/desk_fixture.h"

using namespace zuv;

namespace {

class TarifFormTest : public zuvtest::DeskFixture {
protected:
    void Open(const std::string& ini = "[Setting]\r\nOneTarif=1\r\n") {
        AddEntries({"Praha", "Brno"});
        Start(ini);
        // The main window opens the editor itself when a tariff file is missing.
        if (!TarifForm) TarifForm = new TTarifForm(desk.get());
        form = TarifForm;
    }
    void Edit(int row, int column, const char* text) { form->StrGrid->item(row, column)->setText(text); }
    TTarifForm* form = nullptr;
};

}  // namespace

TEST_F(TarifFormTest, LeavingTheGridSavesItAsTheCheckedDay) {
    Open();
    EXPECT_EQ(form->CheckedDay(), 2);
    Edit(0, 0, "0:00");
    Edit(0, 1, "23:59");
    Edit(0, 2, "60");
    form->GridExit();
    ASSERT_TRUE(TarifFileExists(TTarifName::CommonTarif()));
    form->DayButtonEnter(3);  // Tuesday is still empty
    EXPECT_EQ(form->StrGrid->item(0, 2)->text().toStdString(), "");
    form->DayButtonEnter(2);
    EXPECT_EQ(form->StrGrid->item(0, 2)->text().toStdString(), "60");
    form->close();
    Settle();
    EXPECT_EQ(TarifForm, nullptr);
}

TEST_F(TarifFormTest, AnUnreadableBandTimeIsRefusedAndNeverSaved) {
    Open();
    Edit(0, 0, "0:00");
    Edit(0, 1, "23:59");
    Edit(0, 2, "60");
    Journal().clear();
    Edit(0, 1, "25:00");
    ASSERT_EQ(Lines("BOX").size(), 1u);
    EXPECT_NE(Lines("BOX")[0].find("Upozornění\twarning\tOK\tŠpatně zadaný čas 25:00\t"), std::string::npos)
        << Lines("BOX")[0];
    EXPECT_EQ(form->StrGrid->item(0, 1)->text().toStdString(), "23:59");
    Edit(0, 0, ":");  // the mask's separator alone: an emptied cell
    EXPECT_EQ(form->StrGrid->item(0, 0)->text().toStdString(), "");
    form->GridExit();
    TGridData grid;
    TarifHeader header;
    LoadTarif(2, &grid, header, TTarifName::CommonTarif());
    EXPECT_EQ(grid.Cell(0, 1), "");
    EXPECT_EQ(grid.Cell(1, 1), "23:59");
}

TEST_F(TarifFormTest, ClosingWithAnUnsavedEditAsks) {
    struct Case {
        const char* answer;
        bool saved;
        bool closed;
    };
    for (const Case& c : {Case{"Cancel", false, false}, Case{"No", false, true}, Case{"Yes", true, true}}) {
        SCOPED_TRACE(c.answer);
        Open();
        Edit(0, 2, "90");
        prompts->addAnswer("neuložené změny", c.answer);
        form->close();
        Settle();
        EXPECT_EQ(TarifForm == nullptr, c.closed);
        TGridData grid;
        TarifHeader header;
        LoadTarif(2, &grid, header, TTarifName::CommonTarif());
        EXPECT_EQ(grid.Cell(2, 1) == "90", c.saved);
        EXPECT_EQ(prompts->unusedAnswers(), 0u);
        if (!c.closed) {
            form->Editor.SaveDay(2);  // the edit is kept in the window: leaving the grid saves it
            LoadTarif(2, &grid, header, TTarifName::CommonTarif());
            EXPECT_EQ(grid.Cell(2, 1), "90");
            form->close();
            Settle();
        }
        std::filesystem::remove(TarifFilePath(TTarifName::CommonTarif()));
        bar.reset();
        desk.reset();
        Settle();
        zuv::ras::Update([](zuv::ras::State& s) {
            s.entries.clear();
            return true;
        });
    }
}

TEST_F(TarifFormTest, AnEmptyFeeBoxBecomesZeroWhenThePageIsLeft) {
    Open();
    form->PageControl1->setCurrentIndex(1);
    form->Edit1->setText("");
    form->PageControl1->setCurrentIndex(0);
    EXPECT_EQ(form->Edit1->text().toStdString(), "0");
    TarifHeader header;
    LoadTarif(1, nullptr, header, TTarifName::CommonTarif());
    EXPECT_EQ(header.SetupFee, 0);
    EXPECT_EQ(header.SetupFeeDelay, 119);
}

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
    prompts->addAnswer("\"Praha\"", "Yes");
    prompts->addAnswer("\"Brno\"", "No");
    Open("[Setting]\r\nOneTarif=0\r\n");
    EXPECT_EQ(prompts->unusedAnswers(), 0u);
    EXPECT_TRUE(TarifFileExists(TTarifName::Entry("Praha")));
    EXPECT_FALSE(TarifFileExists(TTarifName::Entry("Brno")));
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
    const Step steps[] = {
        {"24.12", false, 1, {}},
        {"24.12", true, 1, {}},  // refused when leaving; the click does not report it again
        {"24.12.", false, 0, {"24.12."}},
        {"24.12.", false, 1, {"24.12."}},  // already there
        {"", false, 0, {"24.12."}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        Journal().clear();
        form->CBSvatek->setCurrentText(s.text);
        if (s.leaveFirst) form->HolidayBoxExit();
        form->BtnSvatekClick();
        EXPECT_EQ(Lines("BOX").size(), s.boxes);
        EXPECT_EQ(form->Editor.Holidays, s.holidays);
    }
    form->CBSvatek->setCurrentText("");
    form->SmazatSvatekClick();  // none selected
    EXPECT_EQ(form->Editor.Holidays, std::vector<std::string>{"24.12."});
    form->CBSvatek->setCurrentText("24.12.");
    form->SmazatSvatekClick();
    EXPECT_TRUE(form->Editor.Holidays.empty());
}

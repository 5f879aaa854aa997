// The overview, graph, archive and repair windows over record files of a test folder.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFontDatabase>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QListWidget>
#include <QTableView>
#include <QTimer>

#include "monitor/layout/form_settings.h"
#include "monitor/recview/chart.h"
#include "monitor/views/archiv_form.h"
#include "monitor/views/export_form.h"
#include "monitor/views/graf_form.h"
#include "monitor/views/prehled_form.h"
#include "monitor/views/repair_form.h"
#include "platform/qt/qt_fonts.h"
#include "tests/recview/recview_fixture.h"

using namespace zuv;
using namespace zuvtest;

namespace {

// Runs pdftotext in layout mode on the file and returns its standard output, with error output
// discarded.
std::string PdfText(const std::string& path) {
    return CommandOutput("pdftotext -layout '" + path + "' - 2>/dev/null");
}

// TearDown deletes every global window a test may have created. GrafForm goes before PrehledForm,
// its parent in the graph tests.
class Views : public RecordsTest {
protected:
    void TearDown() override {
        delete GrafForm;
        delete PrehledForm;
        delete ArchivForm;
        delete RepairForm;
        delete DialogExportForm;
        RecordsTest::TearDown();
    }
    // Takes the path from the newest "PRINT\tpdf\t" journal line; substr(10) skips that
    // 10-character prefix. The result is empty when nothing was printed.
    std::string LastPdf() const {
        std::string path;
        for (const auto& line : Journal().lines())
            if (line.rfind("PRINT\tpdf\t", 0) == 0) path = line.substr(10);
        return path;
    }
    // Praha's total time is in days: 3 days plus 4 h, 5 min and 6 s, shown as "3 dní 4:05:06
    // hodin". 1974.4 and 120.5 appear with a comma and two decimals. Brno has all zeros and no
    // start date.
    std::vector<TSuma> sums{{"Praha", "1.3.2024", 3 + 4 / 24.0 + 5 / 1440.0 + 6 / 86400.0, 1234, 1974.4, 120.5},
                            {"Brno", "", 0, 0, 0, 0}};
    const std::vector<std::string> entries{"Praha", "Brno"};
    // 4.3.2024 to 10.3.2024, the range the list tests filter by.
    static void SetDates(QDateEdit* from, QDateEdit* to) {
        from->setDate(QDate(2024, 3, 4));
        to->setDate(QDate(2024, 3, 10));
    }
};

TEST_F(Views, OverviewSumsAndZeroing) {
    PrehledForm = new TPrehledForm(nullptr, &sums, entries);
    auto* f = PrehledForm;
    EXPECT_EQ(f->Edit1->text(), "1.3.2024");
    EXPECT_EQ(f->Edit2->text(), "3 dní 4:05:06 hodin");
    EXPECT_EQ(f->Edit3->text(), "1234");
    EXPECT_EQ(f->Edit4->text(), "1974,40");
    EXPECT_EQ(f->Edit5->text(), "120,50");
    // Three items: "Všechna připojení" followed by the two entries.
    EXPECT_EQ(f->Records->ComboBox3->count(), 3);
    EXPECT_EQ(f->Records->ComboBox3->itemText(0), "Všechna připojení");
    prompts->addAnswer("Opravdu vynulovat sumu?", "No");
    // Zeroing asks first. "No" leaves the sums as they were, while "Yes" clears impulses and the
    // start date and redraws the shown totals.
    f->Button1Click();
    EXPECT_EQ(sums[0].TotalImpulses, 1234);
    prompts->addAnswer("Opravdu vynulovat sumu?", "Yes");
    f->Button1Click();
    EXPECT_EQ(sums[0].TotalImpulses, 0);
    EXPECT_EQ(sums[0].Since, "");
    EXPECT_EQ(f->Edit2->text(), "0 dní 0:00:00 hodin");
    EXPECT_EQ(f->Edit4->text(), "0,00");

    // No entries: four empty combos, no sums shown.
    delete PrehledForm;
    PrehledForm = new TPrehledForm(nullptr, &sums, {});
    EXPECT_EQ(PrehledForm->ComboBox1->count() + PrehledForm->Records->ComboBox2->count() +
                  PrehledForm->Records->ComboBox3->count() + PrehledForm->Records->ComboBox4->count(),
              0);
    EXPECT_EQ(PrehledForm->Edit1->text(), "");
}

TEST_F(Views, OverviewListTotalsAndPrints) {
    Write("Entry.dat", RecordBytes(std::vector{Call("Praha", 2024, 3, 5, 1, 0, 20 * 60, 10, 1.25),
                                               Call("Brno", 2024, 3, 6, 8, 0, 30, 3, 4.5),
                                               Call("Praha", 2024, 3, 6, 1, 0, 5 * 60, 5, 2.5)}));
    Write("Status.dat", RecordBytes(std::vector<StateChangeRecord>{{"Praha", EncodeDateTime(2024, 3, 2, 10, 0, 0), "Připojeno"},
                                                                   {"Praha", EncodeDateTime(2024, 3, 5, 10, 0, 0), "Odpojeno"}}));
    PrehledForm = new TPrehledForm(nullptr, &sums, entries);
    TRecordPages* r = PrehledForm->Records;
    SetDates(r->FromDate, r->ToDate);
    r->ComboBox3->setCurrentIndex(1);  // Praha
    // Filtering Praha within 4.–10.3. leaves its two calls of 20 and 5 hours. The total is 25
    // hours, shown as "1 dní 1:00:00 hodin", with 10 + 5 = 15 impulses and 1.25 + 2.5 = 3,75.
    // Brno's call on 6.3. is left out by the entry filter.
    r->Button3Click();
    EXPECT_EQ(r->StrGrid1->model()->rowCount(), 2);
    // The first column numbers the rows from 0, so the second row shows "1".
    EXPECT_EQ(r->StrGrid1->model()->index(1, 0).data().toString(), "1");
    EXPECT_EQ(r->StrGrid1->model()->headerData(6, Qt::Horizontal).toString(), "Protelefonováno");
    EXPECT_EQ(r->Edit6->text(), "1 dní 1:00:00 hodin");
    EXPECT_EQ(r->Edit7->text(), "15");
    EXPECT_EQ(r->Edit8->text(), "3,75");

    if (std::system("command -v pdftotext >/dev/null") != 0) GTEST_SKIP() << "pdftotext (poppler-utils) missing";
    r->Button5Click();
    std::string text = PdfText(LastPdf());
    // Matched as pdftotext lays the header out, with no space before the second date.
    EXPECT_NE(text.find("Výpis připojení \"Praha\" od 4.3.2024 do10.3.2024"), std::string::npos) << text;
    EXPECT_NE(text.find("Celkem"), std::string::npos);
    EXPECT_NE(text.find("1 dní 1:00:00 hodin"), std::string::npos);

    // The detail print names the days its own page was listed for.
    r->DateFrom->setDate(QDate(2024, 3, 1));
    r->DateTo->setDate(QDate(2024, 3, 2));
    // The detail page has its own dates, 1.–2.3. Of the two status changes only the one on 2.3.
    // falls inside, so one row is listed and printed and "Odpojeno" (5.3.) is not.
    r->Button4Click();
    EXPECT_EQ(r->StrGrid2->model()->rowCount(), 1);
    r->Button6Click();
    text = PdfText(LastPdf());
    EXPECT_NE(text.find("Podrobný výpis připojení \"Všechna připojení\" od 1.3.2024 do2.3.2024"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Připojeno"), std::string::npos);
    EXPECT_EQ(text.find("Odpojeno"), std::string::npos);
}

// The printed connection list read back: every cell of a row apart from its neighbours, and the
// total time whole although it is wider than its column.
TEST_F(Views, OverviewPrintReadsEveryCellApart) {
    // The program's fonts, whose metrics the grid's designed column widths hold.
    if (!QFontDatabase::families().contains("Liberation Sans")) GTEST_SKIP() << "fonts-liberation is not installed";
    // Without the program's fonts the text widths would not match the designed column widths the
    // print relies on.
    InstallFormFonts();
    // Two calls of 19 and 30 minutes, 49 minutes in all. The total row sums 26 + 3 = 29 impulses
    // and 12,50 + 4,50 = 17,00.
    Write("Entry.dat", RecordBytes(std::vector{Call("Internet Online", 2026, 12, 15, 0, 30, 19, 26, 12.5),
                                               Call("Praha", 2026, 12, 15, 0, 52, 30, 3, 4.5)}));
    PrehledForm = new TPrehledForm(nullptr, &sums, entries);
    TRecordPages* r = PrehledForm->Records;
    r->FromDate->setDate(QDate(2026, 12, 1));
    r->ToDate->setDate(QDate(2026, 12, 31));
    r->Button3Click();
    ASSERT_EQ(r->Edit6->text(), "0 dní 0:49:00 hodin");
    if (std::system("command -v pdftotext >/dev/null") != 0) GTEST_SKIP() << "pdftotext (poppler-utils) missing";
    r->Button5Click();
    std::vector<std::string> lines = SqueezedLines(PdfText(LastPdf()));
    std::erase(lines, "\f");  // the page end's own line
    // Two header lines precede the two data rows, and the total row comes last.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "0 Internet Online 15.12.2026 0:30:00 15.12.2026 0:49:00 0:19:00 26 12,50");
    EXPECT_EQ(lines[3], "1 Praha 15.12.2026 0:52:00 15.12.2026 1:22:00 0:30:00 3 4,50");
    EXPECT_EQ(lines[4], "Celkem 0 dní 0:49:00 hodin 29 17,00");
}

TEST_F(Views, ADamagedFileKeepsTheRowsReadAndTheOldTotals) {
    const std::string good = RecordBytes(std::vector{Call("Praha", 2024, 3, 5, 1, 0, 60, 10, 1.25)});
    // One whole record followed by its first 12 bytes, so the file ends inside a second record.
    Write("Entry.dat", good + good.substr(0, 12));
    PrehledForm = new TPrehledForm(nullptr, &sums, entries);
    TRecordPages* r = PrehledForm->Records;
    SetDates(r->FromDate, r->ToDate);
    r->Edit7->setText("before");
    r->Button3Click();
    // The whole record is still listed, the totals box keeps its previous text, and the error box
    // says "Stream read error.".
    EXPECT_EQ(r->StrGrid1->model()->rowCount(), 1);
    EXPECT_EQ(r->Edit7->text(), "before");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Zuv|error|Stream read error.");
    const auto& lines = Journal().lines();
    // The wait cursor is set once and restored once even though reading failed.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "CURSOR\twait"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "CURSOR\tnormal"), 1);
}

TEST_F(Views, GraphWindowBuildsItsChartAtEveryActivation) {
    Write("Entry.dat", RecordBytes(std::vector{Call("Praha", 2024, 3, 5, 13, 30, 120)}));
    PrehledForm = new TPrehledForm(nullptr, &sums, entries);
    TRecordPages* r = PrehledForm->Records;
    SetDates(r->FromRecord, r->ToRecord);
    // Button 2 picks the per-hour chart titled "Přehled volání ve dni [min]".
    r->GrafGroup->button(2)->setChecked(true);
    r->Button2Click();
    ASSERT_NE(GrafForm, nullptr);
    EXPECT_EQ(GrafForm->parent(), PrehledForm);
    EXPECT_EQ(GrafForm->windowTitle(), "Zobrazení zvoleného grafu");
    // Activation rebuilds the chart, so it is inspected only after FormActivate.
    GrafForm->FormActivate();  // as when the user comes back to it
    QChart* chart = GrafForm->Chart->chart();
    EXPECT_EQ(chart->title(), "Přehled volání ve dni [min]");
    ASSERT_EQ(chart->series().size(), 1);
    auto* series = static_cast<QBarSeries*>(chart->series()[0]);
    ASSERT_EQ(series->count(), 1);
    QBarSet* set = series->barSets()[0];
    // One bar per hour of the day. The 120-minute call starting at 13:30 is split 30, 60 and 30
    // over three adjacent bars.
    ASSERT_EQ(set->count(), 24);
    EXPECT_EQ(set->at(12), 30);
    EXPECT_EQ(set->at(13), 60);
    EXPECT_EQ(set->at(14), 30);
}

TEST_F(Views, GraphFiguresAreCzechWithAtMostTwoDecimalsAndTheWindowIsCentred) {
    // A kept layout places the window elsewhere; it still opens centred, at the kept size.
    Write("Zuv.ini", "[GrafForm]\r\nPX=3\r\nPY=4\r\nDX=700\r\nDY=400\r\n");
    // Makes the form read its kept layout. Size 700×400 is applied but the window is still
    // centred, within 6 pixels by Manhattan distance, instead of at 3,4.
    SetSaveFormsPositionSource([] { return true; });
    const TDateTime start = EncodeDateTime(2024, 3, 6, 8, 0, 0);
    // 649 seconds is 10.8166… minutes. On Wednesday 6.3. this shows as "10,82", rounded to two
    // decimals, while Tuesday's 10 minutes show as "10".
    const TDateTime duration = 649 / 86400.0;  // 10.8166… minutes
    Write("Entry.dat", RecordBytes(std::vector{Call("Praha", 2024, 3, 5, 8, 0, 10, 1, 9.46),
                                               ConnectionRecord{"Praha", start, start + duration, duration, 7, 1234.5}}));
    PrehledForm = new TPrehledForm(nullptr, &sums, entries);
    TRecordPages* r = PrehledForm->Records;
    SetDates(r->FromRecord, r->ToRecord);
    r->GrafGroup->button(0)->setChecked(true);
    r->Button2Click();
    SetSaveFormsPositionSource(nullptr);
    ASSERT_NE(GrafForm, nullptr);
    EXPECT_EQ(GrafForm->size(), QSize(700, 400));
    const QRect screen = GrafForm->screen()->availableGeometry();
    EXPECT_LE((GrafForm->frameGeometry().center() - screen.center()).manhattanLength(), 6) << GrafForm->x() << "," << GrafForm->y();

    struct Case {
        int kind;
        std::vector<std::pair<QString, QString>> legend;  // each bar's label and the figure right of it
        QString topLabel;                                  // of the value axis
    };
    // Cost is grouped with a space and not padded ("1 234,5"). The value axis ends at 1400, 8 and
    // 12, above the largest bars of 1234.5, 7 and 10.82.
    const Case cases[] = {
        {ckCost, {{"5.3.", "9,46"}, {"6.3.", "1 234,5"}}, "1 400"},
        {ckImpulses, {{"5.3.", "1"}, {"6.3.", "7"}}, "8"},
        {ckWeekdays, {{"Po", "0"}, {"Út", "10"}, {"St", "10,82"}, {"Čt", "0"}, {"Pá", "0"}, {"So", "0"}, {"Ne", "0"}}, "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        GrafForm->ChartKind = c.kind;
        GrafForm->FormActivate();
        std::vector<std::pair<QString, QString>> legend;
        for (const auto& m : GrafForm->Chart->Marks()) legend.emplace_back(m.Label, m.Value);
        EXPECT_EQ(legend, c.legend);
        QChart* chart = GrafForm->Chart->chart();
        EXPECT_FALSE(chart->legend()->isVisible());
        const auto axes = chart->axes(Qt::Vertical);
        ASSERT_EQ(axes.size(), 1);
        const QStringList labels = static_cast<QCategoryAxis*>(axes[0])->categoriesLabels();
        ASSERT_FALSE(labels.isEmpty());
        EXPECT_EQ(labels.front(), "0");
        EXPECT_EQ(labels.back(), c.topLabel);
        // No axis label may use a dot; figures use the Czech comma.
        for (const QString& label : labels) EXPECT_FALSE(label.contains('.')) << label.toStdString();
    }
}

TEST_F(Views, ArchiveAndRepairWindows) {
    const std::string records = RecordBytes(std::vector{Call("Praha", 2024, 3, 5, 8, 0, 10), Call("Brno", 2024, 3, 5, 9, 0, 10)});
    Write("Entry.dat", records);
    ArchivForm = new TArchivForm(nullptr, entries);
    // The date pickers start disabled. Checking CheckBox1 enables the entry choice, where index 2
    // is Brno.
    EXPECT_FALSE(ArchivForm->DatePicker1->isEnabled());
    ArchivForm->CheckBox1->setChecked(true);
    EXPECT_TRUE(ArchivForm->ComboBox1->isEnabled());
    ArchivForm->ComboBox1->setCurrentIndex(2);  // Brno
    ArchivForm->DatePicker1->setDate(QDate(2024, 3, 5));
    ArchivForm->DatePicker2->setDate(QDate(2024, 3, 5));
    // Archiving moves only Brno's record of 5.3. into Entry_A.dat and leaves Praha's in Entry.dat.
    ArchivForm->Button1Click();
    EXPECT_EQ(Read("Entry_A.dat"), RecordBytes(std::vector{Call("Brno", 2024, 3, 5, 9, 0, 10)}));
    EXPECT_EQ(Read("Entry.dat"), RecordBytes(std::vector{Call("Praha", 2024, 3, 5, 8, 0, 10)}));
    // The archive's list reads the archive file.
    SetDates(ArchivForm->Records->FromDate, ArchivForm->Records->ToDate);
    ArchivForm->Records->Button3Click();
    EXPECT_EQ(ArchivForm->Records->StrGrid1->model()->index(0, 1).data().toString(), "Brno");
    // A read-only archive stops the next run with the application's error box; nothing moves.
    std::filesystem::permissions(File("Entry_A.dat"), std::filesystem::perms::owner_read);
    ArchivForm->CheckBox1->setChecked(false);
    ArchivForm->Button1Click();
    EXPECT_EQ(Boxes().back().rfind("Zuv|error|Cannot open file \"" + File("Entry_A.dat").string() + "\". ", 0), 0u)
        << Boxes().back();
    EXPECT_EQ(Read("Entry_A.dat"), RecordBytes(std::vector{Call("Brno", 2024, 3, 5, 9, 0, 10)}));
    EXPECT_EQ(Read("Entry.dat"), RecordBytes(std::vector{Call("Praha", 2024, 3, 5, 8, 0, 10)}));
    EXPECT_EQ(std::filesystem::status(File("Entry_A.dat")).permissions(), std::filesystem::perms::owner_read);

    Write("Status.dat", "\x01\x02");
    RepairForm = new TRepairForm(nullptr);
    // RadioButton2 selects Status.dat. Its two bytes form no whole record, so the file is emptied,
    // the bytes are moved to Status.rep, and the warning reports 2 lost bytes.
    RepairForm->RadioButton2->setChecked(true);
    RepairForm->Button1Click();
    EXPECT_EQ(Read("Status.dat"), "");
    EXPECT_EQ(Read("Status.rep"), "\x01\x02");
    EXPECT_EQ(Boxes().back(), "Upozornění|warning|Oprava dat byla provedena\\rZtratilo se 2 bajtů dat\\rPoškozené data "
                              "byla přejmenována na Status.rep");
}

TEST_F(Views, ExportWindowChoosesFieldsAndStopsWhenClosedDuringTheTransfer) {
    Write("Entry.dat", RecordBytes(std::vector{Call("Praha", 2024, 3, 5, 8, 0, 10), Call("Brno", 2024, 3, 5, 9, 0, 10)}));
    DialogExportForm = new TDialogExportForm(nullptr, entries);
    auto* f = DialogExportForm;
    // Seven fields are offered. After the two move buttons the chosen list holds 9 fields with
    // "Impulsy" second, and removing two selected ones leaves 7.
    EXPECT_EQ(f->ListBox1->count(), 7);
    f->ListBox1->item(1)->setSelected(true);
    f->ListBox1->item(5)->setSelected(true);
    f->SpeedButton1Click();
    f->SpeedButton2Click();
    EXPECT_EQ(f->ListBox2->count(), 9);
    EXPECT_EQ(f->ListBox2->item(1)->text(), "Impulsy");
    f->ListBox2->item(0)->setSelected(true);
    f->ListBox2->item(8)->setSelected(true);
    f->SpeedButton3Click();
    EXPECT_EQ(f->ListBox2->count(), 7);
    // Changing ComboBox1 refills the offered fields (4 for index 2) but keeps the chosen list.
    // Index 0 disables ComboBox2.
    f->ComboBox1->setCurrentIndex(2);
    EXPECT_EQ(f->ListBox1->count(), 4);
    EXPECT_EQ(f->ListBox2->count(), 7);  // the chosen list stays
    f->ComboBox1->setCurrentIndex(0);
    EXPECT_FALSE(f->ComboBox2->isEnabled());

    f->show();
    // The close is queued and runs only once the transfer handles events, so the window closes
    // during Button2Click.
    QTimer::singleShot(0, f, [f] { f->close(); });
    f->Button2Click();  // the window closes at the first handling of window messages
    // Runs the pending deferred deletions, after which DialogExportForm is expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(DialogExportForm, nullptr);
    // The transfer stopped before a workbook was added: nothing was written, nothing failed.
    EXPECT_FALSE(Exists("Export.xlsx"));
    EXPECT_TRUE(Boxes().empty());
}

}  // namespace

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QRegion>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QScreen>
#include <QStatusBar>
#include <QTableWidget>

#include "monitor/bar/connections_form2.h"
#include "monitor/bar/impulse_strip.h"
#include "monitor/records/sums.h"
#include "monitor/records/tarif.h"
#include "tests/bar/desk_fixture.h"

using namespace zuv;

namespace {

constexpr const char* kPraha = "Internet Praha";
constexpr const char* kBrno = "Brno";

// One tariff for every day: impulses of 60 s at 1.50 all day, and a flat rate of 60 free
// minutes at 1.20 per extra minute unless `unlimited`.
void WriteTarif(bool unlimited) {
    TarifHeader header;
    header.Unlimited = unlimited;
    header.FreeMinutes = 60;
    header.PricePerExtraMinute = 1.2;
    SaveTarif(1, nullptr, header, TTarifName::CommonTarif());
    for (int list = 2; list <= 9; ++list) {
        TGridData day(4, 2);
        const char* cells[] = {"0:00", "23:59", "60", "1,50"};
        for (int c = 0; c < 4; ++c) day.SetCell(c, 1, cells[c]);
        SaveTarif(list, &day, header, TTarifName::CommonTarif());
    }
}

class BarTest : public zuvtest::DeskFixture {
protected:
    // Starts with the entries and the tariff, puts `first` up and polls once: counting starts
    // one second after the start, and the bar's tick runs from then on.
    void Connect(const std::string& ini, const std::vector<std::string>& up) {
        Start(ini);
        for (const auto& e : up) SetState(e, RASCS_Connected);
        clock.advance(1000);
    }
    std::string Cell(int col, int row = 1) const { return bar->StrGrid.Cell(col, row); }
    int RowOf(const std::string& name) const { return bar->StrGrid.FindRow(name); }
};

const std::string kOneTarif = "[Setting]\r\nOneTarif=1\r\n";

TEST_F(BarTest, TickCountsElapsedTimeFromBeforeTheConnectionAndTheImpulseDown) {
    AddEntries({kPraha});
    WriteTarif(true);
    Connect(kOneTarif + "TimeForConnection=10\r\n", {kPraha});
    // The connection took 10 s of the first 60-second impulse.
    EXPECT_EQ(Cell(1), "1");
    EXPECT_EQ(Cell(2), "1,5");
    EXPECT_EQ(Cell(4), "0:0:10");
    EXPECT_EQ(bar->StrGrid.Object(1, 1), 50);
    EXPECT_EQ(bar->ImpulsLength, 50);
    EXPECT_TRUE(bar->Timer.Enabled());

    clock.advance(1000);
    EXPECT_EQ(Cell(4), "0:00:11");
    EXPECT_EQ(bar->StrGrid.Object(1, 1), 49);
    clock.advance(48'000);
    EXPECT_EQ(Cell(4), "0:00:59");
    EXPECT_EQ(bar->StrGrid.Object(1, 1), 1);
    // The next impulse re-arms the countdown with a whole impulse.
    clock.advance(2000);
    EXPECT_EQ(Cell(1), "2");
    EXPECT_EQ(Cell(2), "3");
    EXPECT_EQ(bar->ImpulsLength, 60);
    EXPECT_EQ(Cell(4), "0:01:01");
}

// Records the regions the grid's view repaints.
class PaintRecorder : public QObject {
public:
    QRegion painted;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

TEST_F(BarTest, EveryTickRepaintsTheImpulseCellSoItsStripShrinks) {
    AddEntries({kPraha});
    WriteTarif(true);
    Connect(kOneTarif, {kPraha});
    ASSERT_TRUE(bar->isVisible());
    QTableWidget* view = bar->GridView();
    PaintRecorder recorder;
    view->viewport()->installEventFilter(&recorder);
    const QRect impulsCell = view->visualItemRect(view->item(0, 1));
    ASSERT_FALSE(impulsCell.isEmpty());
    for (int tick = 0; tick < 3; ++tick) {
        QCoreApplication::processEvents();
        recorder.painted = QRegion();
        clock.advance(1000);
        QCoreApplication::processEvents();
        // The count still reads "1"; only the strip under it is shorter.
        EXPECT_EQ(Cell(1), "1");
        EXPECT_TRUE(recorder.painted.intersects(impulsCell)) << "tick " << tick;
    }
    view->viewport()->removeEventFilter(&recorder);
}

struct FlatRateCase {
    const char* name;
    int minutesBefore;  // TotalTime of the entry before the call
    bool unlimited;
    int elapsed;        // seconds of the call at the tick
    const char* column3;
};

class BarFlatRateTest : public BarTest, public ::testing::WithParamInterface<FlatRateCase> {};

TEST_P(BarFlatRateTest, ColumnThreeCountsStartedMinutesAboveTheFreeMinutes) {
    const FlatRateCase& c = GetParam();
    AddEntries({kPraha});
    WriteTarif(c.unlimited);
    SaveSums({TSuma(kPraha, "1.12.2026", c.minutesBefore / 1440.0, 0, 0, 0)});
    Connect(kOneTarif, {kPraha});
    clock.advance(int64_t{c.elapsed} * 1000);
    EXPECT_EQ(Cell(3), c.column3) << "after " << c.elapsed << " s";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BarFlatRateTest,
    ::testing::Values(FlatRateCase{"FreeMinutesLeft", 50, false, 599, "0"},
                      FlatRateCase{"FreeMinutesJustUsedUp", 50, false, 600, "0"},
                      FlatRateCase{"OneSecondAbove", 50, false, 601, "1,20"},
                      FlatRateCase{"TwoAndHalfMinutesAbove", 50, false, 750, "3,60"},
                      FlatRateCase{"UsedUpBeforeTheCall", 70, false, 30, "1,20"},
                      FlatRateCase{"UsedUpBeforeTheCallWholeMinutes", 70, false, 120, "2,40"},
                      FlatRateCase{"Unlimited", 70, true, 750, "0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BarTest, AfterEveryPollTheBarFollowsTheActiveCountAndTheStatusBarShowsIt) {
    AddEntries({kPraha, kBrno});
    Start();
    Poll();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(desk->StatusBar1->currentMessage().toStdString(), "Aktuálně připojeno: 0");

    SetState(kPraha, RASCS_Connected);
    SetState(kBrno, RASCS_Connected);
    Poll();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->Timer.Enabled());
    EXPECT_EQ(desk->StatusBar1->currentMessage().toStdString(), "Aktuálně připojeno: 2");
    EXPECT_EQ(bar->StatusText(), std::string(kBrno) + " - Spojeno");

    Drop(kPraha);
    Poll();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(desk->StatusBar1->currentMessage().toStdString(), "Aktuálně připojeno: 1");

    Drop(kBrno);
    Poll();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(bar->Timer.Enabled());
    EXPECT_EQ(desk->StatusBar1->currentMessage().toStdString(), "Aktuálně připojeno: 0");
    // The rows stay, their counting cells emptied.
    EXPECT_EQ(bar->StrGrid.RowCount(), 3);
    EXPECT_EQ(Cell(1, RowOf(kPraha)), "");
}

TEST_F(BarTest, BarStaysHiddenWithTypeOneOffAndTypeOneClickShowsAndClosesIt) {
    AddEntries({kPraha});
    Start("[Setting]\r\nTyp1=0\r\n");
    SetState(kPraha, RASCS_Connected);
    Poll();
    EXPECT_FALSE(bar->isVisible());
    desk->Typ11Click();
    EXPECT_TRUE(desk->Typ11->isChecked());
    EXPECT_TRUE(bar->isVisible());
    desk->Typ11Click();
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(BarTest, ClosingADockedBarWithoutAutoHideGivesItsSpaceBackAndRemembersTheState) {
    AddEntries({kPraha});
    Start();
    bar->SlideEffect = false;
    SetState(kPraha, RASCS_Connected);
    Poll();
    // "Hidden" is 0 in a fresh layout: the bar shows docked at the top, not auto-hiding.
    ASSERT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->AutoHide());
    EXPECT_EQ(bar->Edge(), abeTop);
    const QRect screen = bar->screen()->availableGeometry();
    EXPECT_EQ(bar->geometry().top(), screen.top());
    EXPECT_EQ(bar->width(), screen.width());
    EXPECT_EQ(bar->height(), bar->HorzDockSize);
    EXPECT_EQ(bar->HorzDockSize, 20 * 2 + 10 + bar->StatusBar->sizeHint().height());
    EXPECT_EQ(bar->windowTitle().toStdString(), "");

    bar->Konec1->trigger();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(bar->Hidden);
    EXPECT_TRUE(bar->AutoHide());

    // Shown again, it is docked without auto-hide, as before.
    Drop(kPraha);
    Poll();
    SetState(kPraha, RASCS_Connected);
    Poll();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->AutoHide());
    EXPECT_FALSE(bar->AutoHidden());

    // With auto-hide on when closed, it comes back auto-hiding, slid off but for a line.
    bar->PM->popup(QPoint(0, 0));
    bar->PM->hide();
    EXPECT_FALSE(bar->Autohide1->isChecked());
    bar->Autohide1->trigger();
    EXPECT_TRUE(bar->AutoHide());
    bar->close();
    EXPECT_TRUE(bar->Hidden);
    Drop(kPraha);
    Poll();
    SetState(kPraha, RASCS_Connected);
    Poll();
    EXPECT_TRUE(bar->AutoHide());
    EXPECT_TRUE(bar->AutoHidden());
    EXPECT_EQ(bar->HiddenRect().bottom(), screen.top() + 1);
}

TEST_F(BarTest, DraggingNearTheGridsLowerEdgeUndocksTheBarWithItsCaption) {
    AddEntries({kPraha});
    Start();
    SetState(kPraha, RASCS_Connected);
    Poll();
    ASSERT_EQ(bar->Edge(), abeTop);
    // Moving without a press does nothing; a press then a move higher up does nothing either.
    bar->StrGridMouseMove(bar->GridHeight() - 5);
    EXPECT_EQ(bar->Edge(), abeTop);
    bar->StrGridMouseDown();
    bar->StrGridMouseMove(bar->GridHeight() - 25);
    EXPECT_EQ(bar->Edge(), abeTop);
    bar->StrGridMouseMove(bar->GridHeight() - 5);
    EXPECT_EQ(bar->Edge(), abeFloat);
    EXPECT_FALSE(bar->Dragging());
    EXPECT_EQ(bar->windowTitle().toStdString(), "Přehled připojení");
    EXPECT_GE(bar->FloatRight - bar->FloatLeft, 80 * 6);
    EXPECT_EQ(bar->size(), QSize(bar->FloatRight - bar->FloatLeft, bar->FloatBottom - bar->FloatTop));
    EXPECT_TRUE(bar->StatusBar->isSizeGripEnabled());
}

TEST_F(BarTest, SmallWindowsAreNamedPerRowAndCloseWhenTheirEntryEnds) {
    AddEntries({kPraha, kBrno});
    WriteTarif(true);
    Start(kOneTarif + "Typ2=1\r\n");
    SetState(kPraha, RASCS_Connected);
    clock.advance(1000);
    SetState(kBrno, RASCS_Connected);
    clock.advance(1000);
    const int praha = RowOf(kPraha), brno = RowOf(kBrno);
    ASSERT_EQ(praha, 1);
    ASSERT_EQ(brno, 2);
    clock.advance(3000);
    TConnectionsForm2* first = TConnectionsForm2::Find("ConnectionsForm1");
    TConnectionsForm2* second = TConnectionsForm2::Find("ConnectionsForm2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->Text(), bar->RowText(praha));
    EXPECT_EQ(second->Text(), bar->RowText(brno));
    EXPECT_EQ(first->Text(), std::string(kPraha) + " - 1 - 1,5 - 0 - 0:00:04");
    // Each window's strip shows its own row's seconds left (both counted down four times since
    // their impulses were armed), on the one scale armed last.
    EXPECT_EQ(second->Text(), std::string(kBrno) + " - 1 - 1,5 - 0 - 0:00:03");
    EXPECT_EQ(first->StripSecondsLeft(), 56);
    EXPECT_EQ(second->StripSecondsLeft(), 56);
    EXPECT_EQ(first->StripLength(), 60);
    // The window is as wide as its text and one strip taller than it.
    EXPECT_EQ(first->width(), first->Label1->width());
    EXPECT_EQ(first->height(), first->Label1->height() + 3);

    Drop(kPraha);
    clock.advance(1000);
    Settle();
    EXPECT_EQ(TConnectionsForm2::Find("ConnectionsForm1"), nullptr);
    EXPECT_NE(TConnectionsForm2::Find("ConnectionsForm2"), nullptr);

    Drop(kBrno);
    clock.advance(1000);
    Settle();
    EXPECT_EQ(TConnectionsForm2::Find("ConnectionsForm2"), nullptr);
}

TEST_F(BarTest, SmallWindowsVypnoutSwitchesTypeTwoOffAndClosesThemAll) {
    AddEntries({kPraha, kBrno});
    Start("[Setting]\r\nTyp2=1\r\n");
    SetState(kPraha, RASCS_Connected);
    SetState(kBrno, RASCS_Connected);
    clock.advance(1000);
    TConnectionsForm2* first = TConnectionsForm2::Find("ConnectionsForm1");
    ASSERT_NE(first, nullptr);
    first->PopupMenu1->actions().front()->trigger();
    Settle();
    EXPECT_FALSE(desk->Typ21->isChecked());
    EXPECT_EQ(TConnectionsForm2::Find("ConnectionsForm1"), nullptr);
    EXPECT_EQ(TConnectionsForm2::Find("ConnectionsForm2"), nullptr);
    // Switched on again, the windows of connected entries come back.
    desk->Typ21Click();
    EXPECT_NE(TConnectionsForm2::Find("ConnectionsForm1"), nullptr);
    EXPECT_NE(TConnectionsForm2::Find("ConnectionsForm2"), nullptr);
    // A row whose entry is gone from the phonebook counts as not connected.
    ras::Update([](ras::State& s) { return ras::DeleteEntry(s, kBrno) == 0; });
    clock.advance(1000);
    Settle();
    EXPECT_EQ(TConnectionsForm2::Find("ConnectionsForm2"), nullptr);
}

TEST_F(BarTest, CaptionTextShowsTheFirstRowOverTheForegroundCaption) {
    AddEntries({kPraha});
    TForegroundWindow editor{"Editor", QRect(100, 50, 400, 300), 20};
    SetForegroundSource([&] { return std::optional<TForegroundWindow>(editor); });
    Start("[Setting]\r\nTyp3=1\r\n");
    SetState(kPraha, RASCS_Connected);
    clock.advance(3000);
    ASSERT_TRUE(bar->CaptionText.Shown());
    EXPECT_EQ(bar->CaptionText.Text(), bar->RowText(1));
    // Right-aligned three caption heights left of the window's right edge, 5 px below its top.
    const QRect r = bar->CaptionText.Geometry();
    EXPECT_EQ(r.right() + 1, 100 + 400 - 3 * 20);
    EXPECT_EQ(r.top(), 55);
    EXPECT_EQ(r.height(), 20);

    // A foreground window without a caption text gets none.
    bar->CaptionText.Clear();
    editor.Caption.clear();
    clock.advance(1000);
    EXPECT_FALSE(bar->CaptionText.Shown());

    editor.Caption = "Editor";
    clock.advance(1000);
    EXPECT_TRUE(bar->CaptionText.Shown());
    desk->Typ31Click();
    clock.advance(1000);
    EXPECT_FALSE(bar->CaptionText.Shown());
    SetForegroundSource(nullptr);
}

TEST_F(BarTest, CaptionTextStaysOnTheScreenWhenTheCaptionReachesBeyondIt) {
    AddEntries({kPraha});
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A narrow window at the screen's left edge: three caption heights from its right edge
    // lie left of the screen.
    TForegroundWindow editor{"Editor", QRect(screen.left() - 20, screen.top() + 40, 120, 300), 24};
    SetForegroundSource([&] { return std::optional<TForegroundWindow>(editor); });
    Start("[Setting]\r\nTyp3=1\r\n");
    SetState(kPraha, RASCS_Connected);
    clock.advance(3000);
    ASSERT_TRUE(bar->CaptionText.Shown());
    const QRect r = bar->CaptionText.Geometry();
    EXPECT_TRUE(screen.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    EXPECT_EQ(r.top(), screen.top() + 45);
    SetForegroundSource(nullptr);
}

// The header row reads as the form library's grid draws it: each text from 2 pixels right of
// its cell's left edge, so a narrow column shows the start of its header.
TEST_F(BarTest, HeaderTextsStartTwoPixelsIntoTheirCells) {
    AddEntries({kPraha});
    Start();
    QHeaderView* header = bar->GridView()->horizontalHeader();
    bar->SetColumnWidth(1, 120);
    header->resize(header->length(), header->height());
    const QImage image = header->grab().toImage();
    const int left = header->sectionViewportPosition(1);
    int firstInk = -1;
    for (int x = left; x < left + 120 && firstInk < 0; ++x)
        for (int y = 2; y < image.height() - 2 && firstInk < 0; ++y)
            if (qGray(image.pixel(x, y)) < 110) firstInk = x - left;
    EXPECT_GE(firstInk, 2);
    EXPECT_LE(firstInk, 4);
}

TEST(ImpulsStrip, ShowsTheShareOfTheImpulseLeftFromRedToGreen) {
    struct Case {
        int left, length, width;
    };
    for (const Case c : {Case{50, 50, 100}, Case{25, 50, 50}, Case{1, 3, 33}, Case{0, 50, 0}, Case{10, 0, 0},
                         Case{-1, 50, 0}, Case{70, 50, 100}})
        EXPECT_EQ(ImpulsStripSourceWidth(c.left, c.length), c.width) << c.left << "/" << c.length;
    const QImage strip = MakeImpulsStrip();
    ASSERT_EQ(strip.size(), QSize(100, 3));
    const QColor left = strip.pixelColor(0, 1), right = strip.pixelColor(99, 1);
    EXPECT_GT(left.red(), 200);
    EXPECT_LT(left.green(), 30);
    EXPECT_GT(right.green(), 150);
    EXPECT_LT(right.red(), 30);
}

}  // namespace

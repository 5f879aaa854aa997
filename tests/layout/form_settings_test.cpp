// Window layout in "Zuv.ini": round trips per window kind, SaveFormsPosition off, defaults,
// conversion errors and refused writes.
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <sys/stat.h>

#include "monitor/layout/form_settings.h"
#include "monitor/layout/looks.h"
#include "platform/base/datetime.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/qt/qt_screens.h"
#include "tests/common/test_support.h"

namespace zuv {
namespace {

// ---- windows of each kind, built the way the program's windows are ----

class TestDesk : public QMainWindow, public TDeskFormSettings {
public:
    // Builds a main window like the program's own: a menu bar with three checkable view items, a
    // tool bar and a status bar, at (10, 20) and 400x300. Several tests expect exactly these
    // designed values to survive when nothing is restored.
    TestDesk() {
        setObjectName("Desk");
        MainMenu1 = new QMenuBar(this);
        QMenu* view = MainMenu1->addMenu("&Zobrazit");
        mMenuBar = view->addAction("&Menu");
        mToolBar = view->addAction("&Panel nástrojů");
        mStatusBar = view->addAction("&Stavový řádek");
        // The items start unchecked. LoadFormSettings sets their check state to mirror each bar,
        // and the SaveFormsPosition-off test expects mMenuBar to stay unchecked.
        for (QAction* a : {mMenuBar, mToolBar, mStatusBar}) a->setCheckable(true);
        setMenuBar(MainMenu1);
        ToolBar1 = addToolBar("ToolBar1");
        StatusBar1 = statusBar();
        move(10, 20);
        resize(400, 300);
    }
    // A detached menu bar is hidden: Qt frees a menu bar that is taken off the window.
    bool MainMenuAttached() const override { return !MainMenu1->isHidden(); }
    void DetachMainMenu() override { MainMenu1->hide(); }
    // These overrides hand TDeskFormSettings the three bars and their menu items. The settings
    // code reads and sets visibility through the widgets and check state through the actions.
    QAction* MenuBarItem() override { return mMenuBar; }
    QWidget* ToolBarWidget() override { return ToolBar1; }
    QAction* ToolBarItem() override { return mToolBar; }
    QWidget* StatusBarWidget() override { return StatusBar1; }
    QAction* StatusBarItem() override { return mStatusBar; }

    // All six pointers belong to the window through Qt parenting, so no destructor frees them.
    QMenuBar* MainMenu1;
    QToolBar* ToolBar1;
    QStatusBar* StatusBar1;
    QAction* mMenuBar;
    QAction* mToolBar;
    QAction* mStatusBar;
};

// Looks kept as stored values and applied to a target widget.
template <typename Interface>
class LooksWindow : public QWidget, public Interface {
public:
    // Stay-on-top is read from this window's own flags, not from target_.
    bool StayOnTop() const override { return IsStayOnTop(this); }
    void SetStayOnTop(bool on) override { zuv::SetStayOnTop(this, on); }
    // The colour and font are returned as stored, not read back from the widget, so tests can
    // compare exact TColor values such as clAqua or clInfoBk.
    TColor LooksColor() const override { return color_; }
    void SetLooksColor(TColor color) override {
        color_ = color;
        // target_ must already be set by the derived constructor; each constructor here sets it
        // before any test calls a setter.
        ApplyBackground(target_, color);
    }
    TLooksFont LooksFont() const override { return font_; }
    void SetLooksFont(const TLooksFont& font) override {
        font_ = font;
        ApplyLooksFont(target_, font);
    }

protected:
    // Set by each derived constructor to the child that shows the looks: the grid, the text edit
    // or the label.
    QWidget* target_ = nullptr;
    // clWindow is the colour the first-start and bad-colour tests expect when nothing is applied.
    TColor color_ = clWindow;
    TLooksFont font_;
};

class TestBar : public LooksWindow<TConnectionsBarSettings> {
public:
    // A stay-on-top tool window holding a 1x6 grid, at (100, 5) and 480x60. The tests treat these
    // as the designed values that an empty or refused restore leaves alone.
    TestBar() {
        setObjectName("ConnectionsForm");
        // The stay-on-top hint makes StayOnTop() true at first, so tests call SetStayOnTop(false)
        // before loading to see the default put it back.
        setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
        StrGrid = new QTableWidget(1, 6, this);
        StrGrid->horizontalHeader()->setMinimumSectionSize(0);  // any stored width applies
        // 80 is the designed width: the first start must replace it with 50, while a bad colour or
        // SaveFormsPosition off must leave it.
        StrGrid->horizontalHeader()->setDefaultSectionSize(80);
        target_ = StrGrid;
        move(100, 5);
        resize(480, 60);
    }
    // Hidden is a plain flag, not widget visibility, so the restored value can be checked without
    // showing the window.
    bool BarHidden() const override { return Hidden; }
    void SetBarHidden(bool hidden) override { Hidden = hidden; }
    TFormBorderStyle BorderStyle() const override { return BorderStyleOf(this); }
    void SetBorderStyle(TFormBorderStyle style) override { zuv::SetBorderStyle(this, style); }
    // The grid's column count sets how many Sloupec keys are read and written;
    // ColumnKeysFollowTheGridsColumnCount shrinks it to 3.
    int ColumnCount() const override { return StrGrid->columnCount(); }
    int ColumnWidth(int column) const override { return StrGrid->columnWidth(column); }
    void SetColumnWidth(int column, int width) override { StrGrid->setColumnWidth(column, width); }

    QTableWidget* StrGrid;
    bool Hidden = false;
};

// A fixed-size, stay-on-top tool window at 204x161. Its designed border is expected to load as
// bsToolWindow and to save as Border=1.
class TestNotice : public LooksWindow<TNoticeSettings> {
public:
    TestNotice() {
        setObjectName("InfoMessageForm");
        setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint);
        InfoText = new QTextEdit(this);
        target_ = InfoText;
        resize(204, 161);
    }
    TFormBorderStyle BorderStyle() const override { return BorderStyleOf(this); }
    void SetBorderStyle(TFormBorderStyle style) override { zuv::SetBorderStyle(this, style); }

    QTextEdit* InfoText;
};

// A frameless tool window under the first numbered name. It has no border override, so its border
// stays bsNone. SetWindowColor paints the window itself, while the looks colour paints Label1.
class TestConnectionWindow : public LooksWindow<TConnectionWindowSettings> {
public:
    TestConnectionWindow() {
        setObjectName("ConnectionsForm1");
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        Label1 = new QLabel(this);
        target_ = Label1;
        resize(250, 30);
    }
    // This is kept apart from SetLooksColor: the test expects one Color key to reach both.
    void SetWindowColor(TColor color) override {
        windowColor = color;
        ApplyBackground(this, color);
    }

    QLabel* Label1;
    // clBtnFace differs from the clRed the test loads, so the change is visible.
    TColor windowColor = clBtnFace;
};

// Two grids with 7 and 4 columns and a designed width of 64. Grid 0 and grid 1 are saved as the
// keys StrGrid1<column> and StrGrid2<column>.
class TestRecordGrids : public QWidget, public TRecordGridsSettings {
public:
    TestRecordGrids() {
        setObjectName("PrehledForm");
        grids[0] = new QTableWidget(1, 7, this);
        grids[1] = new QTableWidget(1, 4, this);
        for (auto* g : grids) {
            g->horizontalHeader()->setMinimumSectionSize(0);
            g->horizontalHeader()->setDefaultSectionSize(64);
        }
        resize(600, 400);
    }
    // The grid index is not range-checked; the tests pass only 0 and 1.
    int ColumnCount(int grid) const override { return grids[grid]->columnCount(); }
    int ColumnWidth(int grid, int column) const override { return grids[grid]->columnWidth(column); }
    void SetColumnWidth(int grid, int column, int width) override { grids[grid]->setColumnWidth(column, width); }

    QTableWidget* grids[2];
};

// ---- fixture ----

class FormSettingsTest : public ::testing::Test {
protected:
    // The program directory is the temp directory, with a trailing slash, so Zuv.ini lands there.
    // The source lambda reads saveFormsPosition_ at each call, so a test can flip the member
    // before loading.
    void SetUp() override {
        SetProgramDir(dir_.str() + "/");
        // The lambda captures this, so TearDown must clear it before the fixture is destroyed.
        SetSaveFormsPositionSource([this] { return saveFormsPosition_; });
    }
    // Resetting both globals keeps later tests, including those outside this fixture, from reading
    // this test's directory or flag.
    void TearDown() override {
        SetSaveFormsPositionSource(nullptr);
        SetProgramDir("");
    }
    std::string iniPath() const { return (dir_ / "Zuv.ini").string(); }
    void writeIni(const std::string& text) { zuvtest::WriteFile(dir_ / "Zuv.ini", text); }
    std::string readIni() const { return zuvtest::ReadFile(dir_ / "Zuv.ini"); }
    // "<missing>" tells an absent key apart from an empty value.
    std::string value(const std::string& section, const std::string& key) const {
        return TIniFile(iniPath()).ReadString(section, key, "<missing>");
    }
    // Key names come back in file order, so comparing whole vectors also checks the order of
    // writes.
    std::vector<std::string> keys(const std::string& section) const { return TIniFile(iniPath()).ReadSection(section); }

    zuvtest::TempDir dir_;
    // Most tests run with restoring on.
    bool saveFormsPosition_ = true;
};

// ---- main window ----

TEST_F(FormSettingsTest, MainWindowBarsAndGeometryRoundTrip) {
    {
        // The save runs inside a block, so this window is gone before a fresh one loads.
        TestDesk desk;
        desk.move(30, 40);
        desk.resize(500, 320);
        // hide() marks the tool bar hidden even though the window was never shown, so Panel is
        // written as 0.
        desk.ToolBar1->hide();
        SaveFormSettings(&desk);
    }
    // The bar switches go to the shared section Aplikace, and geometry goes under the object name,
    // always as PX, PY, DX, DY.
    EXPECT_EQ(keys("Aplikace"), (std::vector<std::string>{"Menu", "Panel", "Status"}));
    EXPECT_EQ(value("Aplikace", "Menu"), "1");
    EXPECT_EQ(value("Aplikace", "Panel"), "0");
    EXPECT_EQ(value("Aplikace", "Status"), "1");
    EXPECT_EQ(keys("Desk"), (std::vector<std::string>{"PX", "PY", "DX", "DY"}));

    TestDesk desk;
    LoadFormSettings(&desk);
    EXPECT_EQ(desk.pos(), QPoint(30, 40));
    EXPECT_EQ(desk.size(), QSize(500, 320));
    // Menu=1 keeps the menu bar attached and checks its item.
    EXPECT_TRUE(desk.MainMenuAttached());
    EXPECT_TRUE(desk.mMenuBar->isChecked());
    EXPECT_TRUE(desk.ToolBar1->isHidden());
    EXPECT_FALSE(desk.mToolBar->isChecked());
    EXPECT_FALSE(desk.StatusBar1->isHidden());
    EXPECT_TRUE(desk.mStatusBar->isChecked());
}

// All three switches at 0 detach the menu and hide the tool bar and status bar, unchecking their
// two items.
TEST_F(FormSettingsTest, MainWindowSwitchesOffDetachMenuAndHideBars) {
    writeIni("[Aplikace]\r\nMenu=0\r\nPanel=0\r\nStatus=0\r\n");
    // Runs with mMenuBar unchecked and checked: detaching must leave it as it was, unlike the
    // other two items, which are always unchecked.
    for (bool checkedBefore : {false, true}) {
        SCOPED_TRACE(checkedBefore);
        TestDesk desk;
        desk.mMenuBar->setChecked(checkedBefore);
        desk.mToolBar->setChecked(true);
        desk.mStatusBar->setChecked(true);
        LoadFormSettings(&desk);
        EXPECT_FALSE(desk.MainMenuAttached());
        EXPECT_EQ(desk.mMenuBar->isChecked(), checkedBefore) << "a detached menu leaves mMenuBar as it was";
        EXPECT_TRUE(desk.ToolBar1->isHidden());
        EXPECT_FALSE(desk.mToolBar->isChecked());
        EXPECT_TRUE(desk.StatusBar1->isHidden());
        EXPECT_FALSE(desk.mStatusBar->isChecked());
    }
}

// The bars are children of a hidden window, so they count as not visible but are not hidden
// themselves. The expected 1s show that saving follows each bar's own hidden flag.
TEST_F(FormSettingsTest, MainWindowHiddenInTheTraySavesItsBarsAsTheyAre) {
    TestDesk desk;
    desk.show();
    desk.hide();  // hidden into the notification area before the program ends
    SaveFormSettings(&desk);
    EXPECT_EQ(value("Aplikace", "Panel"), "1");
    EXPECT_EQ(value("Aplikace", "Status"), "1");
    EXPECT_EQ(value("Aplikace", "Menu"), "1");
}

// ---- connections bar ----

TEST_F(FormSettingsTest, BarLooksColumnsAndGeometryRoundTrip) {
    {
        TestBar bar;
        bar.Hidden = true;
        bar.SetStayOnTop(false);
        bar.SetBorderStyle(bsNone);
        bar.SetLooksColor(clAqua);
        TLooksFont font;
        font.Font = QFont("DejaVu Sans", 11);
        font.Font.setBold(true);
        font.Font.setStrikeOut(true);
        // The charset is kept apart from the QFont and stored as an integer under FontCharset.
        font.Charset = 238;
        // A colour with no name is written as "$" and eight hex digits, here "$00123456".
        font.Color = 0x00123456;
        bar.SetLooksFont(font);
        for (int c = 0; c < 6; ++c) bar.SetColumnWidth(c, 40 + 7 * c);
        // Off-screen positions are held to the screens; the expected pos shows this one stays as
        // it is on the test screens.
        bar.move(-3, 700);
        bar.resize(520, 90);
        SaveFormSettings(&bar);
    }
    // Key order: Hidden, Styl, Border, the looks, one Sloupec per column, then geometry last.
    EXPECT_EQ(keys("ConnectionsForm"),
              (std::vector<std::string>{"Hidden", "Styl", "Border", "Color", "FontName", "FontCharset", "FontColor",
                                        "FontSize", "FontStyleBold", "FontStyleItalic", "FontStyleUnderline",
                                        "FontStyleStrikeout", "Sloupec0", "Sloupec1", "Sloupec2", "Sloupec3",
                                        "Sloupec4", "Sloupec5", "PX", "PY", "DX", "DY"}));
    // A named colour is written by its name, not its number.
    EXPECT_EQ(value("ConnectionsForm", "Color"), "clAqua");
    EXPECT_EQ(value("ConnectionsForm", "FontColor"), "$00123456");
    EXPECT_EQ(value("ConnectionsForm", "Border"), "0");
    // Styl=0 is stay-on-top off, as the load below shows.
    EXPECT_EQ(value("ConnectionsForm", "Styl"), "0");
    EXPECT_EQ(value("ConnectionsForm", "FontStyleItalic"), "0");

    TestBar bar;
    LoadFormSettings(&bar);
    EXPECT_TRUE(bar.Hidden);
    EXPECT_FALSE(bar.StayOnTop());
    EXPECT_EQ(bar.BorderStyle(), bsNone);
    EXPECT_EQ(bar.LooksColor(), clAqua);
    // clAqua reaches the grid as (0, 255, 255) in its Base role.
    EXPECT_EQ(bar.StrGrid->palette().color(QPalette::Base), QColor(0, 255, 255));
    const TLooksFont font = bar.LooksFont();
    EXPECT_EQ(font.Font.family(), "DejaVu Sans");
    EXPECT_EQ(font.Font.pointSize(), 11);
    EXPECT_TRUE(font.Font.bold());
    EXPECT_FALSE(font.Font.italic());
    EXPECT_FALSE(font.Font.underline());
    EXPECT_TRUE(font.Font.strikeOut());
    EXPECT_EQ(font.Charset, 238);
    EXPECT_EQ(font.Color, 0x00123456);
    EXPECT_EQ(bar.StrGrid->font().family(), "DejaVu Sans");
    for (int c = 0; c < 6; ++c) EXPECT_EQ(bar.ColumnWidth(c), 40 + 7 * c) << c;
    EXPECT_EQ(bar.pos(), QPoint(-3, 700));
    EXPECT_EQ(bar.size(), QSize(520, 90));
}

// Border=1 loads as bsSizeToolWin for this bar. On saving, only bsSizeToolWin writes 1;
// bsToolWindow, bsSizeable and bsNone all write 0.
TEST_F(FormSettingsTest, BarBorderOneIsSizeableToolWindowAndOnlyThatWritesOne) {
    writeIni("[ConnectionsForm]\nBorder=1\n");
    TestBar bar;
    // Starting from bsNone shows that the result comes from the key.
    bar.SetBorderStyle(bsNone);
    LoadFormSettings(&bar);
    EXPECT_EQ(bar.BorderStyle(), bsSizeToolWin);

    for (TFormBorderStyle style : {bsToolWindow, bsSizeable, bsNone}) {
        bar.SetBorderStyle(style);
        SaveFormSettings(&bar);
        EXPECT_EQ(value("ConnectionsForm", "Border"), "0") << style;
    }
    bar.SetBorderStyle(bsSizeToolWin);
    SaveFormSettings(&bar);
    EXPECT_EQ(value("ConnectionsForm", "Border"), "1");
}

// With no Zuv.ini the defaults are: shown, stay on top, bsSizeToolWin, clWindow, a size-8 font
// with charset 1 and clWindowText, and 50-pixel columns. Geometry keeps the designed values.
TEST_F(FormSettingsTest, FirstStartGivesDefaultsAndFiftyPixelColumns) {
    TestBar bar;
    // Non-default values set first prove that load applies the defaults rather than keeping what
    // is there.
    bar.SetStayOnTop(false);
    bar.SetBorderStyle(bsNone);
    LoadFormSettings(&bar);
    EXPECT_FALSE(bar.Hidden);
    EXPECT_TRUE(bar.StayOnTop());
    EXPECT_EQ(bar.BorderStyle(), bsSizeToolWin);
    EXPECT_EQ(bar.LooksColor(), clWindow);
    const TLooksFont font = bar.LooksFont();
    EXPECT_EQ(font.Font.family(), "MS Sans Serif");
    EXPECT_EQ(font.Font.pointSize(), 8);
    EXPECT_EQ(font.Charset, 1);
    EXPECT_EQ(font.Color, clWindowText);
    for (int c = 0; c < 6; ++c) EXPECT_EQ(bar.ColumnWidth(c), 50) << "not the designed 80";
    EXPECT_EQ(bar.pos(), QPoint(100, 5)) << "designed position";
    EXPECT_EQ(bar.size(), QSize(480, 60)) << "designed size";

    // Both record grids also get 50 for every column, not their designed 64.
    TestRecordGrids grids;
    LoadFormSettings(&grids);
    for (int g = 0; g < 2; ++g)
        for (int c = 0; c < grids.ColumnCount(g); ++c) EXPECT_EQ(grids.ColumnWidth(g, c), 50) << g << c;
    // Loading alone must not create the file.
    EXPECT_FALSE(FileExists(iniPath())) << "reading creates no file";
}

// A style key of 0 does not clear a style the font already has, and 1 adds it. Bold and underline
// stay, italic is added, and strikeout stays off.
TEST_F(FormSettingsTest, StyleKeysOnlyAddStyles) {
    writeIni("[ConnectionsForm]\nFontStyleBold=0\nFontStyleItalic=1\nFontStyleUnderline=0\nFontStyleStrikeout=0\n");
    TestBar bar;
    TLooksFont font;
    font.Font.setBold(true);
    font.Font.setUnderline(true);
    bar.SetLooksFont(font);
    LoadFormSettings(&bar);
    EXPECT_TRUE(bar.LooksFont().Font.bold());
    EXPECT_TRUE(bar.LooksFont().Font.italic());
    EXPECT_TRUE(bar.LooksFont().Font.underline());
    EXPECT_FALSE(bar.LooksFont().Font.strikeOut());
}

// With 3 columns only Sloupec0 to Sloupec2 are read, so column 2 gets 13. Saving rewrites only
// those three keys, so Sloupec5=16 stays from the file.
TEST_F(FormSettingsTest, ColumnKeysFollowTheGridsColumnCount) {
    writeIni("[ConnectionsForm]\nSloupec0=11\nSloupec1=12\nSloupec2=13\nSloupec3=14\nSloupec4=15\nSloupec5=16\n");
    TestBar bar;
    bar.StrGrid->setColumnCount(3);
    LoadFormSettings(&bar);
    EXPECT_EQ(bar.ColumnWidth(2), 13);
    bar.SetColumnWidth(0, 70);
    SaveFormSettings(&bar);
    EXPECT_EQ(value("ConnectionsForm", "Sloupec0"), "70");
    EXPECT_EQ(value("ConnectionsForm", "Sloupec5"), "16") << "keys beyond the grid stay in the file";
}

// Each unparsable value falls back to that key's default. "abc" gives stay on top, an empty Border
// gives bsSizeToolWin, "1x" gives 50, a word gives size 8, and PX text keeps the window's own x of
// 100.
TEST_F(FormSettingsTest, UnparsableNumbersGiveTheDefaults) {
    writeIni("[ConnectionsForm]\nStyl=abc\nBorder=\nSloupec0=1x\nFontSize=velké\nPX=left\n");
    TestBar bar;
    bar.SetStayOnTop(false);
    bar.SetBorderStyle(bsNone);
    LoadFormSettings(&bar);
    EXPECT_TRUE(bar.StayOnTop());
    EXPECT_EQ(bar.BorderStyle(), bsSizeToolWin);
    EXPECT_EQ(bar.ColumnWidth(0), 50);
    EXPECT_EQ(bar.LooksFont().Font.pointSize(), 8);
    EXPECT_EQ(bar.x(), 100);
}

// Negative and zero positions and a zero column width are applied as stored. DX=0 leaves a width
// of at most one pixel.
TEST_F(FormSettingsTest, NegativeAndZeroPositionsAreAppliedUnchanged) {
    writeIni("[ConnectionsForm]\nPX=-40\nPY=0\nDX=0\nDY=-5\nSloupec0=0\nSloupec1=-1\n");
    TestBar bar;
    LoadFormSettings(&bar);
    EXPECT_EQ(bar.pos(), QPoint(-40, 0));
    EXPECT_EQ(bar.ColumnWidth(0), 0);
    EXPECT_LE(bar.width(), 1);  // the widget system allows no less than nothing
}

// Geometry keys that no windowing system would give a window are held to the screens: no
// window larger than the screens (a 32767-pixel window takes gigabytes), none out of reach.
TEST_F(FormSettingsTest, GeometryBeyondTheScreensIsHeldToThem) {
    // Uses the real screens, so at least one is needed.
    const QList<QRect> screens = ScreenRects();
    ASSERT_FALSE(screens.isEmpty());
    QRect all;
    // The union of all screens bounds the size check below.
    for (const QRect& r : screens) all |= r;
    struct Case {
        const char* name;
        const char* keys;
        // True where the stored PX and PY must survive unchanged: HugeSize keeps (0, 0) while its
        // size shrinks, and PartlyOnTheScreen keeps (-100, -10).
        bool positionKept;
    } cases[] = {
        {"HugeSize", "PX=0\nPY=0\nDX=99999999\nDY=99999999\n", true},
        {"LargestNumbers", "PX=2147483647\nPY=2147483647\nDX=2147483647\nDY=2147483647\n", false},
        {"SmallestNumbers", "PX=-2147483648\nPY=-2147483648\nDX=-2147483648\nDY=-2147483648\n", false},
        {"FarLeftAndUp", "PX=-5000\nPY=-3000\nDX=300\nDY=200\n", false},
        {"FarRightAndDown", "PX=99999999\nPY=99999999\nDX=300\nDY=200\n", false},
        {"PartlyOnTheScreen", "PX=-100\nPY=-10\nDX=300\nDY=200\n", true},
    };
    // Each case rewrites the file and loads a fresh bar.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeIni(std::string("[ConnectionsForm]\n") + c.keys);
        TestBar bar;
        LoadFormSettings(&bar);
        EXPECT_LE(bar.width(), all.width());
        EXPECT_LE(bar.height(), all.height());
        // Even the smallest numbers leave a width of at least one pixel.
        EXPECT_GE(bar.width(), 1);
        const QRect window(bar.pos(), bar.size());
        bool onScreen = false;
        // At least one screen must intersect the loaded window.
        for (const QRect& r : screens) onScreen = onScreen || r.intersects(window);
        EXPECT_TRUE(onScreen) << window.x() << "," << window.y();
        if (c.positionKept) {
            const TIniFile ini(ProgramFile("Zuv.ini"));
            EXPECT_EQ(bar.pos(), QPoint(ini.ReadInteger("ConnectionsForm", "PX", 0), ini.ReadInteger("ConnectionsForm", "PY", 0)));
        }
    }
}

// Two screens side by side, 1920x1080 at 0 and 1280x1024 at 1920, and a frame adding 8 across and
// 28 down. The expected numbers treat position as the frame's outer corner and size as the inner
// area.
TEST(HoldWindowGeometry, TwoScreensAndAFrame) {
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    const QMargins frame(4, 24, 4, 4);
    // Traced: the largest size is the union 3200x1080 plus the frame, 3208x1108. Off the right, x
    // becomes 3200 - (400 + 8) = 2792; below the 1024-high screen, y becomes 1024 - (300 + 28) =
    // 696.
    struct Case {
        const char* name;
        QPoint position;
        QSize size;
        QPoint heldPosition;
        QSize heldSize;
    } cases[] = {
        {"Unchanged", {100, 50}, {400, 300}, {100, 50}, {400, 300}},
        {"OnTheSecondScreen", {2500, 900}, {400, 300}, {2500, 900}, {400, 300}},
        {"NoLargerThanBothScreensAndTheFrame", {0, 0}, {99999999, 99999999}, {0, 0}, {3208, 1108}},
        {"NoSmallerThanOnePixel", {10, 10}, {-5, 0}, {10, 10}, {1, 1}},
        {"PartlyOffTheLeftEdgeStays", {-300, 10}, {400, 300}, {-300, 10}, {400, 300}},
        {"TinyWindowJustLeftOfTheScreenStays", {-40, 0}, {1, 1}, {-40, 0}, {1, 1}},
        {"OffTheLeftMovesOntoTheFirstScreen", {-5000, 100}, {400, 300}, {0, 100}, {400, 300}},
        {"OffTheRightMovesOntoTheSecondScreen", {99999999, 100}, {400, 300}, {3200 - 408, 100}, {400, 300}},
        {"BelowTheShorterScreen", {2000, 1050}, {400, 300}, {2000, 1024 - 328}, {400, 300}},
        {"LargerThanTheNearestScreenSticksToItsCorner", {-9000, -9000}, {3000, 3000}, {0, 0}, {3000, 1108}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only position and size are held; the frame widens the bounds the window must fit.
        const TWindowGeometry held = HoldWindowGeometry({c.position, c.size}, frame, screens);
        EXPECT_EQ(held.position, c.heldPosition);
        EXPECT_EQ(held.size, c.heldSize);
    }
    // Without screens nothing is known: the geometry stays.
    const TWindowGeometry asked{QPoint(-9000, 5), QSize(70000, 3)};
    // With an empty screen list the position comes back unchanged.
    EXPECT_EQ(HoldWindowGeometry(asked, frame, {}).position, asked.position);
}

// KeepOnScreen takes no frame and moves the whole rectangle onto a single screen.
TEST(KeepOnScreen, MovesAStripWhollyOntoItsScreen) {
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    // Traced: x -64 goes to 0; a strip at 1800 covers 120 pixels of the first screen and 180 of
    // the second, so it moves to 1920. At (3100, -30) it goes to 3200 - 300 = 2900 and y 0. Below
    // the second screen, y becomes 1024 - 20 = 1004. A 4000-wide strip keeps its left edge at 0.
    const std::pair<QRect, QRect> cases[] = {
        {QRect(100, 5, 300, 20), QRect(100, 5, 300, 20)},
        {QRect(-64, 5, 300, 20), QRect(0, 5, 300, 20)},
        {QRect(1800, 5, 300, 20), QRect(1920, 5, 300, 20)},  // across two screens: onto the one it covers most
        {QRect(3100, -30, 300, 20), QRect(2900, 0, 300, 20)},
        {QRect(2000, 1100, 300, 20), QRect(2000, 1004, 300, 20)},
        {QRect(-500, 5, 4000, 20), QRect(0, 5, 4000, 20)},
    };
    // The asked rectangle is printed to show which case failed.
    for (const auto& [asked, kept] : cases) EXPECT_EQ(KeepOnScreen(asked, screens), kept) << asked.x() << "," << asked.y();
}

// FontSize below 0 is a pixel height: -12 gives pixel size 12 and point size -1, and is written
// back as -12. 0 leaves the font as it was (9). A positive number is a point size.
TEST_F(FormSettingsTest, FontSizeBelowOneIsAPixelHeightOrNoChange) {
    const struct {
        const char* stored;
        int pointSize;
        int pixelSize;
        const char* written;
    } cases[] = {{"-12", -1, 12, "-12"}, {"0", 9, -1, "9"}, {"10", 10, -1, "10"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        writeIni(std::string("[InfoMessageForm]\nFontSize=") + c.stored + "\n");
        TestNotice notice;
        TLooksFont font;
        // Point size 9 before loading is what the 0 case must leave alone.
        font.Font.setPointSize(9);
        notice.SetLooksFont(font);
        LoadFormSettings(&notice);
        EXPECT_EQ(notice.LooksFont().Font.pointSize(), c.pointSize);
        EXPECT_EQ(notice.LooksFont().Font.pixelSize(), c.pixelSize);
        SaveFormSettings(&notice);
        EXPECT_EQ(value("InfoMessageForm", "FontSize"), c.written);
    }
}

// ---- bad colours: the restore stops at the key ----

TEST_F(FormSettingsTest, BadBackgroundColourStopsTheRestoreThere) {
    // Keys are applied in file order until one fails. Hidden, Styl and Border take effect;
    // "zelená" as Color throws EConvertError, so the colour, font, column and position keys after
    // it are never applied.
    writeIni("[ConnectionsForm]\nHidden=1\nStyl=0\nBorder=0\nColor=zelená\nFontName=Courier\nSloupec0=10\nPX=1\n");
    TestBar bar;
    try {
        LoadFormSettings(&bar);
        FAIL() << "no conversion error";
    } catch (const EConvertError& e) {
        // The message quotes the bad value.
        EXPECT_EQ(std::string(e.what()), "'zelená' is not a valid integer value");
    }
    EXPECT_TRUE(bar.Hidden);
    EXPECT_FALSE(bar.StayOnTop());
    EXPECT_EQ(bar.BorderStyle(), bsNone);
    EXPECT_EQ(bar.LooksColor(), clWindow) << "unchanged";
    EXPECT_NE(bar.LooksFont().Font.family(), "Courier");
    // The column keeps its designed 80.
    EXPECT_EQ(bar.ColumnWidth(0), 80);
    EXPECT_EQ(bar.pos(), QPoint(100, 5));
}

// FontColor "?" throws after Color, FontName and FontCharset are applied. FontSize, bold and DX
// after it are not, so the width stays 204.
TEST_F(FormSettingsTest, BadFontColourKeepsTheFontKeysBeforeIt) {
    writeIni("[InfoMessageForm]\nColor=clYellow\nFontName=Courier\nFontCharset=238\nFontColor=?\nFontSize=20\n"
             "FontStyleBold=1\nDX=999\n");
    TestNotice notice;
    EXPECT_THROW(LoadFormSettings(&notice), EConvertError);
    EXPECT_EQ(notice.LooksColor(), clYellow);
    EXPECT_EQ(notice.LooksFont().Font.family(), "Courier");
    EXPECT_EQ(notice.LooksFont().Charset, 238);
    EXPECT_EQ(notice.LooksFont().Color, clWindowText);
    EXPECT_NE(notice.LooksFont().Font.pointSize(), 20);
    EXPECT_FALSE(notice.LooksFont().Font.bold());
    EXPECT_EQ(notice.width(), 204);
}

// ---- notice window ----

TEST_F(FormSettingsTest, NoticeLooksRoundTrip) {
    {
        // Saved in a block, so the fresh window below reads only what is in the file.
        TestNotice notice;
        notice.SetStayOnTop(false);
        notice.SetLooksColor(clInfoBk);
        TLooksFont font;
        font.Font = QFont("Písmo", 14);
        font.Font.setItalic(true);
        font.Color = clHighlightText;
        notice.SetLooksFont(font);
        notice.move(200, 150);
        SaveFormSettings(&notice);
    }
    EXPECT_EQ(keys("InfoMessageForm"),
              (std::vector<std::string>{"Styl", "Border", "Color", "FontName", "FontCharset", "FontColor", "FontSize",
                                        "FontStyleBold", "FontStyleItalic", "FontStyleUnderline",
                                        "FontStyleStrikeout", "PX", "PY", "DX", "DY"}));
    // The test never sets a border, yet Border=1 is written for the notice's designed fixed
    // tool-window border.
    EXPECT_EQ(value("InfoMessageForm", "Border"), "1") << "the designed fixed tool-window border";
    // Named system colours are written by name for both the background and the font.
    EXPECT_EQ(value("InfoMessageForm", "Color"), "clInfoBk");
    EXPECT_EQ(value("InfoMessageForm", "FontColor"), "clHighlightText");
    // A non-ASCII family name is stored and read back as text.
    EXPECT_EQ(value("InfoMessageForm", "FontName"), "Písmo");

    TestNotice notice;
    // bsNone first shows that load restores bsToolWindow from Border=1.
    notice.SetBorderStyle(bsNone);
    LoadFormSettings(&notice);
    EXPECT_FALSE(notice.StayOnTop());
    EXPECT_EQ(notice.BorderStyle(), bsToolWindow);
    EXPECT_EQ(notice.LooksColor(), clInfoBk);
    EXPECT_EQ(notice.LooksFont().Font.family(), "Písmo");
    EXPECT_EQ(notice.LooksFont().Font.pointSize(), 14);
    EXPECT_TRUE(notice.LooksFont().Font.italic());
    EXPECT_EQ(notice.LooksFont().Color, clHighlightText);
    EXPECT_EQ(notice.pos(), QPoint(200, 150));

    // For the notice, bsSizeToolWin writes 0. Here only bsToolWindow writes 1, unlike the bar,
    // where only bsSizeToolWin does.
    notice.SetBorderStyle(bsSizeToolWin);
    SaveFormSettings(&notice);
    EXPECT_EQ(value("InfoMessageForm", "Border"), "0") << "only the fixed tool-window border writes 1";
}

// ---- small connection window ----

TEST_F(FormSettingsTest, SmallWindowReadsItsFirstNameAndWritesOnlyGeometryUnderItsNewName) {
    // The window loads from the section named by its object name. Styl, Color, the font keys and
    // geometry apply; its border is not restored.
    writeIni("[ConnectionsForm1]\nStyl=0\nColor=clRed\nFontName=Courier\nFontStyleUnderline=1\nPX=5\nPY=6\n");
    TestConnectionWindow window;
    LoadFormSettings(&window);
    EXPECT_FALSE(window.StayOnTop());
    EXPECT_EQ(window.windowColor, clRed);
    EXPECT_EQ(window.LooksColor(), clRed);
    EXPECT_EQ(window.Label1->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(window.Label1->font().family(), "Courier");
    EXPECT_TRUE(window.Label1->font().underline());
    EXPECT_EQ(BorderStyleOf(&window), bsNone) << "keeps its designed border";
    EXPECT_EQ(window.pos(), QPoint(5, 6));

    // Saving uses the current object name and writes only geometry, so the old section keeps PX=5.
    window.setObjectName("ConnectionsForm2");
    window.move(50, 60);
    SaveFormSettings(&window);
    EXPECT_EQ(keys("ConnectionsForm2"), (std::vector<std::string>{"PX", "PY", "DX", "DY"}));
    EXPECT_EQ(value("ConnectionsForm2", "PX"), "50");
    EXPECT_EQ(value("ConnectionsForm1", "PX"), "5");
}

// ---- overview and archive windows ----

TEST_F(FormSettingsTest, RecordGridColumnsRoundTrip) {
    {
        // Columns are saved as StrGrid1<column> and StrGrid2<column>, grids counted from 1,
        // followed by geometry.
        TestRecordGrids window;
        for (int c = 0; c < 7; ++c) window.SetColumnWidth(0, c, 100 + c);
        for (int c = 0; c < 4; ++c) window.SetColumnWidth(1, c, 200 + c);
        SaveFormSettings(&window);
    }
    EXPECT_EQ(keys("PrehledForm"),
              (std::vector<std::string>{"StrGrid10", "StrGrid11", "StrGrid12", "StrGrid13", "StrGrid14", "StrGrid15",
                                        "StrGrid16", "StrGrid20", "StrGrid21", "StrGrid22", "StrGrid23", "PX", "PY",
                                        "DX", "DY"}));
    TestRecordGrids window;
    LoadFormSettings(&window);
    for (int c = 0; c < 7; ++c) EXPECT_EQ(window.ColumnWidth(0, c), 100 + c);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(window.ColumnWidth(1, c), 200 + c);
}

// ---- SaveFormsPosition ----

TEST_F(FormSettingsTest, SaveFormsPositionOffRestoresNothingAtAll) {
    // With SaveFormsPosition off, loading applies none of these keys. The menu stays attached, the
    // tool bar stays shown, the item stays unchecked, and each window keeps its constructor
    // values.
    writeIni("[Aplikace]\nMenu=0\nPanel=0\nStatus=0\n[Desk]\nPX=1\nPY=2\nDX=300\nDY=200\n"
             "[ConnectionsForm]\nHidden=1\nStyl=0\nBorder=0\nColor=clRed\nFontName=Courier\nFontSize=30\n"
             "FontStyleBold=1\nSloupec0=7\nPX=9\n");
    // The fixture's source reads this member when LoadFormSettings asks.
    saveFormsPosition_ = false;
    TestDesk desk;
    LoadFormSettings(&desk);
    EXPECT_TRUE(desk.MainMenuAttached());
    EXPECT_FALSE(desk.ToolBar1->isHidden());
    EXPECT_FALSE(desk.mMenuBar->isChecked());
    EXPECT_EQ(desk.pos(), QPoint(10, 20));

    TestBar bar;
    LoadFormSettings(&bar);
    EXPECT_FALSE(bar.Hidden);
    EXPECT_TRUE(bar.StayOnTop());
    EXPECT_EQ(bar.BorderStyle(), bsSizeToolWin);
    EXPECT_EQ(bar.LooksColor(), clWindow);
    EXPECT_FALSE(bar.LooksFont().Font.bold());
    EXPECT_EQ(bar.ColumnWidth(0), 80);
    EXPECT_EQ(bar.pos(), QPoint(100, 5));
}

// With the flag off, saving still writes looks and columns but leaves PX to DY as they are in the
// file. It creates no position keys for a window that has none.
TEST_F(FormSettingsTest, SaveFormsPositionOffSavesEveryKeyButPositionAndSize) {
    writeIni("[Setting]\nSaveFormsPosition=0\n\n[ConnectionsForm]\nPX=9\nPY=8\nDX=7\nDY=6\n");
    saveFormsPosition_ = false;
    TestBar bar;
    bar.move(300, 300);
    bar.SetLooksColor(clLime);
    SaveFormSettings(&bar);
    EXPECT_EQ(value("ConnectionsForm", "Color"), "clLime");
    // The designed 80 is written because the bar's columns were never changed.
    EXPECT_EQ(value("ConnectionsForm", "Sloupec5"), "80");
    EXPECT_EQ(value("ConnectionsForm", "PX"), "9");
    EXPECT_EQ(value("ConnectionsForm", "DY"), "6");
    EXPECT_EQ(value("Setting", "SaveFormsPosition"), "0") << "other sections stay";

    TestNotice notice;
    SaveFormSettings(&notice);
    // The notice writes Styl=1 from its stay-on-top flag.
    EXPECT_EQ(value("InfoMessageForm", "Styl"), "1");
    EXPECT_EQ(value("InfoMessageForm", "PX"), "<missing>") << "no position keys are created";
}

// With no source installed SaveFormsPositionOn() is false, so a plain window stays at x 0.
TEST_F(FormSettingsTest, WithoutASettingsSourceNothingIsRestored) {
    writeIni("[TarifForm]\nPX=77\n");
    // Clears the source the fixture set; TearDown clearing it again does no harm.
    SetSaveFormsPositionSource(nullptr);
    EXPECT_FALSE(SaveFormsPositionOn());
    QWidget window;
    window.setObjectName("TarifForm");
    LoadFormSettings(&window);
    EXPECT_EQ(window.x(), 0);
}

// A plain QWidget with no settings interface keeps only PX, PY, DX and DY.
TEST_F(FormSettingsTest, PlainWindowKeepsPositionAndSizeOnly) {
    {
        QWidget window;
        window.setObjectName("TarifForm");
        window.move(12, 34);
        window.resize(321, 123);
        SaveFormSettings(&window);
    }
    EXPECT_EQ(keys("TarifForm"), (std::vector<std::string>{"PX", "PY", "DX", "DY"}));
    QWidget window;
    window.setObjectName("TarifForm");
    LoadFormSettings(&window);
    EXPECT_EQ(window.pos(), QPoint(12, 34));
    EXPECT_EQ(window.size(), QSize(321, 123));
}

// While the layout-saving source returns false, saving leaves the file byte for byte as written,
// CRLF included. Once it returns true the position is written.
TEST_F(FormSettingsTest, NothingIsWrittenWhileTheSettingsWereNotRead) {
    const std::string kept = "[TarifForm]\r\nPX=1\r\nPY=2\r\nDX=3\r\nDY=4\r\n";
    writeIni(kept);
    bool settingsRead = false;
    // The lambda holds a reference to a local variable, so it is cleared at the end of the test
    // while that variable still exists.
    SetLayoutSavingSource([&] { return settingsRead; });
    QWidget window;
    window.setObjectName("TarifForm");
    window.move(50, 60);
    SaveFormSettings(&window);
    EXPECT_EQ(readIni(), kept);
    settingsRead = true;
    SaveFormSettings(&window);
    EXPECT_EQ(value("TarifForm", "PX"), "50");
    SetLayoutSavingSource(nullptr);
}

// ---- refused writes ----

TEST_F(FormSettingsTest, RefusedWriteRaisesAnErrorNamingTheFileAndKeepsIt) {
    // A read-only file makes the save throw an EIniFileException whose text holds the file path.
    // The file's bytes stay as they were.
    const std::string before = "[ConnectionsForm]\r\nColor=clRed\r\n";
    writeIni(before);
    // ASSERT stops the test if the permission cannot be set, since the check below depends on it.
    ASSERT_EQ(::chmod(iniPath().c_str(), 0444), 0);
    TestBar bar;
    try {
        SaveFormSettings(&bar);
        FAIL() << "no error";
    } catch (const EIniFileException& e) {
        EXPECT_NE(std::string(e.what()).find(iniPath()), std::string::npos) << e.what();
    }
    EXPECT_EQ(readIni(), before);
    ::chmod(iniPath().c_str(), 0644);
}

}  // namespace
}  // namespace zuv

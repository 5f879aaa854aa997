// Windows placed by their frames and the docked bar's reserved strip, on a real X server with a
// window manager (run by run-under-x.sh). Where no X server could be started the tests that
// need one skip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "monitor/bar/appbar.h"
#include "monitor/layout/form_settings.h"
#include "monitor/notice/info_message_form.h"
#include "monitor/options/event_dialogs.h"
#include "monitor/options/settings_form.h"
#include "monitor/tapi/tapi_line_devices.h"
#include "monitor/views/graf_form.h"
#include "monitor/views/prehled_form.h"
#include "monitor/views/record_pages.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/base/timer.h"
#include "platform/qt/qt_prompts.h"
#include "tests/bar/desk_fixture.h"
#include "platform/qt/qt_fonts.h"
#include "platform/qt/qt_screens.h"
#include "platform/qt/x11_desktop.h"
#include "tests/common/test_support.h"

#ifdef ZUV_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace zuv {
namespace {

// Where the title bar goes: table of frames against one screen whose top 68 pixels are taken.
TEST(KeepTitleBarOnScreen, PutsTheTopOfTheFrameOnTheAvailableArea) {
    const QList<QRect> areas{QRect(0, 68, 1280, 956)};
    struct Case {
        const char* name;
        QRect frame;
        QPoint expected;
    };
    const Case cases[] = {
        {"at the screen's corner, under a docked bar", QRect(0, 0, 206, 166), QPoint(0, 68)},
        {"title bar above the screen", QRect(40, -20, 206, 166), QPoint(40, 68)},
        {"already on the area stays", QRect(300, 400, 206, 166), QPoint(300, 400)},
        {"partly off the left edge keeps its left", QRect(-100, 10, 206, 166), QPoint(-100, 68)},
        {"title bar below the screen comes back", QRect(10, 1100, 206, 166), QPoint(10, 1024 - 27)},
        {"lower part below the screen may stay", QRect(10, 990, 206, 166), QPoint(10, 990)},
    };
    for (const Case& c : cases) EXPECT_EQ(KeepTitleBarOnScreen(c.frame, areas), c.expected) << c.name;
    EXPECT_EQ(KeepTitleBarOnScreen(QRect(5, -50, 10, 10), {}), QPoint(5, -50)) << "no screens";
}

#ifdef ZUV_HAVE_XCB

// Runs the event loop until `done` holds or a generous deadline passes.
bool WaitFor(const std::function<bool()>& done, int deadlineMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > deadlineMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

xcb_connection_t* Connection() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t Root() { return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root; }

xcb_atom_t Atom(const char* name) {
    auto* c = Connection();
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : 0;
    std::free(r);
    return atom;
}

// The native window Qt shows the widget in now (a widget whose flags changed keeps the id
// of its former one).
xcb_window_t NativeOf(const QWidget* w) {
    w->winId();
    return static_cast<xcb_window_t>(w->windowHandle()->winId());
}

// A property of 32-bit numbers (CARDINAL unless told), empty when missing.
std::vector<uint32_t> Cardinals(xcb_window_t window, const char* name, xcb_atom_t type = XCB_ATOM_CARDINAL) {
    auto* c = Connection();
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, window, Atom(name), type, 0, 64), nullptr);
    std::vector<uint32_t> out;
    if (r) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
        out.assign(v, v + xcb_get_property_value_length(r) / 4);
        std::free(r);
    }
    return out;
}

// Skips without an X server; waits until the window manager runs and frames windows.
void NeedWindowManager() {
    if (const char* missing = std::getenv("ZUV_X11_MISSING")) GTEST_SKIP() << missing << " not installed";
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "not on an X server";
    // The window manager announces itself on the root window once it runs.
    ASSERT_TRUE(WaitFor([] { return !Cardinals(Root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty(); }))
        << "no window manager";
    // It announces itself before it manages windows, and a window mapped before then stays
    // unframed: map a probe again until one is framed.
    static bool managing = false;
    if (!managing) {
        QWidget probe(nullptr, Qt::Window);
        probe.resize(50, 50);
        QElapsedTimer shown;
        managing = WaitFor([&] {
            if (X11FrameExtents(&probe)) return true;
            if (!probe.isVisible() || shown.elapsed() > 200) {
                probe.hide();
                probe.show();
                shown.start();
            }
            return false;
        });
        ASSERT_TRUE(managing) << "the window manager frames no window";
    }
}

// Every place the window manager puts the frames of windows at, watched from a connection of
// its own from its creation on, so that not even a moment's misplacement goes unseen.
class FrameMoves {
public:
    FrameMoves() : c_(xcb_connect(nullptr, nullptr)) {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, Root(), XCB_CW_EVENT_MASK, &mask);
        Sync();
    }
    ~FrameMoves() { xcb_disconnect(c_); }
    FrameMoves(const FrameMoves&) = delete;
    FrameMoves& operator=(const FrameMoves&) = delete;

    // The positions the window's frame has had, in order.
    std::vector<QPoint> Of(const QWidget& window) {
        Sync();
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            // The window manager makes a frame as an empty 1 x 1 window at 0,0 before it sizes
            // it round the window and places it: that is not a place of the window.
            if ((e->response_type & 0x7F) == XCB_CREATE_NOTIFY) {
                const auto* n = reinterpret_cast<const xcb_create_notify_event_t*>(e);
                if (n->width > 1 || n->height > 1) moves_.push_back({n->window, QPoint(n->x, n->y)});
            } else if ((e->response_type & 0x7F) == XCB_CONFIGURE_NOTIFY) {
                const auto* n = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
                if (n->width > 1 || n->height > 1) moves_.push_back({n->window, QPoint(n->x, n->y)});
            }
            std::free(e);
        }
        const xcb_window_t frame = FrameOf(NativeOf(&window));
        std::vector<QPoint> out;
        for (const auto& [w, at] : moves_)
            if (w == frame) out.push_back(at);
        return out;
    }

private:
    void Sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
    // The window manager's window that holds the client window: the root's child above it.
    xcb_window_t FrameOf(xcb_window_t w) {
        for (;;) {
            auto* r = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
            if (!r) return w;
            const xcb_window_t parent = r->parent, root = r->root;
            std::free(r);
            if (parent == root || parent == XCB_WINDOW_NONE) return w;
            w = parent;
        }
    }
    xcb_connection_t* c_;
    std::vector<std::pair<xcb_window_t, QPoint>> moves_;
};

// Waits until the window manager has framed the window and the frame has stood still for a
// moment (corrections of a placement follow the framing).
QRect SettledFrame(const QWidget& w) {
    QRect last;
    QElapsedTimer still;
    still.start();
    const bool settled = WaitFor([&] {
        const QRect now = X11FrameExtents(&w) ? FrameGeometry(&w) : QRect();
        if (now != last || now.isNull()) still.restart();
        last = now;
        return !now.isNull() && still.elapsed() >= 300;
    });
    EXPECT_TRUE(settled) << "the window manager framed no window";
    return last;
}

class X11Placement : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!qApp) {
            static int argc = 1;
            static char name[] = "x11_placement_tests";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(NeedWindowManager()); }

    // A framed top-level window of the size of the notices.
    static std::unique_ptr<QWidget> Framed() {
        auto w = std::make_unique<QWidget>(nullptr, Qt::Window);
        w->setWindowTitle("Informace");
        w->resize(204, 145);
        return w;
    }
};

// How the window came to be asked for 0,0 before it was framed.
struct PlacedCase {
    const char* name;
    bool createdFirst;     // its native window exists before it is placed
    bool placedByFrame;    // MoveFrameTo, else Qt's own move()
};

class FramePlacement : public X11Placement, public ::testing::WithParamInterface<PlacedCase> {};

TEST_P(FramePlacement, TitleBarAtTheTopOfTheScreen) {
    const PlacedCase& c = GetParam();
    auto w = Framed();
    if (c.createdFirst) w->winId();
    if (c.placedByFrame) MoveFrameTo(w.get(), QPoint(0, 0));
    else w->move(0, 0);
    w->show();
    const QRect frame = SettledFrame(*w);
    const auto extents = X11FrameExtents(w.get());
    ASSERT_TRUE(extents);
    ASSERT_GT(extents->top(), 0) << "openbox gives a framed window a title bar";
    const QRect area = w->screen()->availableGeometry();
    if (c.placedByFrame) {
        EXPECT_EQ(frame.top(), area.top()) << "the title bar's top on the screen";
        EXPECT_EQ(frame.topLeft(), QPoint(0, 0));
    } else {
        EXPECT_GE(frame.top(), area.top());
    }
    EXPECT_EQ(X11ClientPosition(w.get())->y(), frame.top() + extents->top());
}

INSTANTIATE_TEST_SUITE_P(Cases, FramePlacement,
                         ::testing::Values(PlacedCase{"NotCreated_ByFrame", false, true},
                                           PlacedCase{"Created_ByFrame", true, true},
                                           PlacedCase{"Created_QtMove", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(X11Placement, DockedBarReservesItsStripAndGivesItBackWhenFloating) {
    // A window already open at the top of the screen, as the main window is at start.
    auto open = Framed();
    MoveFrameTo(open.get(), QPoint(50, 0));
    open->show();
    ASSERT_EQ(SettledFrame(*open).top(), 0);

    TAppBar bar;
    bar.HorzDockSize = 68;
    bar.FloatLeft = 0;
    bar.FloatTop = 0;
    bar.FloatRight = 480;
    bar.FloatBottom = 100;
    bar.SetAutoHide(false);
    bar.show();
    const auto strut = [&] { return Cardinals(NativeOf(&bar), "_NET_WM_STRUT_PARTIAL"); };
    const int width = bar.screen()->geometry().width();
    const std::vector<uint32_t> docked{0, 0, 68, 0, 0, 0, 0, 0, 0, static_cast<uint32_t>(width - 1), 0, 0};
    ASSERT_TRUE(WaitFor([&] { return strut() == docked; })) << "strut while docked";
    EXPECT_EQ(Cardinals(NativeOf(&bar), "_NET_WM_STRUT"),
              (std::vector<uint32_t>{0, 0, 68, 0}));
    // The window manager takes the strip off the work area; the open window moves clear of it.
    EXPECT_TRUE(WaitFor([&] { return bar.screen()->availableGeometry().top() == 68; }));
    EXPECT_TRUE(WaitFor([&] { return FrameGeometry(open.get()).top() == 68; }))
        << "frame at " << FrameGeometry(open.get()).y();
    EXPECT_EQ(bar.geometry().topLeft(), QPoint(0, 0)) << "the bar itself stays at the edge";

    bar.SetEdge(abeFloat);
    const std::vector<uint32_t> none(12, 0);
    ASSERT_TRUE(WaitFor([&] { return strut() == none; })) << "strut while floating";
    EXPECT_TRUE(WaitFor([&] { return bar.screen()->availableGeometry().top() == 0; }));
    const QRect floating = SettledFrame(bar);
    EXPECT_EQ(floating.top(), 0) << "the floating bar's title bar at the top of the screen";

    bar.SetEdge(abeTop);
    ASSERT_TRUE(WaitFor([&] { return strut() == docked; })) << "docked again";

    // Auto-hidden, the frameless bar lies off the top edge, and stays there.
    bar.SetAutoHide(true);
    bar.UpdateBar();
    EXPECT_TRUE(WaitFor([&] { return strut() == none; })) << "an auto-hiding bar holds no strip";
    QElapsedTimer still;
    still.start();
    EXPECT_TRUE(WaitFor([&] {
        if (X11ClientPosition(&bar)->y() >= 0) still.restart();
        return still.elapsed() >= 300;
    })) << "auto-hidden bar at " << X11ClientPosition(&bar)->y();

    bar.hide();
    EXPECT_TRUE(WaitFor([&] { return strut() == none; })) << "a hidden bar holds no strip";
}


// The size of a window's client area as the X server has it.
QSize X11ClientSize(const QWidget* window) {
    auto* c = Connection();
    auto* r = xcb_get_geometry_reply(c, xcb_get_geometry(c, NativeOf(window)), nullptr);
    const QSize size = r ? QSize(r->width, r->height) : QSize();
    std::free(r);
    return size;
}

// The program in process (its program folder, platform root, prompts and journal), on the
// X server.
class X11Windows : public zuvtest::DeskFixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(NeedWindowManager()); }
};

// A window whose layout keeps no size opens at its designed size, also when a box was shown
// while it was being made: the options dialog, made as the menu's command makes it, over a
// telephony stand-in without lines, whose error box is answered as it waits. The designed
// size is the one Qt gives the same dialog when no layout is restored.
TEST_F(X11Windows, WindowWithoutASavedSizeOpensAtItsDesignedSizeAfterABox) {
    std::filesystem::create_directories(platform / "tapi");
    zuvtest::WriteFile(platform / "tapi" / "lines.ini", "[Tapi]\nSerialModems=0\n");
    InstallTapiLineDevices();
    SetPromptService(std::make_shared<TQtPrompts>());
    SetApplicationErrorHandler([](const std::string& text) { ShowApplicationError(text); });
    bool layoutKept = false;
    SetSaveFormsPositionSource([&] { return layoutKept; });
    // Answers each box as soon as it waits.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] { Prompts().answerWaitingBox(MsgResult::OK); });
    answer.start(10);

    // The client area's size as the X server has it, once the window manager has framed it.
    const auto opened = [&](QSize& size) {
        Journal().clear();
        auto* form = new TSettingsForm(nullptr);
        EXPECT_EQ(Journal().lines(),
                  std::vector<std::string>{"BOX\tZuv\terror\tOK\tNenalezeno zařízení pro telefonování.\tOK"});
        form->show();
        SettledFrame(*form);
        size = X11ClientSize(form);
        ASSERT_TRUE(size.isValid());
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    QSize designed, first;
    opened(designed);
    layoutKept = true;
    opened(first);
    EXPECT_EQ(first, designed);
    EXPECT_EQ(TIniFile(ProgramFile("Zuv.ini")).ReadInteger("SettingsForm", "DX", 0), designed.width());
    EXPECT_EQ(TIniFile(ProgramFile("Zuv.ini")).ReadInteger("SettingsForm", "DY", 0), designed.height());

    SetSaveFormsPositionSource(nullptr);
    SetLineDevicesMaker(nullptr);
}

// The program's windows over a phonebook of three entries, on the X server.
class X11Desk : public X11Windows {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(X11Windows::SetUp());
        // The program's own fonts, which its windows are measured in.
        InstallFormFonts();
    }

    void StartWith(const std::string& layout) {
        AddEntries({kEntries.begin(), kEntries.end()});
        Start("[Setting]\r\nOneTarif=0\r\nSaveFormsPosition=1\r\n" + layout);
    }
    static constexpr std::array<const char*, 3> kEntries{"Internet Praha", "Brno", "Ostrava"};
};

struct NoticeCase {
    const char* name;
    const char* text;
    int lines;  // lines the text shows
};

class X11Notice : public X11Desk, public ::testing::WithParamInterface<NoticeCase> {};

// A notice saved at the screen's corner is framed there each time it is shown, its title bar
// on the screen, and closing it saves the frame's position; it is as high as its text.
TEST_P(X11Notice, ShownTwiceAtItsSavedCornerWithItsTitleBarOnTheScreen) {
    StartWith("[InfoMessageForm]\r\nPX=0\r\nPY=0\r\n");
    desk->Typ11->setChecked(false);  // no docked bar over the corner
    SetState(kEntries[0], RASCS_Connected);
    clock.advance(1000);
    TRasConnection* c = desk->RasConnectionsList.FindByName(kEntries[0]);
    ASSERT_NE(c, nullptr);
    for (int shown = 1; shown <= 2; ++shown) {
        SCOPED_TRACE(shown == 1 ? "first notice" : "shown again");
        FrameMoves moves;
        desk->ShowInfoMessage(TCallToken(c), GetParam().text, false, true, 1.5, false);
        TInfoMessageForm* notice = InfoMessageForm;
        ASSERT_NE(notice, nullptr);
        const QRect frame = SettledFrame(*notice);
        const auto extents = X11FrameExtents(notice);
        ASSERT_TRUE(extents);
        ASSERT_GT(extents->top(), 0) << "a title bar";
        EXPECT_EQ(frame.topLeft(), QPoint(0, 0));
        const std::vector<QPoint> placed = moves.Of(*notice);
        EXPECT_FALSE(placed.empty()) << "the frame's creation is seen";
        for (const QPoint& at : placed) EXPECT_EQ(at, QPoint(0, 0)) << "the frame was never elsewhere";
        EXPECT_EQ(*X11ClientPosition(notice), QPoint(extents->left(), extents->top())) << "the title bar on the screen";
        // The text's lines, the panel under them and the button row: nothing more.
        const int points = notice->InfoText->font().pointSize();
        const int panel = notice->InfoText->y() + GetParam().lines * (points + 10) + 8;
        EXPECT_EQ(X11ClientSize(notice), QSize(204, panel + 37));
        EXPECT_EQ(notice->BtnCancel->geometry().bottom() + 1, panel + 8 + 25);
        notice->BtnCancel->click();
        Settle();
        ASSERT_EQ(InfoMessageForm, nullptr);
        EXPECT_EQ(Ini("InfoMessageForm", "PX"), "0");
        EXPECT_EQ(Ini("InfoMessageForm", "PY"), "0");
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, X11Notice,
                         ::testing::Values(NoticeCase{"OneLine", "Začíná se počítat", 1},
                                           NoticeCase{"Empty", "", 0},
                                           NoticeCase{"TwoLines", "Pozor\r\nna limit", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the floating bar shows of its grid and status strip: the header, every live row and
// the strip, each whole, in a client area the X server gives it at that size.
void ExpectWholeContents(TConnectionsForm& bar, int liveRows) {
    QTableWidget* grid = bar.GridView();
    const int header = grid->horizontalHeader()->height();
    EXPECT_EQ(bar.size(), X11ClientSize(&bar)) << "the window manager gave it the size asked";
    EXPECT_EQ(grid->rowCount(), liveRows);
    EXPECT_FALSE(grid->verticalScrollBar()->isVisible()) << "no row behind a scroll bar";
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible()) << "no column behind a scroll bar";
    EXPECT_GE(grid->viewport()->height(), liveRows * TConnectionsForm::DefaultRowHeight) << "every row whole";
    EXPECT_GE(grid->viewport()->width(), TLiveGrid::ColCount * TConnectionsForm::DefaultColWidth)
        << "every column whole";
    EXPECT_EQ(grid->y(), 0);
    EXPECT_GE(grid->height(), header + liveRows * TConnectionsForm::DefaultRowHeight);
    const QRect strip = bar.StatusBar->geometry();
    EXPECT_TRUE(bar.StatusBar->isVisible());
    EXPECT_EQ(strip.bottom() + 1, bar.height()) << "the status strip whole at the bottom";
    EXPECT_EQ(strip.width(), bar.width()) << "the status strip as wide as the bar";
    EXPECT_GE(strip.height(), bar.StatusBar->sizeHint().height());
}

// Two live calls on the docked bar; "Volně pohyblivý" in the bar settings makes it float, whole
// with its size grip; a third call grows it where it is, and two "Použít" of the options dialog
// leave it where it is, all of it shown.
TEST_F(X11Desk, FloatingBarStaysWholeAndInPlaceAcrossTheOptionsApply) {
    StartWith("");
    // Two calls on the docked bar before it floats.
    for (const char* entry : {kEntries[0], kEntries[1]}) {
        SetState(entry, RASCS_Connected);
        clock.advance(1000);
    }
    ASSERT_TRUE(WaitFor([&] { return bar->isVisible(); }));
    ASSERT_FALSE(bar->Floating());

    // Modal, as over the options dialog: the bar cannot be activated while it is open.
    auto* settings = new TConnectionsSettingForm(desk.get());
    settings->setWindowModality(Qt::ApplicationModal);
    settings->show();
    settings->RadioButton3->click();
    settings->Button1->click();
    ASSERT_TRUE(bar->Floating());
    // Floating, the bar is an ordinary framed window.
    ASSERT_TRUE(WaitFor([&] {
        const auto e = X11FrameExtents(bar.get());
        return e && e->top() > 0;
    })) << "floating, the bar has a title bar";
    const QRect floating = SettledFrame(*bar);
    const auto extents = X11FrameExtents(bar.get());
    ASSERT_TRUE(extents);
    EXPECT_EQ(X11ClientPosition(bar.get())->y(), floating.top() + extents->top());
    EXPECT_GE(floating.top(), 0) << "the title bar on the screen";
    EXPECT_LT(floating.width(), bar->screen()->geometry().width()) << "not the docked width";
    ExpectWholeContents(*bar, 2);
    settings->close();
    // One more call: the bar grows where it is.
    {
        FrameMoves moves;
        SetState(kEntries[2], RASCS_Connected);
        clock.advance(1000);
        EXPECT_EQ(SettledFrame(*bar).topLeft(), floating.topLeft());
        for (const QPoint& at : moves.Of(*bar)) EXPECT_EQ(at, floating.topLeft()) << "the frame was never elsewhere";
        ExpectWholeContents(*bar, 3);
    }
    const QRect grown = SettledFrame(*bar);

    for (int apply = 1; apply <= 2; ++apply) {
        SCOPED_TRACE(apply == 1 ? "first apply" : "second apply");
        FrameMoves moves;
        auto* options = new TSettingsForm(desk.get());
        options->show();
        // The second apply also takes the bar off the top of the other windows.
        if (apply == 2) options->CheckBox11->click();
        options->Button1->click();
        Settle();
        const QRect frame = SettledFrame(*bar);
        EXPECT_EQ(frame, grown) << "at " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                << frame.height() << ", was at " << grown.x() << "," << grown.y() << " "
                                << grown.width() << "x" << grown.height();
        for (const QPoint& at : moves.Of(*bar)) EXPECT_EQ(at, floating.topLeft()) << "the frame was never elsewhere";
        ExpectWholeContents(*bar, 3);
        EXPECT_EQ(bar->StayOnTop(), apply == 1);
        // Its float rectangle keeps where it is.
        EXPECT_EQ(QPoint(bar->FloatLeft, bar->FloatTop), floating.topLeft());
    }
}

// Switches the window manager to another virtual desktop and waits until it is there.
bool SwitchDesktop(uint32_t desktop) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = Root();
    m.type = Atom("_NET_CURRENT_DESKTOP");
    m.data.data32[0] = desktop;
    xcb_send_event(Connection(), 0, Root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&m));
    xcb_flush(Connection());
    return WaitFor([&] { return Cardinals(Root(), "_NET_CURRENT_DESKTOP") == std::vector<uint32_t>{desktop}; });
}

bool Viewable(const QWidget& w) {
    auto* c = Connection();
    auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, NativeOf(&w)), nullptr);
    const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return viewable;
}

// The window types the window lists for its window manager, first the one it prefers.
std::vector<uint32_t> WindowTypes(const QWidget& w) {
    return Cardinals(NativeOf(&w), "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM);
}

// The docked bar is a panel from its first showing: on every virtual desktop, with its strip
// reserved on each; the floating bar is an ordinary window of the desktop it floats on.
TEST_F(X11Desk, DockedBarIsOnEveryDesktop) {
    const std::vector<uint32_t> desktops = Cardinals(Root(), "_NET_NUMBER_OF_DESKTOPS");
    ASSERT_FALSE(desktops.empty());
    if (desktops[0] < 2) GTEST_SKIP() << "the window manager keeps one desktop";
    StartWith("");
    SetState(kEntries[0], RASCS_Connected);
    clock.advance(1000);
    ASSERT_TRUE(WaitFor([&] { return bar->isVisible(); }));
    ASSERT_FALSE(bar->Floating());
    const auto desktop = [&] { return Cardinals(NativeOf(bar.get()), "_NET_WM_DESKTOP"); };
    const std::vector<uint32_t> all{0xFFFFFFFF};
    // The window manager writes the desktop it put the window on.
    EXPECT_TRUE(WaitFor([&] { return desktop() == all; })) << "docked on desktop " << (desktop().empty() ? -1 : int(desktop()[0]));
    const std::vector<uint32_t> types = WindowTypes(*bar);
    EXPECT_TRUE(!types.empty() && types[0] == Atom("_NET_WM_WINDOW_TYPE_DOCK")) << "a panel from its first showing";
    ASSERT_TRUE(WaitFor([&] { return X11WorkArea() && X11WorkArea()->top() == bar->height(); }));

    ASSERT_TRUE(SwitchDesktop(1));
    EXPECT_TRUE(WaitFor([&] { return Viewable(*bar); })) << "the docked bar shows on the second desktop";
    EXPECT_TRUE(WaitFor([&] { return X11WorkArea() && X11WorkArea()->top() == bar->height(); }))
        << "its strip reserved there";

    bar->SetEdge(abeFloat);
    EXPECT_TRUE(WaitFor([&] { return desktop() == std::vector<uint32_t>{1}; })) << "floating, on the desktop it floats on";
    ASSERT_TRUE(SwitchDesktop(0));
    EXPECT_TRUE(WaitFor([&] { return !Viewable(*bar); })) << "not on the first desktop";
}

// Saves the whole screen as `name` in ZUV_SCREENSHOT_DIR, when that is set.
void KeepScreenshot(const QWidget& shown, const char* name) {
    const char* dir = std::getenv("ZUV_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    EXPECT_TRUE(shown.screen()->grabWindow(0).save(QString(dir) + "/" + name)) << name;
}

// Moves (and with a size, resizes) a window as the user does: the window manager is asked,
// as a pager asks it, to put the frame's top-left at `frameAt`; waits until it is there.
// A position that the program itself asked for is held for a moment after the window reached
// it: the user moves it once that is over.
bool MoveAsTheUser(const QWidget& w, const QPoint& frameAt, const QSize& clientSize = QSize()) {
    if (!WaitFor([&] { return !w.property("zuvPendingFramePosition").isValid(); })) return false;
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = NativeOf(&w);
    m.type = Atom("_NET_MOVERESIZE_WINDOW");
    // North-west gravity (the frame's corner), x and y given, from a pager.
    m.data.data32[0] = 1 | (1 << 8) | (1 << 9) | (2 << 12);
    if (clientSize.isValid()) m.data.data32[0] |= (1 << 10) | (1 << 11);
    m.data.data32[1] = static_cast<uint32_t>(frameAt.x());
    m.data.data32[2] = static_cast<uint32_t>(frameAt.y());
    m.data.data32[3] = static_cast<uint32_t>(clientSize.width());
    m.data.data32[4] = static_cast<uint32_t>(clientSize.height());
    xcb_send_event(Connection(), 0, Root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&m));
    xcb_flush(Connection());
    // There as the X server has it, and as Qt has learnt it.
    return WaitFor([&] {
        return FrameGeometry(&w).topLeft() == frameAt && w.pos() == frameAt &&
               (!clientSize.isValid() || w.size() == clientSize);
    });
}

// With its border off, the bar still takes the desktop hint and the panel type at every switch
// made in the bar settings: floating, on the desktop it floats on; docked, a panel on every
// desktop, listing the same types as at its first showing, whether it stays on top or not.
TEST_F(X11Desk, BorderlessBarTakesTheDesktopHintAtEverySwitch) {
    const std::vector<uint32_t> desktops = Cardinals(Root(), "_NET_NUMBER_OF_DESKTOPS");
    ASSERT_FALSE(desktops.empty());
    if (desktops[0] < 2) GTEST_SKIP() << "the window manager keeps one desktop";
    StartWith("[ConnectionsForm]\r\nBorder=0\r\n");
    ASSERT_EQ(bar->BorderStyle(), bsNone);
    SetState(kEntries[0], RASCS_Connected);
    clock.advance(1000);
    ASSERT_TRUE(WaitFor([&] { return bar->isVisible(); }));
    ASSERT_FALSE(bar->Floating());
    const auto desktop = [&] { return Cardinals(NativeOf(bar.get()), "_NET_WM_DESKTOP"); };
    const auto shown = [&] { return desktop().empty() ? std::string("none") : std::to_string(desktop()[0]); };
    const std::vector<uint32_t> all{0xFFFFFFFF};
    // Docked it is a panel to the window manager, floating it is not.
    const auto panel = [&] {
        const auto types = WindowTypes(*bar);
        return !types.empty() && types[0] == Atom("_NET_WM_WINDOW_TYPE_DOCK");
    };
    const std::vector<uint32_t> current = Cardinals(Root(), "_NET_CURRENT_DESKTOP");
    ASSERT_EQ(current.size(), 1u);
    EXPECT_TRUE(WaitFor([&] { return desktop() == all; })) << "docked at the start, on desktop " << shown();
    EXPECT_TRUE(panel()) << "a panel from its first showing";
    const std::vector<uint32_t> dockedTypes = WindowTypes(*bar);
    // Taken off the top of the other windows and put back, as the options do, it stays a panel.
    for (const bool onTop : {false, true}) {
        bar->SetStayOnTop(onTop);
        EXPECT_TRUE(WaitFor([&] { return WindowTypes(*bar) == dockedTypes; })) << (onTop ? "on top again" : "not on top");
    }

    auto* settings = new TConnectionsSettingForm(desk.get());
    settings->show();
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        settings->RadioButton3->click();
        settings->Button1->click();
        ASSERT_TRUE(bar->Floating());
        EXPECT_TRUE(WaitFor([&] { return desktop() == current; })) << "floating, on desktop " << shown();
        EXPECT_FALSE(panel());
        EXPECT_TRUE(bar->isVisible());
        settings->RadioButton4->click();
        settings->RadioButton1->click();
        settings->Button1->click();
        ASSERT_FALSE(bar->Floating());
        EXPECT_TRUE(WaitFor([&] { return desktop() == all; })) << "docked, on desktop " << shown();
        EXPECT_TRUE(panel());
        EXPECT_EQ(WindowTypes(*bar), dockedTypes) << "the types of its first showing";
        EXPECT_TRUE(bar->isVisible());
    }
    settings->RadioButton3->click();
    settings->Button1->click();
    settings->close();
    ASSERT_TRUE(WaitFor([&] { return desktop() == current; }));
    SettledFrame(*bar);
    KeepScreenshot(*bar, "bar-borderless-floating.png");
}

// The floating bar with "Automatické schovávání" ticked in its menu, moved by the user, hidden
// when the last call ends: the next call shows it where the user left it.
TEST_F(X11Desk, AutoHidingFloatingBarComesBackWhereTheUserMovedIt) {
    StartWith("[ConnectionsForm]\r\nEdge=5\r\n");
    SetState(kEntries[0], RASCS_Connected);
    clock.advance(1000);
    ASSERT_TRUE(WaitFor([&] { return bar->isVisible(); }));
    ASSERT_TRUE(bar->Floating());
    SettledFrame(*bar);
    ASSERT_TRUE(WaitFor([&] { return Viewable(*bar); }));
    // Ticked in the bar's own menu.
    emit bar->PM->aboutToShow();
    ASSERT_FALSE(bar->Autohide1->isChecked());
    bar->Autohide1->trigger();
    ASSERT_TRUE(bar->AutoHide());

    const QPoint moved(300, 420);
    ASSERT_TRUE(MoveAsTheUser(*bar, moved)) << "the bar at " << FrameGeometry(bar.get()).x() << ","
                                            << FrameGeometry(bar.get()).y();
    Drop(kEntries[0]);
    clock.advance(1000);
    ASSERT_FALSE(bar->isVisible()) << "hidden when the last call ended";
    // The next call comes once the window manager has let the hidden bar go.
    ASSERT_TRUE(WaitFor([&] { return Cardinals(NativeOf(bar.get()), "WM_STATE", Atom("WM_STATE")).empty(); }));

    FrameMoves moves;
    SetState(kEntries[1], RASCS_Connected);
    clock.advance(1000);
    ASSERT_TRUE(bar->isVisible());
    ASSERT_TRUE(bar->Floating());
    EXPECT_EQ(SettledFrame(*bar).topLeft(), moved);
    EXPECT_TRUE(WaitFor([&] { return Viewable(*bar); }));
    for (const QPoint& at : moves.Of(*bar)) EXPECT_EQ(at, moved) << "the frame was never elsewhere";
    EXPECT_EQ(QPoint(bar->FloatLeft, bar->FloatTop), moved);
}

// The graph window opens centred on the screen, also after it was closed elsewhere; its size
// is kept.
TEST_F(X11Desk, GraphWindowOpensCentredAfterItWasClosedElsewhere) {
    StartWith("");
    desk->Typ11->setChecked(false);
    desk->Pehled1Click();
    ASSERT_NE(PrehledForm, nullptr);
    SettledFrame(*PrehledForm);
    const QSize kept(640, 380);
    for (int opened = 1; opened <= 2; ++opened) {
        SCOPED_TRACE(opened == 1 ? "first opening" : "opened again");
        PrehledForm->Records->Button2->click();
        TGrafForm* graf = GrafForm;
        ASSERT_NE(graf, nullptr);
        const QRect frame = SettledFrame(*graf);
        const QRect area = graf->screen()->availableGeometry();
        const QPoint centred(area.left() + (area.width() - frame.width()) / 2,
                             area.top() + (area.height() - frame.height()) / 2);
        EXPECT_EQ(frame.topLeft(), centred) << "frame " << frame.width() << "x" << frame.height();
        if (opened == 2) {
            EXPECT_EQ(graf->size(), kept) << "the size it was closed at";
            KeepScreenshot(*graf, "graph-centred.png");
        }
        // The user puts it elsewhere, at another size, and closes it there.
        ASSERT_TRUE(MoveAsTheUser(*graf, QPoint(25, 40), kept));
        graf->close();
        Settle();
        ASSERT_EQ(GrafForm, nullptr);
        EXPECT_EQ(Ini("GrafForm", "PX"), "25");
        EXPECT_EQ(Ini("GrafForm", "PY"), "40");
    }
}

#endif

}  // namespace
}  // namespace zuv

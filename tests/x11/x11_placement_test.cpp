// Windows placed by their frames and the docked bar's reserved strip, on a real X server with a
// window manager (run by run-under-x.sh). Where no X server could be started the tests that
// need one skip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "monitor/bar/appbar.h"
#include "monitor/layout/form_settings.h"
#include "monitor/options/settings_form.h"
#include "monitor/tapi/tapi_line_devices.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/base/timer.h"
#include "platform/qt/qt_prompts.h"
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

    void SetUp() override {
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

    // A framed top-level window of the size of the notices.
    static std::unique_ptr<QWidget> Framed() {
        auto w = std::make_unique<QWidget>(nullptr, Qt::Window);
        w->setWindowTitle("Informace");
        w->resize(204, 145);
        return w;
    }

    // Waits until the window manager has framed the window and the frame has stood still for
    // a moment (corrections of a placement follow the framing).
    static QRect SettledFrame(const QWidget& w) {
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
    if (c.placedByFrame) EXPECT_EQ(frame.top(), area.top()) << "the title bar's top on the screen";
    if (c.placedByFrame) EXPECT_EQ(frame.topLeft(), QPoint(0, 0));
    else EXPECT_GE(frame.top(), area.top());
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
    const auto strut = [&] { return Cardinals(static_cast<xcb_window_t>(bar.winId()), "_NET_WM_STRUT_PARTIAL"); };
    const int width = bar.screen()->geometry().width();
    const std::vector<uint32_t> docked{0, 0, 68, 0, 0, 0, 0, 0, 0, static_cast<uint32_t>(width - 1), 0, 0};
    ASSERT_TRUE(WaitFor([&] { return strut() == docked; })) << "strut while docked";
    EXPECT_EQ(Cardinals(static_cast<xcb_window_t>(bar.winId()), "_NET_WM_STRUT"),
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


// A window whose layout keeps no size opens at its designed size, also when a box was shown
// while it was being made: the options dialog, made as the menu's command makes it, over a
// telephony stand-in without lines, whose error box is answered as it waits. The designed
// size is the one Qt gives the same dialog when no layout is restored.
TEST_F(X11Placement, WindowWithoutASavedSizeOpensAtItsDesignedSizeAfterABox) {
    zuvtest::TempDir program, platform;
    SetProgramDir(program.str());
    SetPlatformRoot(platform.str());
    std::filesystem::create_directories(platform / "tapi");
    zuvtest::WriteFile(platform / "tapi" / "lines.ini", "[Tapi]\nSerialModems=0\n");
    InstallTapiLineDevices();
    SetPromptService(std::make_shared<TQtPrompts>());
    SetApplicationErrorHandler([](const std::string& text) { ShowApplicationError(text); });
    Journal().setCapture(true);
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
        auto* c = Connection();
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, static_cast<xcb_window_t>(form->winId())), nullptr);
        ASSERT_NE(g, nullptr);
        size = QSize(g->width, g->height);
        std::free(g);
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
    Journal().setCapture(false);
    SetApplicationErrorHandler(nullptr);
    SetPromptService(nullptr);
    SetLineDevicesMaker(nullptr);
    SetPlatformRoot("");
    SetProgramDir("");
}

#endif

}  // namespace
}  // namespace zuv

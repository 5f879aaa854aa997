// The timer rule holds on both drivers alike: a handler that waits sees its own timer fire
// again inside the wait, on the program's Qt driver just as on the test clock.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <functional>

#include "platform/base/clock.h"
#include "platform/base/datetime.h"
#include "platform/base/timer.h"
#include "platform/qt/qt_timer_driver.h"

namespace zuv {
namespace {

using Until = std::function<bool()>;

// Arms a 100 ms timer whose first firing waits through `wait`; `drive` moves time on until the
// given condition holds. Returns how often the timer fired inside that wait.
int FiringsInsideItsOwnWait(const std::function<void()>& wait, const std::function<void(const Until&)>& drive) {
    int depth = 0, firings = 0, inside = 0;
    bool waited = false;
    TTimer timer(
        [&](TTimer*) {
            ++firings;
            if (depth > 0) ++inside;
            if (firings > 1) return;
            ++depth;
            wait();
            --depth;
            waited = true;
        },
        100, true);
    drive([&] { return waited; });
    return inside;
}

TEST(TimerRule, ATimerFiresAgainInsideItsOwnHandlersWait) {
    {
        SCOPED_TRACE("the program's driver: Qt timers and nested event loops");
        InstallQtTimerDriver();
        const int inside = FiringsInsideItsOwnWait(
            [] {
                QEventLoop loop;
                QTimer::singleShot(450, &loop, &QEventLoop::quit);
                loop.exec();
            },
            [](const Until& done) {
                QEventLoop loop;
                QTimer check;
                QObject::connect(&check, &QTimer::timeout, &loop, [&] {
                    if (done()) loop.quit();
                });
                check.start(10);
                QTimer::singleShot(30'000, &loop, &QEventLoop::quit);  // a hang guard only
                loop.exec();
            });
        EXPECT_GE(inside, 1);
        SetTimerDriver(nullptr);
    }
    {
        SCOPED_TRACE("the test clock");
        TVirtualClock clock(EncodeDateTime(2026, 12, 14, 10, 0, 0));
        const int inside = FiringsInsideItsOwnWait([&] { clock.advance(450); },
                                                   [&](const Until& done) {
                                                       for (int i = 0; i < 100 && !done(); ++i) clock.advance(100);
                                                   });
        EXPECT_GE(inside, 1);
    }
}

}  // namespace
}  // namespace zuv

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/prompts.h"
#include "platform/base/timer.h"

using namespace zuv;

namespace {

struct ErrorCapture {
    std::vector<std::string> errors;
    ErrorCapture() {
        SetApplicationErrorHandler([this](const std::string& t) { errors.push_back(t); });
    }
    ~ErrorCapture() { SetApplicationErrorHandler(nullptr); }
};

}  // namespace

TEST(Timer, CreatedDisabledAndFiresEveryPeriodOnTheVirtualClock) {
    TVirtualClock clock(EncodeDate(2026, 1, 1));
    std::vector<int64_t> at;
    TTimer t([&](TTimer*) { at.push_back(clock.elapsedMs()); });
    EXPECT_FALSE(t.Enabled());
    EXPECT_EQ(t.Interval(), 1000u);
    clock.advance(5000);
    EXPECT_TRUE(at.empty());
    t.SetEnabled(true);
    clock.advance(3500);
    EXPECT_EQ(at, (std::vector<int64_t>{6000, 7000, 8000}));
    t.SetEnabled(false);
    clock.advance(5000);
    EXPECT_EQ(at.size(), 3u);
}

// From the program's end on no timer fires, the ones armed before it and after it alike.
TEST(Timer, NoTimerFiresOnceTheProgramEnds) {
    TVirtualClock clock(EncodeDate(2026, 1, 1));
    int fired = 0;
    TTimer before([&](TTimer*) { ++fired; }, 1000, true);
    clock.advance(1000);
    ASSERT_EQ(fired, 1);
    SetProgramEnding(true);
    TTimer after([&](TTimer*) { ++fired; }, 500, true);
    clock.advance(5000);
    SetProgramEnding(false);
    EXPECT_EQ(fired, 1);
}

TEST(Timer, IntervalZeroNeverFiresAndSameValueDoesNotRestart) {
    TVirtualClock clock(EncodeDate(2026, 1, 1));
    int fired = 0;
    TTimer t([&](TTimer*) { ++fired; });
    t.SetInterval(0);
    t.SetEnabled(true);
    clock.advance(60'000);
    EXPECT_EQ(fired, 0);

    t.SetInterval(1000);  // a change restarts the period
    clock.advance(700);
    t.SetInterval(1000);  // the same value: the period keeps running
    t.SetEnabled(true);
    clock.advance(300);
    EXPECT_EQ(fired, 1);
    clock.advance(500);
    t.SetInterval(2000);  // a new value restarts from now
    clock.advance(1999);
    EXPECT_EQ(fired, 1);
    clock.advance(1);
    EXPECT_EQ(fired, 2);
}

TEST(Timer, ExceptionInHandlerIsReportedAndTimerKeepsRunning) {
    TVirtualClock clock(EncodeDate(2026, 1, 1));
    ErrorCapture capture;
    int calls = 0;
    TTimer t([&](TTimer*) {
        ++calls;
        throw std::runtime_error("Chyba aktivních zařízení");
    }, 1000, true);
    clock.advance(3000);
    EXPECT_EQ(calls, 3);
    ASSERT_EQ(capture.errors.size(), 3u);
    EXPECT_EQ(capture.errors[0], "Chyba aktivních zařízení");
    EXPECT_TRUE(t.Enabled());
}

TEST(Timer, DueTimersFireInOrderWithNowAtTheirMoment) {
    const double start = EncodeDateTime(2026, 1, 1, 23, 59, 59, 500);
    TVirtualClock clock(start);
    std::vector<std::string> order;
    TTimer a([&](TTimer*) { order.push_back("a@" + std::to_string(clock.elapsedMs())); }, 300, true);
    TTimer b([&](TTimer*) { order.push_back("b@" + std::to_string(clock.elapsedMs())); }, 200, true);
    TTimer c([&](TTimer* self) {
        order.push_back("c@" + std::to_string(clock.elapsedMs()));
        self->SetEnabled(false);  // a handler may stop its own timer
    }, 600, true);
    clock.advance(600);
    // Equal due moments fire in the order the timers were (re)armed.
    EXPECT_EQ(order, (std::vector<std::string>{"b@200", "a@300", "b@400", "c@600", "a@600", "b@600"}));
    EXPECT_EQ(DecodeDateTime(Now()).day, 2);  // Now() follows the virtual clock across midnight
    EXPECT_EQ(DateTimeToMSecs(Now()) - DateTimeToMSecs(start), 600);
}

TEST(Timer, SleepBlocksTimersWhichFireOnceLate) {
    TVirtualClock clock(EncodeDate(2026, 1, 1));
    std::vector<int64_t> at;
    TTimer t([&](TTimer*) { at.push_back(clock.elapsedMs()); }, 250, true);
    SleepMs(1000);
    EXPECT_TRUE(at.empty());  // a blocked thread dispatches nothing
    EXPECT_EQ(clock.elapsedMs(), 1000);
    clock.advance(300);
    // The missed periods fire once, late; then the period goes on from its own grid.
    EXPECT_EQ(at, (std::vector<int64_t>{1000, 1250}));
}

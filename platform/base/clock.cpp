#include "platform/base/clock.h"

#include <chrono>
#include <ctime>
#include <stdexcept>
#include <thread>

#include "platform/base/timer.h"
#include "platform/base/virtual_timers.h"

namespace zuv {

namespace {
TVirtualClock* g_virtual = nullptr;
}

TDateTime Now() {
    if (g_virtual) return g_virtual->now();
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    const std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&secs, &local);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec, static_cast<int>(ms % 1000));
}

TVirtualClock::TVirtualClock(TDateTime start) : start_(start) {
    if (g_virtual) throw std::logic_error("a virtual clock is already installed");
    g_virtual = this;
}

TVirtualClock::~TVirtualClock() {
    VirtualTimerQueue().clear();
    g_virtual = nullptr;
}

TDateTime TVirtualClock::now() const {
    return MSecsToDateTime(DateTimeToMSecs(start_) + elapsedMs_);
}

void TVirtualClock::advance(int64_t ms) {
    const int64_t target = elapsedMs_ + (ms > 0 ? ms : 0);
    // A timer that fell due while the thread was blocked fires late, at the current moment.
    VirtualTimerQueue().runUntil(target, [this](int64_t at) {
        if (at > elapsedMs_) elapsedMs_ = at;
    });
    // A handler may have advanced the clock further (a nested wait): time never goes back.
    if (target > elapsedMs_) elapsedMs_ = target;
}

TVirtualClock* VirtualClock() { return g_virtual; }

void SleepMs(int64_t ms) {
    if (ms <= 0) return;
    if (g_virtual) {
        g_virtual->block(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace zuv

#include "platform/base/timer.h"

#include <cstdio>
#include <exception>

#include "platform/base/clock.h"
#include "platform/base/prompts.h"
#include "platform/base/virtual_timers.h"

namespace zuv {

namespace {

TTimerDriver* g_driver = nullptr;

ApplicationErrorHandler& ErrorHandler() {
    static ApplicationErrorHandler handler;
    return handler;
}

// A driver for processes with neither an event loop nor a virtual clock: timers never fire.
class TNullDriver : public TTimerDriver {
public:
    void arm(TTimer*, uint32_t) override {}
    void disarm(TTimer*) override {}
};

}  // namespace

TVirtualTimerQueue& VirtualTimerQueue() {
    static TVirtualTimerQueue queue;
    return queue;
}

void TVirtualTimerQueue::arm(TTimer* timer, uint32_t intervalMs) {
    const int64_t now = VirtualClock() ? VirtualClock()->elapsedMs() : 0;
    entries_[timer] = Entry{now + intervalMs, ++seq_, intervalMs};
}

void TVirtualTimerQueue::disarm(TTimer* timer) { entries_.erase(timer); }

void TVirtualTimerQueue::runUntil(int64_t target, const std::function<void(int64_t)>& setNow) {
    for (;;) {
        TTimer* next = nullptr;
        Entry best{0, 0, 0};
        for (const auto& [timer, e] : entries_) {
            if (e.due > target) continue;
            if (!next || e.due < best.due || (e.due == best.due && e.seq < best.seq)) {
                next = timer;
                best = e;
            }
        }
        if (!next) return;
        setNow(best.due);
        // The next period is counted from this one's due moment, as a periodic system timer;
        // periods missed while the thread was blocked are not made up.
        auto& e = entries_[next];
        const int64_t period = best.interval ? best.interval : 1;
        const int64_t now = VirtualClock() ? VirtualClock()->elapsedMs() : best.due;
        e.due = best.due + period;
        if (e.due <= now) e.due += ((now - e.due) / period + 1) * period;
        e.seq = ++seq_;
        next->fire();
    }
}

void SetTimerDriver(TTimerDriver* driver) { g_driver = driver; }

TTimerDriver* CurrentTimerDriver() {
    if (VirtualClock()) return &VirtualTimerQueue();
    if (g_driver) return g_driver;
    static TNullDriver null;
    return &null;
}

TTimer::TTimer(std::function<void(TTimer*)> onTimer, uint32_t intervalMs, bool enabled)
    : OnTimer(std::move(onTimer)), enabled_(enabled), interval_(intervalMs) {
    update();
}

TTimer::~TTimer() {
    if (driver_) driver_->disarm(this);
}

void TTimer::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    update();
}

void TTimer::SetInterval(uint32_t ms) {
    if (ms == interval_) return;
    interval_ = ms;
    update();
}

void TTimer::update() {
    if (driver_) {
        driver_->disarm(this);
        driver_ = nullptr;
    }
    if (enabled_ && interval_ > 0) {
        driver_ = CurrentTimerDriver();
        driver_->arm(this, interval_);
    }
}

void TTimer::fire() {
    // From the program's end on no timer of the program fires: the end's steps and reports
    // run with nothing of the program's work (a poll, an impulse, a check) started inside them.
    if (!OnTimer || ProgramEnding()) return;
    try {
        OnTimer(this);
    } catch (...) {
        HandleApplicationException();
    }
}

void SetApplicationErrorHandler(ApplicationErrorHandler handler) { ErrorHandler() = std::move(handler); }

void ReportApplicationError(const std::string& text) {
    if (ErrorHandler()) ErrorHandler()(text);
    else std::fprintf(stderr, "Zuv: %s.\n", text.c_str());
}

void HandleApplicationException() {
    try {
        throw;
    } catch (const std::exception& e) {
        ReportApplicationError(e.what());
    } catch (...) {
        ReportApplicationError("Neznámá chyba");
    }
}

}  // namespace zuv

#pragma once
// The form library's timer: created disabled, interval in ms, an interval of 0 never fires,
// enabling or changing the interval restarts the period, assigning the same value does
// nothing, and an exception in the handler goes to the application error handler while the
// timer keeps running. Timers run on the installed driver: the Qt event loop in the program,
// the virtual clock in tests.
//
// From the program's end (ProgramEnding) no timer fires any more, on both drivers.
//
// The timer rule, the same on both drivers: a handler that waits (a box, a sound, a mail
// command: each runs the event loop) sees other timers fire and its own timer fire again
// when its next period falls due, as the original platform's window timers did. So a poll
// runs inside a handler of the poll; the handler must find the world changed when its wait
// returns (the monitor's TCallToken).
#include <cstdint>
#include <functional>
#include <string>

namespace zuv {

class TTimer;

// Arms and disarms periodic timers. fire() of the timer is called at each period.
class TTimerDriver {
public:
    virtual ~TTimerDriver() = default;
    virtual void arm(TTimer* timer, uint32_t intervalMs) = 0;
    virtual void disarm(TTimer* timer) = 0;
};

// Installs the driver used by timers armed from now on (nullptr: the virtual clock's when one
// exists, otherwise a driver that never fires). The program installs the Qt driver at start.
void SetTimerDriver(TTimerDriver* driver);
TTimerDriver* CurrentTimerDriver();

class TTimer {
public:
    TTimer() = default;
    explicit TTimer(std::function<void(TTimer*)> onTimer, uint32_t intervalMs = 1000,
                    bool enabled = false);
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    uint32_t Interval() const { return interval_; }
    void SetInterval(uint32_t ms);

    std::function<void(TTimer*)> OnTimer;

    // A display refresh whose periods may each shift by up to 5 % so that it fires together
    // with other such timers, waking the program less often (the event loop's coarse timers).
    // Read when the timer is armed (enabled, or its interval changed).
    bool Coarse = false;

    // Called by the driver at each period: runs OnTimer, reporting an exception to the
    // application error handler.
    void fire();
    // True while armed on a driver (enabled, interval above 0).
    bool armed() const { return driver_ != nullptr; }

private:
    void update();

    bool enabled_ = false;
    uint32_t interval_ = 1000;
    TTimerDriver* driver_ = nullptr;
};

// Where exceptions escaping timer handlers and other event handlers go. The program installs
// the application error box; the default writes the text to standard error.
using ApplicationErrorHandler = std::function<void(const std::string&)>;
void SetApplicationErrorHandler(ApplicationErrorHandler handler);
// Reports the current exception (call inside a catch block) through the handler.
void HandleApplicationException();
// Runs f; an exception escaping it goes to the handler, as one escaping an event handler does.
template <typename F>
void ReportErrors(F&& f) {
    try {
        f();
    } catch (...) {
        HandleApplicationException();
    }
}
void ReportApplicationError(const std::string& text);

}  // namespace zuv

#pragma once
// The one platform clock. The program uses the system clock (local wall time); tests install
// a virtual clock whose advance() moves Now() and fires every due timer in order.
#include <cstdint>

#include "platform/base/datetime.h"

namespace zuv {

// Current local date and time.
TDateTime Now();

class TVirtualClock;

// Installs a virtual clock starting at `start` (local date-time) for the lifetime of the
// object; timers created or armed meanwhile run on it. Only one may exist at a time.
class TVirtualClock {
public:
    explicit TVirtualClock(TDateTime start);
    ~TVirtualClock();
    TVirtualClock(const TVirtualClock&) = delete;
    TVirtualClock& operator=(const TVirtualClock&) = delete;

    // Moves the clock forward by ms, firing every timer that falls due on the way, in order
    // of due time (equal times in the order they were armed), with Now() at the due moment.
    void advance(int64_t ms);
    TDateTime now() const;
    // Moves the clock forward as a blocked thread sees it: no timer fires meanwhile; those that
    // fell due fire once, late, at the next advance().
    void block(int64_t ms) { elapsedMs_ += ms > 0 ? ms : 0; }
    int64_t elapsedMs() const { return elapsedMs_; }

private:
    TDateTime start_;
    int64_t elapsedMs_ = 0;
};

// The installed virtual clock, or nullptr when the system clock runs.
TVirtualClock* VirtualClock();

// Blocks the calling thread for ms (the system's Sleep: no timer fires meanwhile); on the
// virtual clock it moves the clock forward at once, so waits cost nothing in tests.
void SleepMs(int64_t ms);

}  // namespace zuv

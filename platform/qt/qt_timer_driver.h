#pragma once
// Runs platform timers on the Qt event loop.
#include <cstdint>
#include <unordered_map>

#include "platform/base/timer.h"

class QTimer;

namespace zuv {

// Each period is a single-shot QTimer started afresh before the handler runs: Qt never fires a
// timer again while its own timeout is being delivered, and a new start is a new Qt timer, so a
// platform timer also fires inside its own handler's wait, as the timer rule says (timer.h).
class TQtTimerDriver : public TTimerDriver {
public:
    ~TQtTimerDriver() override;
    void arm(TTimer* timer, uint32_t intervalMs) override;
    void disarm(TTimer* timer) override;

private:
    struct TArmed {
        QTimer* qt = nullptr;
        uint32_t interval = 0;
        int64_t due = 0;  // the period's end on the monotonic clock, in ms
    };
    void fired(TTimer* timer);

    std::unordered_map<TTimer*, TArmed> timers_;
};

// Installs one Qt driver for the whole program (call after the application object exists).
void InstallQtTimerDriver();

}  // namespace zuv

#pragma once
// Runs platform timers on the Qt event loop.
#include <unordered_map>

#include "platform/base/timer.h"

class QTimer;

namespace zuv {

class TQtTimerDriver : public TTimerDriver {
public:
    ~TQtTimerDriver() override;
    void arm(TTimer* timer, uint32_t intervalMs) override;
    void disarm(TTimer* timer) override;

private:
    std::unordered_map<TTimer*, QTimer*> timers_;
};

// Installs one Qt driver for the whole program (call after the application object exists).
void InstallQtTimerDriver();

}  // namespace zuv

#pragma once
// The timer queue of the virtual clock (internal to the platform base).
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "platform/base/timer.h"

namespace zuv {

class TVirtualTimerQueue : public TTimerDriver {
public:
    void arm(TTimer* timer, uint32_t intervalMs) override;
    void disarm(TTimer* timer) override;
    // Fires due timers up to `target` in order; setNow moves the clock to each due moment.
    void runUntil(int64_t target, const std::function<void(int64_t)>& setNow);
    void clear() { entries_.clear(); }

private:
    struct Entry {
        int64_t due;
        uint64_t seq;
        uint32_t interval;
    };
    std::map<TTimer*, Entry> entries_;
    uint64_t seq_ = 0;
};

TVirtualTimerQueue& VirtualTimerQueue();

}  // namespace zuv

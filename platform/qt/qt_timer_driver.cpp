#include "platform/qt/qt_timer_driver.h"

#include <QElapsedTimer>
#include <QTimer>

namespace zuv {

namespace {

int64_t MonotonicMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

}  // namespace

TQtTimerDriver::~TQtTimerDriver() {
    for (auto& [t, a] : timers_) delete a.qt;
}

void TQtTimerDriver::arm(TTimer* timer, uint32_t intervalMs) {
    TArmed& a = timers_[timer];
    if (!a.qt) {
        a.qt = new QTimer();
        a.qt->setSingleShot(true);
        QObject::connect(a.qt, &QTimer::timeout, [this, timer] { fired(timer); });
    }
    a.interval = intervalMs;
    a.due = MonotonicMs() + intervalMs;
    a.qt->setTimerType(timer->Coarse ? Qt::CoarseTimer : Qt::PreciseTimer);
    a.qt->start(static_cast<int>(intervalMs));
}

void TQtTimerDriver::fired(TTimer* timer) {
    auto it = timers_.find(timer);
    if (it == timers_.end()) return;
    TArmed& a = it->second;
    // The next period is counted from this one's due moment; periods missed while the thread
    // was busy are not made up.
    const int64_t now = MonotonicMs();
    const int64_t period = a.interval ? a.interval : 1;
    a.due += period;
    if (a.due <= now) a.due += ((now - a.due) / period + 1) * period;
    // Started before the handler runs, so that it can fire inside the handler's wait.
    a.qt->start(static_cast<int>(a.due - now));
    timer->fire();
}

void TQtTimerDriver::disarm(TTimer* timer) {
    auto it = timers_.find(timer);
    if (it == timers_.end()) return;
    // The timer may be disarmed from inside its own timeout: delete the QTimer later.
    it->second.qt->stop();
    it->second.qt->deleteLater();
    timers_.erase(it);
}

void InstallQtTimerDriver() {
    static TQtTimerDriver driver;
    SetTimerDriver(&driver);
}

}  // namespace zuv

#include "platform/qt/qt_timer_driver.h"

#include <QTimer>

namespace zuv {

TQtTimerDriver::~TQtTimerDriver() {
    for (auto& [t, q] : timers_) delete q;
}

void TQtTimerDriver::arm(TTimer* timer, uint32_t intervalMs) {
    auto*& q = timers_[timer];
    if (!q) {
        q = new QTimer();
        QObject::connect(q, &QTimer::timeout, [timer] { timer->fire(); });
    }
    q->setTimerType(timer->Coarse ? Qt::CoarseTimer : Qt::PreciseTimer);
    q->start(static_cast<int>(intervalMs));
}

void TQtTimerDriver::disarm(TTimer* timer) {
    auto it = timers_.find(timer);
    if (it == timers_.end()) return;
    // The timer may be disarmed from inside its own timeout: delete the QTimer later.
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
}

void InstallQtTimerDriver() {
    static TQtTimerDriver driver;
    SetTimerDriver(&driver);
}

}  // namespace zuv

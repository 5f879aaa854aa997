#include "platform/qt/window_wait.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace zuv {

// Watches the window and its owners for their deferred free (a closed window with
// WA_DeleteOnClose, deleteLater) and keeps it back.
class TWindowWait::THold : public QObject {
public:
    explicit THold(std::function<void()> endWait) : endWait_(std::move(endWait)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::DeferredDelete) return false;
        held_.emplace_back(watched);
        if (!going_) {
            going_ = true;
            if (endWait_) endWait_();
        }
        return true;
    }

    bool going_ = false;
    std::vector<QPointer<QObject>> held_;

private:
    std::function<void()> endWait_;
};

TWindowWait::TWindowWait(QWidget* window, std::function<void()> endWait)
    : hold_(std::make_unique<THold>(std::move(endWait))) {
    for (QWidget* w = window; w; w = w->parentWidget()) w->installEventFilter(hold_.get());
}

TWindowWait::~TWindowWait() {
    const std::vector<QPointer<QObject>> held = std::move(hold_->held_);
    hold_.reset();
    // Asked for again, the frees run from the event loop, after the code that waited returned.
    for (const QPointer<QObject>& o : held)
        if (o) o->deleteLater();
}

bool TWindowWait::Going() const { return hold_->going_; }

}  // namespace zuv

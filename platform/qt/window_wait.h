#pragma once
// A window whose client waits for its server runs the event loop meanwhile, so the window, or
// a window that owns it, may be closed inside the wait. While a TWindowWait lives, neither the
// window nor any window that owns it is freed: a free asked for meanwhile calls `endWait`
// once (which ends the wait at once) and is carried out when the TWindowWait ends.
#include <functional>
#include <memory>

class QWidget;

namespace zuv {

class TWindowWait {
public:
    TWindowWait(QWidget* window, std::function<void()> endWait);
    ~TWindowWait();
    TWindowWait(const TWindowWait&) = delete;
    TWindowWait& operator=(const TWindowWait&) = delete;

    // A free was held: the window goes after the wait, and the code that waited reports nothing.
    bool Going() const;

private:
    class THold;
    std::unique_ptr<THold> hold_;
};

}  // namespace zuv

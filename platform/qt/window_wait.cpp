#include "platform/qt/window_wait.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "platform/base/prompts.h"

namespace zuv {

namespace {

// The waits running, innermost last, and the windows whose close waits for them.
std::vector<TWindowWait*>& Waits() {
    static std::vector<TWindowWait*> waits;
    return waits;
}
std::vector<QPointer<QWidget>>& PutOff() {
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

// Whether `window` is `owner` or a window `owner` owns (at any depth).
bool Within(const QWidget* window, const QWidget* owner) {
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (w == owner) return true;
    return false;
}

// Whether a close still put off is that of `window` or of a window that owns it.
bool CloseWaiting(const QWidget* window) {
    return std::any_of(PutOff().begin(), PutOff().end(),
                       [window](const QPointer<QWidget>& w) { return w && Within(window, w); });
}

}  // namespace

TWindowWait::TWindowWait(QWidget* window, std::function<void()> endWait, TOnClose onClose)
    : window_(window), endWait_(std::move(endWait)), onClose_(onClose) {
    Waits().push_back(this);
}

TWindowWait::~TWindowWait() {
    std::erase(Waits(), this);
    // The closes no wait holds any more are carried out; a close may start a wait of its own,
    // so the list is looked at anew after each.
    for (bool again = true; again;) {
        again = false;
        std::vector<QPointer<QWidget>>& putOff = PutOff();
        std::erase_if(putOff, [](const QPointer<QWidget>& w) { return w.isNull(); });
        for (auto it = putOff.begin(); it != putOff.end(); ++it) {
            QWidget* w = *it;
            const bool held = std::any_of(Waits().begin(), Waits().end(),
                                          [w](const TWindowWait* t) { return t->window_ && Within(t->window_, w); });
            if (held) continue;
            putOff.erase(it);
            w->close();
            again = true;
            break;
        }
    }
}

bool TWindowWait::Going() const { return window_.isNull() || ended_ || ProgramEnding(); }

bool TWindowWait::Closed() const { return window_ && CloseWaiting(window_); }

bool TWindowWait::PutOffClose(QWidget* window, QCloseEvent* event) {
    std::vector<TWindowWait*> inside;
    for (TWindowWait* t : Waits())
        if (t->window_ && Within(t->window_, window)) inside.push_back(t);
    if (inside.empty()) return false;
    event->ignore();
    if (std::find(PutOff().begin(), PutOff().end(), window) == PutOff().end()) PutOff().emplace_back(window);
    window->hide();
    for (TWindowWait* t : inside) {
        // A wait that returned inside another's end is not touched, nor one that goes on.
        if (t->ended_ || t->onClose_ == TOnClose::GoOn || std::find(Waits().begin(), Waits().end(), t) == Waits().end())
            continue;
        t->ended_ = true;
        if (t->endWait_) t->endWait_();
    }
    return true;
}

bool TWindowWait::KeepOpen(QWidget* window) {
    const auto it = std::find(PutOff().begin(), PutOff().end(), window);
    if (it == PutOff().end()) return false;
    PutOff().erase(it);
    // The waits that close ended go on as if it had not come, unless another close holds them.
    for (TWindowWait* t : Waits())
        if (t->ended_ && t->window_ && !CloseWaiting(t->window_)) t->ended_ = false;
    return true;
}

void EndProgram(int code, const std::function<void()>& endWaits) {
    SetProgramEnding(true);
    // The event loop leaves only once every wait on the stack has returned: the boxes are then
    // the end's own again.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { EndedWaitsReturned(); },
                     Qt::SingleShotConnection);
    if (endWaits) endWaits();
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() != Qt::Desktop) windows.emplace_back(w);
    for (const QPointer<QWidget>& w : windows)
        if (w && w->isVisible()) w->close();
    QCoreApplication::exit(code);
}

}  // namespace zuv

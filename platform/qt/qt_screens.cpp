#include "platform/qt/qt_screens.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/qt/x11_desktop.h"

namespace zuv {

namespace {

// Rectangles in 64-bit numbers: settings may hold any 32-bit value, and adding a size to one
// must not overflow.
struct Box {
    int64_t left, top, width, height;
    int64_t right() const { return left + width; }
    int64_t bottom() const { return top + height; }
};

Box BoxOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

int64_t Overlap(const Box& a, const Box& b) {
    const int64_t w = std::min(a.right(), b.right()) - std::max(a.left, b.left);
    const int64_t h = std::min(a.bottom(), b.bottom()) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance between the nearest points of two rectangles (0 when they overlap).
double Distance(const Box& a, const Box& b) {
    const double dx = static_cast<double>(std::max<int64_t>({0, b.left - a.right(), a.left - b.right()}));
    const double dy = static_cast<double>(std::max<int64_t>({0, b.top - a.bottom(), a.top - b.bottom()}));
    return dx * dx + dy * dy;
}

// The screen a rectangle overlaps most, else the nearest one.
const QRect& ScreenFor(const Box& r, const QList<QRect>& screens) {
    const QRect* best = &screens.front();
    int64_t bestOverlap = -1;
    double bestDistance = std::numeric_limits<double>::max();
    for (const QRect& s : screens) {
        const Box b = BoxOf(s);
        const int64_t overlap = Overlap(r, b);
        const double distance = Distance(r, b);
        if (overlap > bestOverlap || (overlap == 0 && bestOverlap == 0 && distance < bestDistance)) {
            best = &s;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    return *best;
}

// The edge that keeps [start, start + length) within [low, low + room) as far as it fits.
int64_t Within(int64_t start, int64_t length, int64_t low, int64_t room) {
    return std::max(low, std::min(start, low + room - length));
}

// The smallest window the desktop shows (a caption with its buttons), whatever size was asked:
// whether a window is partly on a screen is judged at no less than this size.
constexpr int64_t kMinimumTrackWidth = 112;
constexpr int64_t kMinimumTrackHeight = 27;

int ToInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The frame position MoveFrameTo asked for a window not yet framed.
const char* const kPendingFrame = "zuvPendingFramePosition";
const char* const kPendingHeld = "zuvPendingFrameHeld";
// The area CentreFrameOn centres a window not yet framed on.
const char* const kCentreOn = "zuvCentreFrameOn";
// Corrections asked in a row without the window reaching its place.
const char* const kCorrections = "zuvFrameCorrections";
constexpr int kMostCorrections = 3;

bool Frameless(const QWidget* window) { return window->windowFlags() & Qt::FramelessWindowHint; }

// Puts the client area's top-left at `client`, whatever Qt takes the frame to be now.
void MoveClientTo(QWidget* window, const QPoint& client) {
    window->move(client - (window->geometry().topLeft() - window->pos()));
}

// The frame's top-left that centres a frame of `size` on `area`.
QPoint Centred(const QSize& size, const QRect& area) {
    return QPoint(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}

// How long a frame position asked by MoveFrameTo is held after the window first reached it:
// Qt may still send a geometry it took before the window was framed.
constexpr int kFrameHoldMs = 1000;

// The window manager has framed or moved the window: the frame goes where it was asked to go,
// with the title bar on a screen.
void Framed(QWidget* window) {
    // A frameless window (the docked or sliding bar, the caption strip) has no title bar to
    // keep: its moves cost no questions to the X server.
    if (!window->isVisible() || Frameless(window)) return;
    const auto frame = X11FrameExtents(window);
    const auto client = X11ClientPosition(window);
    if (!frame || !client) return;
    const QPoint offset(frame->left(), frame->top());
    const QPoint now = *client - offset;
    // A window to be centred is centred by the frame it has now.
    if (const QVariant area = window->property(kCentreOn); area.isValid()) {
        window->setProperty(kCentreOn, QVariant());
        window->setProperty(kPendingFrame, Centred(window->size().grownBy(*frame), area.toRect()));
    }
    QPoint wanted = now;
    if (const QVariant pending = window->property(kPendingFrame); pending.isValid()) {
        wanted = pending.toPoint();
        if (wanted == now && !window->property(kPendingHeld).toBool()) {
            window->setProperty(kPendingHeld, true);
            QTimer::singleShot(kFrameHoldMs, window, [window] {
                window->setProperty(kPendingFrame, QVariant());
                window->setProperty(kPendingHeld, QVariant());
            });
        }
    }
    if (frame->top() > 0) {
        const QSize size = window->size().grownBy(*frame);
        wanted = KeepTitleBarOnScreen(QRect(wanted, size), AvailableScreenRects());
    }
    // A window manager that will not have the window there is not asked again and again.
    const int tries = window->property(kCorrections).toInt();
    if (wanted == now) {
        window->setProperty(kCorrections, QVariant());
    } else if (tries < kMostCorrections) {
        window->setProperty(kCorrections, tries + 1);
        MoveClientTo(window, wanted + offset);
    } else {
        window->setProperty(kPendingFrame, QVariant());
    }
}

// Qt hands the window manager a position of its own as the client area's (and its resize()
// does so again), so that the frame would land a title bar higher. Just before a window with
// a pending frame position is mapped, the position is handed over as the frame's (north-west
// gravity): the window manager frames it there at once. One placer watches one window that
// MoveFrameTo placed: the widget's Show comes before Qt sets its native window's geometry, so
// the placer then watches the native window too (it may be a new one), whose Show comes just
// before the window is mapped.
class TFramePlacer : public QObject {
public:
    static constexpr const char* kName = "zuvFramePlacer";

    explicit TFramePlacer(QWidget* window) : QObject(window), window_(window) {
        setObjectName(QLatin1String(kName));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        QWindow* handle = window_->windowHandle();
        if (!handle) return false;
        if (watched == window_) {
            handle->installEventFilter(this);
        } else if (watched == handle && !Frameless(window_)) {
            if (const QVariant pending = window_->property(kPendingFrame); pending.isValid())
                handle->setFramePosition(pending.toPoint());
        }
        return false;
    }

private:
    QWidget* window_;
};

void PlaceFrameAsMapped(QWidget* window) {
    if (!window->findChild<QObject*>(QLatin1String(TFramePlacer::kName), Qt::FindDirectChildrenOnly))
        new TFramePlacer(window);
}

}  // namespace

QList<QRect> ScreenRects() {
    QList<QRect> out;
    for (const QScreen* s : QGuiApplication::screens()) out << s->geometry();
    return out;
}

TWindowGeometry HoldWindowGeometry(const TWindowGeometry& g, const QMargins& frame, const QList<QRect>& screens) {
    if (screens.isEmpty()) return g;
    QRect all;
    for (const QRect& s : screens) all |= s;
    const int64_t frameWidth = frame.left() + frame.right();
    const int64_t frameHeight = frame.top() + frame.bottom();
    const int64_t width = std::clamp<int64_t>(g.size.width(), 1, all.width() + frameWidth);
    const int64_t height = std::clamp<int64_t>(g.size.height(), 1, all.height() + frameHeight);
    Box window{g.position.x(), g.position.y(), width + frameWidth, height + frameHeight};
    const Box shown{window.left, window.top, std::max(window.width, kMinimumTrackWidth),
                    std::max(window.height, kMinimumTrackHeight)};
    bool onScreen = false;
    for (const QRect& s : screens) onScreen = onScreen || Overlap(shown, BoxOf(s)) > 0;
    if (!onScreen) {
        const Box screen = BoxOf(ScreenFor(window, screens));
        window.left = Within(window.left, window.width, screen.left, screen.width);
        window.top = Within(window.top, window.height, screen.top, screen.height);
    }
    return {QPoint(ToInt(window.left), ToInt(window.top)), QSize(ToInt(width), ToInt(height))};
}

TWindowGeometry HoldWindowGeometry(const QWidget* window, const TWindowGeometry& geometry) {
    QMargins frame;
    if (window && window->isWindow() && window->testAttribute(Qt::WA_WState_Created)) {
        const QRect outer = window->frameGeometry(), inner = window->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    }
    return HoldWindowGeometry(geometry, frame, ScreenRects());
}

QRect KeepOnScreen(const QRect& rect, const QList<QRect>& screens) {
    if (screens.isEmpty()) return rect;
    const Box r = BoxOf(rect);
    const Box screen = BoxOf(ScreenFor(r, screens));
    return QRect(ToInt(Within(r.left, r.width, screen.left, screen.width)),
                 ToInt(Within(r.top, r.height, screen.top, screen.height)), rect.width(), rect.height());
}

QList<QRect> AvailableScreenRects() {
    // The window manager's word of now: Qt learns of a changed work area only later.
    const auto workArea = X11WorkArea();
    QList<QRect> out;
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect area = workArea ? s->geometry().intersected(*workArea) : QRect();
        out << (area.isEmpty() ? s->availableGeometry() : area);
    }
    return out;
}

QPoint KeepTitleBarOnScreen(const QRect& frame, const QList<QRect>& areas) {
    if (areas.isEmpty()) return frame.topLeft();
    const Box area = BoxOf(ScreenFor(BoxOf(frame), areas));
    const int64_t titleBar = std::min<int64_t>(frame.height(), kMinimumTrackHeight);
    return QPoint(frame.left(), ToInt(Within(frame.top(), titleBar, area.top, area.height)));
}

QRect FrameGeometry(const QWidget* window) {
    if (!window) return {};
    if (window->isVisible() && !Frameless(window)) {
        const auto frame = X11FrameExtents(window);
        const auto client = X11ClientPosition(window);
        if (frame && client) return QRect(*client, window->size()).marginsAdded(*frame);
    }
    return window->frameGeometry();
}

void MoveFrameTo(QWidget* window, const QPoint& at) {
    if (!window) return;
    window->setProperty(kPendingFrame, QVariant());
    window->setProperty(kPendingHeld, QVariant());
    window->setProperty(kCorrections, QVariant());
    window->setProperty(kCentreOn, QVariant());
    // A frameless window's frame is its client area.
    if (!window->isWindow() || Frameless(window)) {
        window->move(at);
        return;
    }
    if (window->isVisible() && window->testAttribute(Qt::WA_WState_Created)) {
        if (const auto frame = X11FrameExtents(window)) {
            MoveClientTo(window, at + QPoint(frame->left(), frame->top()));
            return;
        }
    }
    window->move(at);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    // Not framed yet: the position goes to the window manager as the frame's, now for a
    // window already mapped, else as the window is mapped (see TFramePlacer). Should the
    // window manager not honour that, the frame goes there once it has framed the window.
    window->setProperty(kPendingFrame, at);
    if (QWindow* handle = window->windowHandle(); handle && handle->handle() && window->isVisible())
        handle->setFramePosition(at);
    PlaceFrameAsMapped(window);
}

void CentreFrameOn(QWidget* window, const QRect& area) {
    if (!window) return;
    if (window->isVisible() && !Frameless(window)) {
        if (const auto frame = X11FrameExtents(window)) {
            MoveFrameTo(window, Centred(window->size().grownBy(*frame), area));
            return;
        }
    }
    QMargins frame;
    if (!Frameless(window)) {
        const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        if (const auto ownerFrame = owner && owner->isVisible() ? X11FrameExtents(owner) : std::nullopt)
            frame = *ownerFrame;
    }
    MoveFrameTo(window, Centred(window->size().grownBy(frame), area));
    // Pending (not yet framed): centred again by its own frame once framed.
    if (PendingFramePosition(window)) window->setProperty(kCentreOn, area);
}

std::optional<QPoint> PendingFramePosition(const QWidget* window) {
    if (!window || window->property(kPendingHeld).toBool()) return std::nullopt;
    if (const QVariant pending = window->property(kPendingFrame); pending.isValid()) return pending.toPoint();
    return std::nullopt;
}

void KeepTitleBarsOnScreens() {
    if (X11WatchFrames(Framed)) return;
    // Called before the display connection is made: again once the event loop runs.
    QTimer::singleShot(0, qApp, [] { X11WatchFrames(Framed); });
}

}  // namespace zuv

namespace {
void KeepTitleBarsAtStart() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) zuv::KeepTitleBarsOnScreens();
}
}  // namespace
Q_COREAPP_STARTUP_FUNCTION(KeepTitleBarsAtStart)

#include "platform/qt/qt_screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <limits>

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

}  // namespace zuv

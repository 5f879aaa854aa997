#include "monitor/bar/appbar.h"

#include <QApplication>
#include <QCursor>
#include <QPropertyAnimation>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include "platform/qt/qt_screens.h"
#include "platform/qt/x11_desktop.h"

namespace zuv {

namespace {

// What stays on screen of an auto-hidden bar, so the pointer can find it.
constexpr int kHiddenLine = 2;
// How long the pointer may be away before an auto-hiding bar slides off again.
constexpr int kHideDelayMs = 500;

// The window flags WantedFlags chooses.
constexpr Qt::WindowFlags kChosenFlags = Qt::WindowType_Mask | Qt::FramelessWindowHint |
                                         Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint;

bool Allowed(int flags, TAppBarEdge edge) {
    switch (edge) {
        case abeLeft: return flags & abfAllowLeft;
        case abeTop: return flags & abfAllowTop;
        case abeRight: return flags & abfAllowRight;
        case abeBottom: return flags & abfAllowBottom;
        case abeFloat: return flags & abfAllowFloat;
        default: return false;
    }
}

// The program's other framed windows that lie under a strip the bar has just taken are moved
// clear of it: their frame's top to the strip's lower edge (or their frame's bottom to its
// upper edge at the bottom of the screen, as far as the screen allows).
void MoveWindowsClearOf(const QWidget* bar, const QRect& strip, bool atTop, int screenTop) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == bar || !w->isVisible() || (w->windowFlags() & Qt::FramelessWindowHint)) continue;
        if (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) continue;
        const QRect frame = FrameGeometry(w);
        if (!frame.intersects(strip)) continue;
        const int top = atTop ? strip.bottom() + 1 : std::max(screenTop, strip.top() - frame.height());
        MoveFrameTo(w, QPoint(frame.left(), top));
    }
}

}  // namespace

TAppBar::TAppBar(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint),
      slide_(std::make_unique<QPropertyAnimation>(this, "geometry")),
      hideCheck_(std::make_unique<QTimer>()) {
    hideCheck_->setSingleShot(true);
    hideCheck_->setInterval(kHideDelayMs);
    connect(hideCheck_.get(), &QTimer::timeout, this, [this] {
        if (!geometry().contains(QCursor::pos()) && !QApplication::activePopupWidget()) SlideOut();
    });
}

TAppBar::~TAppBar() {
    slide_->stop();
    SetStrut(QRect());
}

void TAppBar::SetEdge(TAppBarEdge edge) {
    if (edge == edge_ || !Allowed(Flags, edge)) return;
    edge_ = edge;
    UpdateBar();
}

void TAppBar::SetFloatBorder(TFormBorderStyle style) {
    floatBorder_ = style;
    if (Floating()) UpdateBar();
}

Qt::WindowFlags TAppBar::WantedFlags() const {
    Qt::WindowFlags flags = TaskEntry == abtShow || (TaskEntry == abtFloatDependent && Floating()) ? Qt::Window : Qt::Tool;
    if (!Floating() || floatBorder_ == bsNone) flags |= Qt::FramelessWindowHint;
    else if (floatBorder_ == bsToolWindow || floatBorder_ == bsSingle) flags |= Qt::MSWindowsFixedSizeDialogHint;
    if (AlwaysOnTop) flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

QRect TAppBar::ScreenArea() const {
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return QRect(0, 0, 800, 600);
    QRect area = s->availableGeometry();
    // The strip the bar itself reserves is still its own, whether or not the desktop has
    // taken it off the available area yet.
    if (!strip_.isEmpty() && stripAtTop_) area.setTop(std::min(area.top(), strip_.top()));
    if (!strip_.isEmpty() && !stripAtTop_) area.setBottom(std::max(area.bottom(), strip_.bottom()));
    return area.intersected(s->geometry());
}

QRect TAppBar::DockedRect() const {
    const QRect a = ScreenArea();
    switch (edge_) {
        case abeTop: return QRect(a.left(), a.top(), a.width(), HorzDockSize);
        case abeBottom: return QRect(a.left(), a.bottom() + 1 - HorzDockSize, a.width(), HorzDockSize);
        case abeLeft: return QRect(a.left(), a.top(), VertDockSize, a.height());
        case abeRight: return QRect(a.right() + 1 - VertDockSize, a.top(), VertDockSize, a.height());
        default: return QRect(FloatLeft, FloatTop, FloatRight - FloatLeft, FloatBottom - FloatTop);
    }
}

QRect TAppBar::HiddenRect() const {
    QRect r = DockedRect();
    switch (edge_) {
        case abeTop: r.moveTop(r.top() - r.height() + kHiddenLine); break;
        case abeBottom: r.moveTop(r.bottom() + 1 - kHiddenLine); break;
        case abeLeft: r.moveLeft(r.left() - r.width() + kHiddenLine); break;
        case abeRight: r.moveLeft(r.right() + 1 - kHiddenLine); break;
        default: break;
    }
    return r;
}

void TAppBar::MoveTo(const QRect& rect, bool slide) {
    slide_->stop();
    // Docked the bar is frameless: its client area is placed (move() would subtract the frame
    // it had while floating, as long as Qt still counts one).
    if (slide && SlideEffect && SlideTime > 0 && isVisible()) {
        slide_->setDuration(SlideTime);
        slide_->setStartValue(QRect(geometry().topLeft(), rect.size()));
        slide_->setEndValue(rect);
        slide_->start();
    } else {
        setGeometry(rect);
    }
}

void TAppBar::SetStrut(const QRect& strip) {
    // Only the top and bottom edges are reserved.
    const QRect taken = edge_ == abeTop || edge_ == abeBottom ? strip : QRect();
    if (taken == strip_ && (taken.isEmpty() || stripAtTop_ == (edge_ == abeTop))) return;
    strip_ = taken;
    stripAtTop_ = edge_ == abeTop;
    if (!testAttribute(Qt::WA_WState_Created)) return;
    X11SetStrut(this, taken, stripAtTop_ ? TStripEdge::Top : TStripEdge::Bottom);
    if (!taken.isEmpty()) MoveWindowsClearOf(this, taken, stripAtTop_, ScreenArea().top());
}

void TAppBar::SetOnAllDesktops(bool all) {
    onAllDesktops_ = all;
    X11SetOnAllDesktops(this, all);
}

void TAppBar::TakeFloatPosition() {
    // Only a bar that has been shown floating is where its window manager keeps it; during a
    // placement of ours the window is not there yet.
    if (!Floating() || !floatingShown_ || !isVisible() || PendingFramePosition(this)) return;
    const QPoint at = FrameGeometry(this).topLeft();
    FloatRight += at.x() - FloatLeft;
    FloatBottom += at.y() - FloatTop;
    FloatLeft = at.x();
    FloatTop = at.y();
}

void TAppBar::UpdateBar() {
    // Asked again while applying (the window shown anew activates it): once more afterwards.
    if (updating_) {
        updateAgain_ = true;
        return;
    }
    updating_ = true;
    // A floating or auto-hiding bar holds no strip; given back before the window is shown
    // again with its new border, so that the window manager places it on the whole screen.
    if (Floating() || autoHide_) SetStrut(QRect());
    // A floating bar stays where it is, whatever else changes.
    TakeFloatPosition();
    const Qt::WindowFlags flags = WantedFlags();
    const bool shown = isVisible();
    // A docked bar is a panel to the window manager: no frame, on every desktop.
    if (testAttribute(Qt::WA_X11NetWmWindowTypeDock) != !Floating())
        setAttribute(Qt::WA_X11NetWmWindowTypeDock, !Floating());
    // Only the flags the bar chooses are compared: Qt adds title-bar hints of its own to a
    // framed window, and setting the flags again would hide and show the window anew.
    if ((windowFlags() & kChosenFlags) != flags) {
        // New flags give the bar a new native window: the old one is withdrawn first and its
        // window manager let go of it, or the new one may be left unmanaged, never shown.
        if (shown) {
            hide();
            X11AwaitWithdrawn(this, 1000);
        }
        setWindowFlags(flags);
    }
    // Changing the flags has hidden the window: it is shown again once placed.
    const bool reshow = shown && !isVisible();
    // Without a border the flags stay the same between docked and floating and the window is
    // not shown anew: the desktop hint is given to the window on screen.
    if (shown && !reshow && onAllDesktops_ != !Floating()) SetOnAllDesktops(!Floating());
    if (Floating()) {
        autoHidden_ = false;
        slide_->stop();
        // The float rectangle: the frame's top-left, and the client area's size.
        const QSize size(std::max(1, FloatRight - FloatLeft), std::max(1, FloatBottom - FloatTop));
        const bool resized = this->size() != size;
        if (resized) resize(size);
        // Placed anew when it is shown anew, when it is not where the rectangle says, and
        // after a resize while its window manager has not framed it yet (the resize hands
        // over a position of Qt's).
        const QPoint at(FloatLeft, FloatTop);
        const bool placing = PendingFramePosition(this).has_value();
        if (!floatingShown_ || reshow || (placing ? resized : FrameGeometry(this).topLeft() != at))
            MoveFrameTo(this, at);
        if (reshow) show();
        floatingShown_ = isVisible();
    } else {
        floatingShown_ = false;
        if (reshow) show();
        if (autoHide_) {
            // Out of sight unless it is on screen already with the pointer over it.
            const bool pointerOver = isVisible() && !autoHidden_ && geometry().contains(QCursor::pos());
            autoHidden_ = !pointerOver;
            MoveTo(autoHidden_ ? HiddenRect() : DockedRect(), true);
        } else {
            autoHidden_ = false;
            const QRect r = DockedRect();
            MoveTo(r, true);
            if (isVisible()) SetStrut(r);
        }
    }
    updating_ = false;
    WindowPosChanged();
    if (updateAgain_) {
        updateAgain_ = false;
        UpdateBar();
    }
}

void TAppBar::SlideIn() {
    if (Floating() || !autoHide_ || !autoHidden_) return;
    autoHidden_ = false;
    MoveTo(DockedRect(), true);
}

void TAppBar::SlideOut() {
    if (Floating() || !autoHide_ || autoHidden_) return;
    autoHidden_ = true;
    MoveTo(HiddenRect(), true);
}

void TAppBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Before the window manager maps it: docked it is on every desktop, floating on the
    // current one.
    if (!event->spontaneous()) SetOnAllDesktops(!Floating());
    // The panel type from the first showing on: given to the native window about to be mapped.
    if (!event->spontaneous() && !Floating()) GivePanelType();
    if (!updating_) UpdateBar();
}

void TAppBar::setVisible(bool visible) {
    // Shown again, a floating bar comes back where it was: where it is is asked while it is
    // still on screen.
    if (!visible && !updating_) TakeFloatPosition();
    // The native window as it is now (none before it is first made).
    const auto native = [this] {
        const QWindow* window = windowHandle();
        return window && window->handle() ? window->winId() : WId{0};
    };
    const WId before = native();
    QWidget::setVisible(visible);
    // A changed stay-on-top flag has Qt make the native window anew as it maps it, without the
    // panel type: given to the new one.
    if (visible && !Floating() && before != 0 && native() != before) GivePanelType();
}

void TAppBar::GivePanelType() {
    // Qt writes the type only when the attribute changes, and only to the native window that
    // exists then; a window made or given new flags since has lost it.
    setAttribute(Qt::WA_X11NetWmWindowTypeDock, false);
    setAttribute(Qt::WA_X11NetWmWindowTypeDock, true);
}

void TAppBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (updating_) return;
    floatingShown_ = false;
    hideCheck_->stop();
    // Shown again, an auto-hiding bar starts out of sight.
    autoHidden_ = autoHide_ && !Floating();
    // A hidden bar holds no screen space.
    SetStrut(QRect());
}

void TAppBar::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (updating_ || slide_->state() == QAbstractAnimation::Running) return;
    WindowPosChanged();
}

void TAppBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (updating_) return;
    WindowPosChanged();
}

void TAppBar::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hideCheck_->stop();
    SlideIn();
}

void TAppBar::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (autoHide_ && !Floating()) hideCheck_->start();
}

}  // namespace zuv

#pragma once
// Window geometry held to what the windowing system allows. The system the program was
// designed for keeps every top-level window no larger than the screens plus its frame and
// lets no restored window vanish off the screens; on Linux the program holds the geometry
// itself, so that a damaged or foreign settings file cannot make a window of gigabytes or one
// out of reach.
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

namespace zuv {

// The screens' rectangles in desktop pixels.
QList<QRect> ScreenRects();

// A top-level window's geometry as move() and resize() take it: the frame's top-left and the
// client size.
struct TWindowGeometry {
    QPoint position;
    QSize size;
};

// `frame` is what the window's decoration adds around its client area (none before it is
// first shown). The client size is held to at least 1 × 1 and at most the screens' combined
// area plus the frame; a window on no screen at all (judged at no less than the smallest
// window the desktop shows) is moved onto the nearest screen, wholly when it fits. Without
// screens the geometry stays as it is.
TWindowGeometry HoldWindowGeometry(const TWindowGeometry& geometry, const QMargins& frame,
                                   const QList<QRect>& screens);

// The same for a window of this program, against the screens there are now.
TWindowGeometry HoldWindowGeometry(const QWidget* window, const TWindowGeometry& geometry);

// A rectangle moved wholly onto the screen it overlaps most (or the nearest one), as far as
// it fits: its left and top edges stay on the screen.
QRect KeepOnScreen(const QRect& rect, const QList<QRect>& screens);

// The screens' available areas (less the panels and docked bars that reserve screen edges).
QList<QRect> AvailableScreenRects();

// Where a window frame `frame` (with a title bar) goes so that its title bar is on the
// available area `areas` of the screen it overlaps most (or the nearest one): its top no
// higher than that area's top and no lower than a title bar above the area's bottom. Only
// the top edge moves.
QPoint KeepTitleBarOnScreen(const QRect& frame, const QList<QRect>& areas);

// Where a top-level window's frame lies now: as the window manager framed it where that is
// known, else as Qt knows it.
QRect FrameGeometry(const QWidget* window);

// Places a top-level window by its frame: the frame's top-left goes to `frameTopLeft`, also
// for a window whose frame the window manager has not put on yet (Qt's move() would put the
// client area there and the title bar above it).
void MoveFrameTo(QWidget* window, const QPoint& frameTopLeft);

// Places a top-level window so that its frame is centred on `area` (screen pixels). Before
// the window manager has framed it the frame is taken to be as wide as its owner's; once
// framed, the window is centred by its own frame.
void CentreFrameOn(QWidget* window, const QRect& area);

// Where MoveFrameTo asked a window's frame to go, while the window manager has not put it
// there yet; nothing once it is there, or when no placement is under way.
std::optional<QPoint> PendingFramePosition(const QWidget* window);

// Once the window manager has framed a window of this program, the window takes the frame
// position asked by MoveFrameTo, and its title bar is kept on a screen's available area.
// Frameless windows are left where they are. Installed by itself when the application starts;
// calling it again does nothing.
void KeepTitleBarsOnScreens();

}  // namespace zuv

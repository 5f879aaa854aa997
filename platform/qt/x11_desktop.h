#pragma once
// What the X11 desktop lets a program do with windows: learn which window of any application is
// active, with its title and frame; learn the frame the window manager put around a window of
// this program; reserve a screen edge for a docked bar. Every call does nothing (or reports
// nothing) when the program does not run on X11.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace zuv {

struct TForegroundWindow {
    std::string Caption;  // its title; empty when it has none
    QRect Frame;          // the whole window with its frame, screen pixels
    int CaptionHeight = 0;  // height of its title bar, 0 when unknown
};

// The window manager's active window, or nothing (no X11, no window manager, no active window).
std::optional<TForegroundWindow> X11ForegroundWindow();

// Reserves the strip (screen pixels) at the top edge of the desktop, or at its bottom edge, for
// the window, through the window manager's strut hints; an empty strip gives the space back.
// False when not on X11.
enum class TStripEdge { Top, Bottom };
bool X11SetStrut(QWidget* window, const QRect& strip, TStripEdge edge);

// Puts the window on every virtual desktop, as a panel is, or (all false) on the current one
// only, through the window manager's desktop hint. False when not on X11.
bool X11SetOnAllDesktops(QWidget* window, bool all);

// Waits, at most `maxMs` milliseconds, until the window manager has let go of a top-level window
// just hidden (back on the root window, its WM_STATE gone): a window mapped again before that
// may be taken for the withdrawn one and left unmanaged. At once when not on X11.
void X11AwaitWithdrawn(QWidget* window, int maxMs);

// The frame the window manager put around a top-level window of this program (the top margin
// is its title bar), read from the window itself; nothing until it has been framed.
std::optional<QMargins> X11FrameExtents(const QWidget* window);

// Where the window's client area is on the screen now, asked of the X server (Qt learns of a
// move by the window manager only later).
std::optional<QPoint> X11ClientPosition(const QWidget* window);

// The work area of the current desktop as the window manager has it now (the screens less
// what panels and docked bars reserve); nothing when it does not say.
std::optional<QRect> X11WorkArea();

// Calls `framed` whenever the window manager frames a top-level window of this program, changes
// its frame or moves it, after Qt has seen the change. Only one watcher; false when not on X11.
bool X11WatchFrames(std::function<void(QWidget*)> framed);

}  // namespace zuv

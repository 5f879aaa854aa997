#pragma once
// What the X11 desktop lets a program do with windows of other applications: learn which one
// is active, with its title and frame, and reserve a screen edge for a docked bar. Every call
// does nothing (or reports nothing) when the program does not run on X11.
#include <QRect>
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

// Reserves `top` pixels at the top edge (or `bottom` at the bottom) over the span [x0, x1] for
// the window; all zero gives the space back. False when not on X11.
bool X11SetStrut(QWidget* window, int top, int bottom, int x0, int x1);

}  // namespace zuv

#pragma once
// The notification-area icon apart from any window system: the mouse messages the shell
// reports about the icon turned into pop-up menus and component events, the tip as the shell
// holds it, and the callback message registered once per process.
#include <cstddef>
#include <string>

namespace zuv {

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Set of mouse buttons.
using TShiftState = unsigned;
constexpr TShiftState ssLeft = 1u;
constexpr TShiftState ssRight = 2u;
constexpr TShiftState ssMiddle = 4u;

enum class TTrayMouseMessage {
    MouseMove,
    LButtonDown,
    LButtonUp,
    LButtonDblClk,
    RButtonDown,
    RButtonUp,
    RButtonDblClk,
    MButtonDown,
    MButtonUp,
    MButtonDblClk,
    Other,
};

// What a mouse message asks for, called in order by TTrayMouseState::Handle.
class TTrayMouseSink {
public:
    virtual ~TTrayMouseSink() = default;
    // Shows the pop-up menu of the left or right button at (x, y) when one is set; returns once
    // it has closed.
    virtual void Popup(TMouseButton button, int x, int y) = 0;
    virtual void MouseMove(TShiftState shift, int x, int y) = 0;
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y) = 0;
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y) = 0;
    virtual void Click() = 0;
    virtual void DblClick() = 0;
};

// The down flag and the last button that went down.
//   move:         MouseMove with the current shift
//   down:         down flag set, shift = that button; the left or right pop-up, then MouseDown
//   up:           MouseUp, then Click when the down flag is set; then the flag and shift clear
//   double click: flag and shift clear, then DblClick (so the up that follows is no click)
class TTrayMouseState {
public:
    void Handle(TTrayMouseMessage message, int x, int y, TTrayMouseSink& sink);
    bool Down() const { return down_; }
    TShiftState Shift() const { return shift_; }

private:
    void ButtonDown(TMouseButton button, TShiftState flag, int x, int y, TTrayMouseSink& sink);
    void ButtonUp(TMouseButton button, TShiftState flag, int x, int y, TTrayMouseSink& sink);

    bool down_ = false;
    TShiftState shift_ = 0;
};

// Room of the shell's tip: 63 bytes (and the terminating zero).
constexpr std::size_t TrayTipMaxBytes = 63;
// The tip the shell is given: the hint cut to 63 bytes, never inside a UTF-8 character.
std::string TrayTip(const std::string& hint);

// The callback message "Notify Icon", registered at the first call (journalled as
// REGISTERMESSAGE<TAB>Notify Icon<TAB>number) and the same number for the rest of the run,
// shared by every icon. The program calls it at start.
unsigned RegisterNotifyIconMessage();

}  // namespace zuv

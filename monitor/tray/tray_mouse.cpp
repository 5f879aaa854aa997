/*
 * Turns the shell's mouse messages into calls on a TTrayMouseSink, keeping a down flag and the
 * current button between messages. It also cuts the tray tip and hands out the callback message
 * number, which is journalled only once per process.
 */
#include "monitor/tray/tray_mouse.h"

#include "platform/base/format.h"
#include "platform/base/prompts.h"

namespace zuv {

void TTrayMouseState::ButtonDown(TMouseButton button, TShiftState flag, int x, int y, TTrayMouseSink& sink) {
    down_ = true;
    shift_ = flag;
    // The middle button has no pop-up. Popup returns only after the menu has closed, so the sink's
    // MouseDown comes after the menu is gone.
    if (button != TMouseButton::mbMiddle) sink.Popup(button, x, y);
    sink.MouseDown(button, flag, x, y);
}

void TTrayMouseState::ButtonUp(TMouseButton button, TShiftState flag, int x, int y, TTrayMouseSink& sink) {
    sink.MouseUp(button, flag, x, y);
    // After a double click down_ is already false, so the up that follows gives MouseUp but no
    // Click.
    if (down_) sink.Click();
    down_ = false;
    shift_ = 0;
}

void TTrayMouseState::Handle(TTrayMouseMessage message, int x, int y, TTrayMouseSink& sink) {
    using M = TTrayMouseMessage;
    switch (message) {
        // shift_ still holds the flag of the last down that has not yet been released, so a move
        // is reported with that button.
        case M::MouseMove: sink.MouseMove(shift_, x, y); break;
        case M::LButtonDown: ButtonDown(TMouseButton::mbLeft, ssLeft, x, y, sink); break;
        case M::RButtonDown: ButtonDown(TMouseButton::mbRight, ssRight, x, y, sink); break;
        case M::MButtonDown: ButtonDown(TMouseButton::mbMiddle, ssMiddle, x, y, sink); break;
        case M::LButtonUp: ButtonUp(TMouseButton::mbLeft, ssLeft, x, y, sink); break;
        case M::RButtonUp: ButtonUp(TMouseButton::mbRight, ssRight, x, y, sink); break;
        case M::MButtonUp: ButtonUp(TMouseButton::mbMiddle, ssMiddle, x, y, sink); break;
        case M::LButtonDblClk:
        case M::RButtonDblClk:
        case M::MButtonDblClk:
            down_ = false;
            shift_ = 0;
            sink.DblClick();
            break;
        case M::Other: break;
    }
}

std::string TrayTip(const std::string& hint) { return Utf8Cut(hint, TrayTipMaxBytes); }

unsigned RegisterNotifyIconMessage() {
    // Registered window messages are numbered from $C000.
    static const unsigned number = [] {
        constexpr unsigned first = 0xC000;
        PlatformEvent("REGISTERMESSAGE", {"Notify Icon", std::to_string(first)});
        return first;
    }();
    return number;
}

}  // namespace zuv

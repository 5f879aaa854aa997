// The icon's mouse handling and tip, without a window system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/tray/tray_mouse.h"

namespace zuv {
namespace {

// Renders the flags as letters in braces, e.g. ssLeft with ssRight gives "{LR}" and no flag gives
// "{}".
std::string ShiftText(TShiftState s) {
    std::string t = "{";
    if (s & ssLeft) t += "L";
    if (s & ssRight) t += "R";
    if (s & ssMiddle) t += "M";
    return t + "}";
}

// The "?" after the switch covers a value that matches none of the three enumerators.
const char* ButtonText(TMouseButton b) {
    switch (b) {
        case TMouseButton::mbLeft: return "left";
        case TMouseButton::mbRight: return "right";
        case TMouseButton::mbMiddle: return "middle";
    }
    return "?";
}

// Records every call, with the state seen from inside it.
class RecordingSink : public TTrayMouseSink {
public:
    explicit RecordingSink(const TTrayMouseState& state) : state_(state) {}
    void Popup(TMouseButton b, int x, int y) override { add(std::string("popup ") + ButtonText(b)); }
    void MouseMove(TShiftState s, int x, int y) override { add("move " + ShiftText(s)); }
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
        add(std::string("down ") + ButtonText(b) + " " + ShiftText(s) + " at " + std::to_string(x) + "," +
            std::to_string(y));
    }
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override {
        add(std::string("up ") + ButtonText(b) + " " + ShiftText(s));
    }
    void Click() override { add("click"); }
    void DblClick() override { add("dblclick"); }

    std::vector<std::string> calls;

private:
    void add(std::string call) {
        // The down flag as the handler sees it.
        calls.push_back(call + (state_.Down() ? " [down]" : ""));
    }
    const TTrayMouseState& state_;
};

using M = TTrayMouseMessage;

// Messages are fed in order to a fresh state. `calls` is what the sink must record, and the last
// two fields are Down() and Shift() afterwards.
struct SequenceCase {
    const char* name;
    std::vector<M> messages;
    std::vector<std::string> calls;
    bool downAfter;
    TShiftState shiftAfter;
};

TEST(TrayMouse, MessageSequences) {
    // For LButtonDown then LButtonUp: down is set, then Popup left, MouseDown {L}, MouseUp {L} and
    // Click, after which down is cleared. Middle has no Popup. After a double click the next up
    // carries no [down] and no click. A second button down replaces the shift (L then R leaves
    // ssRight), and a double click while down clears both.
    const SequenceCase cases[] = {
        {"left click",
         {M::LButtonDown, M::LButtonUp},
         {"popup left [down]", "down left {L} at 7,9 [down]", "up left {L} [down]", "click [down]"},
         false,
         0},
        {"right click shows the menu before the down event",
         {M::RButtonDown, M::RButtonUp},
         {"popup right [down]", "down right {R} at 7,9 [down]", "up right {R} [down]", "click [down]"},
         false,
         0},
        {"middle click has no menu",
         {M::MButtonDown, M::MButtonUp},
         {"down middle {M} at 7,9 [down]", "up middle {M} [down]", "click [down]"},
         false,
         0},
        {"double click: the up after it is no click",
         {M::LButtonDown, M::LButtonUp, M::LButtonDblClk, M::LButtonUp},
         {"popup left [down]", "down left {L} at 7,9 [down]", "up left {L} [down]", "click [down]", "dblclick",
          "up left {L}"},
         false,
         0},
        {"right and middle double clicks", {M::RButtonDblClk, M::MButtonDblClk}, {"dblclick", "dblclick"}, false, 0},
        {"up without down", {M::RButtonUp}, {"up right {R}"}, false, 0},
        {"move carries the button that is down",
         {M::MouseMove, M::MButtonDown, M::MouseMove},
         {"move {}", "down middle {M} at 7,9 [down]", "move {M} [down]"},
         true,
         ssMiddle},
        {"the last button down counts",
         {M::LButtonDown, M::RButtonDown},
         {"popup left [down]", "down left {L} at 7,9 [down]", "popup right [down]", "down right {R} at 7,9 [down]"},
         true,
         ssRight},
        {"other messages change nothing", {M::LButtonDown, M::Other}, {"popup left [down]", "down left {L} at 7,9 [down]"},
         true, ssLeft},
        {"double click while down clears", {M::RButtonDown, M::MButtonDblClk, M::MouseMove},
         {"popup right [down]", "down right {R} at 7,9 [down]", "dblclick", "move {}"}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTrayMouseState state;
        RecordingSink sink(state);
        // Every message comes at (7, 9), which is why each down call reads "at 7,9".
        for (M m : c.messages) state.Handle(m, 7, 9, sink);
        EXPECT_EQ(sink.calls, c.calls);
        EXPECT_EQ(state.Down(), c.downAfter);
        EXPECT_EQ(state.Shift(), c.shiftAfter);
    }
}

TEST(TrayTip, CutTo63BytesAtACharacterBoundary) {
    const std::string s80(80, 'x');
    // The limit is 63 bytes: 80 characters become 63, while exactly 63 and the empty string come
    // back unchanged.
    EXPECT_EQ(TrayTip(s80), std::string(63, 'x'));
    EXPECT_EQ(TrayTip(std::string(63, 'y')), std::string(63, 'y'));
    EXPECT_EQ(TrayTip(""), "");
    // "č" takes two bytes: it fits when it ends at byte 63 and is left out when it would not.
    EXPECT_EQ(TrayTip(std::string(61, 'a') + "čx"), std::string(61, 'a') + "č");
    EXPECT_EQ(TrayTip(std::string(62, 'a') + "č"), std::string(62, 'a'));
    // This text is 23 bytes, well under the limit, so it is returned whole.
    EXPECT_EQ(TrayTip("Aktivní připojení: 2"), "Aktivní připojení: 2");
}

}  // namespace
}  // namespace zuv

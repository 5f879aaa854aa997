/*
 * Converts between stored colour values and their text through one table, kNamedColors, which is
 * searched from the start in both directions. ColorToString gives the table's name when the value
 * has one and otherwise "$" with eight hex digits. StringToColor tries a name first, matching
 * letters in any case, and hands any other text to StrToInt.
 */
#include "monitor/layout/colors.h"

#include <cstdio>
#include <iterator>

#include "platform/base/format.h"

namespace zuv {

namespace {

struct NamedColor {
    TColor value;
    const char* name;
};

// Each value and each name appears once, so the first match found is the only one.
constexpr NamedColor kNamedColors[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clNone, "clNone"},
};

// Letters A to Z match in either case; every other byte must be equal. Both strings must end
// together: "CLRED" matches "clRed", but "clRe" does not, because b[4] is still 'd'.
bool SameAscii(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return i == a.size() && b[i] == '\0';
}

}  // namespace

// The top 24 bits must be 0x800000, and the low byte is the index. That includes 25 to 255, which
// have no name. For example, 0x80000005 gives index 5 (clWindow). The index is written only when
// the result is true.
bool IsSystemColor(TColor color, int* index) {
    const auto v = static_cast<std::uint32_t>(color);
    if ((v & 0xFFFFFF00u) != 0x80000000u) return false;
    if (index) *index = static_cast<int>(v & 0xFFu);
    return true;
}

bool ColorToIdent(TColor color, std::string& name) {
    for (const auto& c : kNamedColors) {
        if (c.value == color) {
            name = c.name;
            return true;
        }
    }
    return false;
}

bool IdentToColor(const std::string& name, TColor& color) {
    for (const auto& c : kNamedColors) {
        if (SameAscii(name, c.name)) {
            color = c.value;
            return true;
        }
    }
    return false;
}

std::string ColorToString(TColor color) {
    std::string name;
    if (ColorToIdent(color, name)) return name;
    char buf[16];
    // Going through unsigned prints system values in full rather than as a negative number. Index
    // 25 has no name, so it is written as "$80000019".
    std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(static_cast<std::uint32_t>(color)));
    return buf;
}

TColor StringToColor(const std::string& text) {
    TColor color;
    if (IdentToColor(text, color)) return color;
    return static_cast<TColor>(StrToInt(text));
}

}  // namespace zuv

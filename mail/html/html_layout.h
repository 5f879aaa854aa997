#pragma once
// The small HTML renderer's layout: walks the parser's elements and places one label per text
// run, one below the other, and a thin grey rectangle per rule. It knows the tags H1, BR, B,
// TITLE, HR, BODY, PRE, A and FONT and the closing forms of H1, B, PRE, A, FONT and TITLE;
// others are ignored. Nothing is ever loaded: images, styles and scripts are not looked at.
//
// The layout is Qt-free: sizes of texts come from a measurer, which the message window backs
// with the screen's font metrics and tests with fixed arithmetic.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zuv {

struct THtmlFont {
    std::string Name = "Times New Roman";
    int Size = 12;  // points
    bool Bold = false;
    bool Underline = false;
    std::optional<uint32_t> Color;  // 0xRRGGBB; none = the default text colour
    bool operator==(const THtmlFont&) const = default;
};

struct THtmlItem {
    enum TKind { Label, Rectangle } Kind = Label;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    THtmlFont Font;
    std::string Caption;     // shown as plain text
    bool WordWrap = true;
    bool Link = false;
    std::string LinkTarget;  // the label's hint: what a click opens
};

struct THtmlLayout {
    std::vector<THtmlItem> Items;
    std::optional<uint32_t> Background;  // 0xRRGGBB from BODY's BGCOLOR
    bool Failed = false;                 // the rendering stopped; Items holds what was placed
};

class THtmlMeasure {
public:
    virtual ~THtmlMeasure() = default;
    // The character height of the font in pixels (16 for 12 points at 96 dots per inch).
    virtual int FontHeight(const THtmlFont& font) = 0;
    // The height a label needs for the text at this width, wrapped or on its own lines.
    virtual int TextHeight(const THtmlFont& font, const std::string& text, int width, bool wordWrap) = 0;
    // The width an unwrapped label needs.
    virtual int TextWidth(const THtmlFont& font, const std::string& text) = 0;
};

// Lays out the HTML lines for a scroll box whose client area is `clientWidth` pixels wide.
THtmlLayout RenderHtml(const std::vector<std::string>& htmlLines, int clientWidth, THtmlMeasure& measure);

// The layout as text, one item a line (tests and diagnostics).
std::string DescribeLayout(const THtmlLayout& layout);

}  // namespace zuv

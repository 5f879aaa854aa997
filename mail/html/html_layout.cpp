/*
 * Turns HTML lines into a flat list of positioned labels and rule rectangles. THTMLParser splits
 * the lines into tags and text runs. RenderHtml walks that list once, keeping the current font,
 * link and PRE state and a running top y, and stacks each text run as its own label at x 2. A
 * THtmlMeasure supplies every height and unwrapped width. DescribeLayout prints a finished layout
 * one item a line.
 */
#include "mail/html/html_layout.h"

#include <cstdio>

#include "mail/html/html_parser.h"

namespace zuv {

namespace {

// A hexadecimal colour RRGGBB after the value's first character ("#"); none when the rest is
// not a hexadecimal number.
std::optional<uint32_t> ParseBgColor(const std::string& value) {
    // At most nine characters means at most eight digits, so v fits in 32 bits; the mask then
    // keeps the last six digits. For example, "#FF1A2B3C" gives 0x1A2B3C. The first character
    // itself is never checked.
    if (value.size() < 2 || value.size() > 9) return std::nullopt;
    uint32_t v = 0;
    for (size_t i = 1; i < value.size(); ++i) {
        const char c = value[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        v = v * 16 + d;
    }
    return v & 0xFFFFFF;
}

}  // namespace

THtmlLayout RenderHtml(const std::vector<std::string>& htmlLines, int clientWidth, THtmlMeasure& measure) {
    THtmlLayout out;
    THTMLParser parser;
    parser.Lines = htmlLines;
    parser.Execute();

    // When the document has a BODY tag, text runs before it (such as the head's title) are
    // skipped.
    bool hasBody = false;
    for (const auto& e : parser.Elements)
        if (auto* tag = dynamic_cast<const THTMLTag*>(e.get()); tag && tag->Name == "BODY") hasBody = true;

    // savedFont holds only one earlier font, and H1 and FONT each overwrite it when they open.
    THtmlFont font, savedFont;
    const int x = 2;  // every run starts at the left edge
    int y = 2;
    int lineHeight = measure.FontHeight(font);
    bool bodySeen = false, inLink = false, inPre = false;
    std::string linkTarget;

    // Elements holds only tags and text runs, so every element that is not a tag is a THTMLText.
    for (const auto& element : parser.Elements) {
        if (auto* tag = dynamic_cast<const THTMLTag*>(element.get())) {
            const std::string& n = tag->Name;
            if (n == "H1") {
                savedFont = font;
                font.Size = 24;
                font.Bold = true;
                font.Underline = false;
                lineHeight = measure.FontHeight(font);
            } else if (n == "/H1") {
                // Closing a heading moves down by the heading's last line height, then adds one
                // line of the restored font as a gap.
                y += lineHeight;
                font = savedFont;
                y += measure.FontHeight(font);
                lineHeight = measure.FontHeight(font);
            } else if (n == "BR") {
                // lineHeight is the last label's height, so a BR after text leaves a blank line of
                // that height.
                y += lineHeight;
                lineHeight = measure.FontHeight(font);
            } else if (n == "B") {
                font.Bold = true;
            } else if (n == "/B") {
                font.Bold = false;
            } else if (n == "HR") {
                // The rule sits half a line below a blank line. For example, with lineHeight 16
                // and y 50, the rectangle's top is 74 and y ends at 74+3+8=85.
                y = y + lineHeight + lineHeight / 2;
                lineHeight = measure.FontHeight(font);
                THtmlItem rect;
                rect.Kind = THtmlItem::Rectangle;
                rect.Left = 2;
                rect.Top = y;
                rect.Width = clientWidth;
                rect.Height = 3;
                out.Items.push_back(rect);
                y = y + 3 + lineHeight / 2;
            } else if (n == "BODY") {
                bodySeen = true;
                for (const THTMLParam& p : tag->Params) {
                    if (p.Name != "BGCOLOR") continue;
                    const auto colour = ParseBgColor(p.Value);
                    // An unreadable BGCOLOR stops the rendering, and the layout keeps the items
                    // placed before BODY. When BODY has several BGCOLOR parameters, the last
                    // readable one wins.
                    if (!colour) {
                        out.Failed = true;
                        return out;
                    }
                    out.Background = colour;
                }
            } else if (n == "PRE") {
                y += lineHeight;
                inPre = true;
            } else if (n == "/PRE") {
                y += lineHeight;
                lineHeight = measure.FontHeight(font);
                inPre = false;
            } else if (n == "A") {
                inLink = true;
                linkTarget.clear();
                for (const THTMLParam& p : tag->Params)
                    if (p.Name == "HREF") linkTarget = p.Value;
            } else if (n == "/A") {
                inLink = false;
            } else if (n == "FONT") {
                savedFont = font;
                for (const THTMLParam& p : tag->Params)
                    if (p.Name == "FACE") font.Name = p.Value;
            } else if (n == "/FONT") {
                font = savedFont;
            }
            continue;
        }
        const auto* text = static_cast<const THTMLText*>(element.get());
        if (hasBody && !bodySeen) continue;
        // A run of only blanks and line feeds collapses to " ", as between tags, and gets no
        // label.
        if (text->Text == " ") continue;
        THtmlItem label;
        label.Left = x;
        label.Top = y;
        label.Width = clientWidth;
        label.Font = font;
        label.Caption = text->Text;
        if (inPre) {
            label.Font.Name = "Courier";
            label.Font.Size = 10;
            // PRE shows Source, whose line feeds and blanks are kept and whose references are not
            // decoded.
            label.Caption = text->Source;
            label.WordWrap = false;
        }
        if (inLink) {
            label.Font.Color = 0x0000FF;
            label.Font.Bold = false;
            label.Font.Underline = true;
            label.Link = true;
            label.LinkTarget = linkTarget;
        }
        // A wrapped label is as wide as the client area. An unwrapped one is measured to its
        // text's width.
        if (label.WordWrap) {
            label.Height = measure.TextHeight(label.Font, label.Caption, label.Width, true);
        } else {
            label.Width = measure.TextWidth(label.Font, label.Caption);
            label.Height = measure.TextHeight(label.Font, label.Caption, label.Width, false);
        }
        // Labels stack with no gap: the next element starts right below this one.
        y += label.Height;
        lineHeight = label.Height;
        out.Items.push_back(std::move(label));
    }
    return out;
}

std::string DescribeLayout(const THtmlLayout& layout) {
    std::string out;
    char buf[64];
    if (layout.Background) {
        std::snprintf(buf, sizeof buf, "BACKGROUND #%06X\n", *layout.Background);
        out += buf;
    }
    for (const THtmlItem& item : layout.Items) {
        // Four ints of at most 11 characters each, plus the separators, fit in the 64 bytes.
        std::snprintf(buf, sizeof buf, " %d,%d %dx%d", item.Left, item.Top, item.Width, item.Height);
        if (item.Kind == THtmlItem::Rectangle) {
            out += std::string("RECT") + buf + "\n";
            continue;
        }
        out += std::string("LABEL") + buf + " " + item.Font.Name + " " + std::to_string(item.Font.Size);
        if (item.Font.Bold) out += " bold";
        if (item.Font.Underline) out += " underline";
        if (item.Font.Color) {
            std::snprintf(buf, sizeof buf, " #%06X", *item.Font.Color);
            out += buf;
        }
        if (!item.WordWrap) out += " nowrap";
        if (item.Link) out += " link=" + item.LinkTarget;
        std::string caption;
        // Line feeds in a caption become "\n" so each item stays on one line.
        for (char c : item.Caption) caption += c == '\n' ? std::string("\\n") : std::string(1, c);
        out += " [" + caption + "]\n";
    }
    if (layout.Failed) out += "FAILED\n";
    return out;
}

}  // namespace zuv

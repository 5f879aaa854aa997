/*
 * Implements the fixed measurer and the recorder's HTML and text output. Widths and heights are
 * counted UTF-8 characters times half the font height, each RenderHtml lays the lines out at width
 * 300 and keeps the layout's description, and Describe writes the pages, header, text, HTML,
 * attachments and byte total in golden-file order.
 */
#include "tests/mail_message/message_recorder.h"

#include <algorithm>

namespace zuvtest {

namespace {
// Characters, not bytes, of UTF-8 text.
int Chars(const std::string& s) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "Č", two bytes,
    // counts once.
    return static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
}  // namespace

int FixedMeasure::TextHeight(const zuv::THtmlFont& font, const std::string& text, int width, bool wordWrap) {
    const int h = FontHeight(font);
    // Without wrapping, each line takes one font height, and there is one line more than there are
    // newlines.
    if (!wordWrap) return h * static_cast<int>(1 + std::count(text.begin(), text.end(), '\n'));
    // Characters per line are the width divided by a character width of h/2, both at least 1; with
    // h=16 and width 300 that is 37, so 40 characters take 2 lines, 32 pixels.
    const int perLine = std::max(1, width / std::max(1, h / 2));
    return h * std::max(1, (Chars(text) + perLine - 1) / perLine);
}

int FixedMeasure::TextWidth(const zuv::THtmlFont& font, const std::string& text) {
    int longest = 0;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        // With npos as the end, substr takes the rest of the text for the last line.
        longest = std::max(longest, Chars(text.substr(start, end - start)));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return longest * (FontHeight(font) / 2);
}

void RecordingWindows::RenderHtml(const std::vector<std::string>& lines) {
    FixedMeasure measure;
    html = zuv::DescribeLayout(zuv::RenderHtml(lines, 300, measure));
    ++renderings;
}

std::string RecordingWindows::Describe() const {
    std::string out = "PAGES:";
    const char* names[] = {" Text", " Html", " Přílohy"};
    for (int i = 0; i < 3; ++i)
        if (pages[i]) out += names[i];
    out += "\n";
    for (const auto& l : header) out += "HEADER " + l + "\n";
    for (const auto& l : text) out += "TEXT " + l + "\n";
    out += html;
    for (const auto& a : attachments) out += "ATTACHMENT " + a.Name + "\n";
    out += "ATTACHMENT BYTES " + std::to_string(progressMax) + "\n";
    return out;
}

}  // namespace zuvtest

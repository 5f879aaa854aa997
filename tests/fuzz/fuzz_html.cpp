// Character references, the HTML parser and the layout on the fuzzer's bytes as the lines of
// an HTML part.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mail/html/html_layout.h"
#include "mail/html/html_parser.h"
#include "tests/fuzz/fuzz_lines.h"

namespace {

// Measures text from byte counts and font size alone, so layout runs with no real fonts.
class TMeasure : public zuv::THtmlMeasure {
public:
    // Line height is four thirds of the font size: size 12 gives 16.
    int FontHeight(const zuv::THtmlFont& font) override { return font.Size * 4 / 3; }
    int TextHeight(const zuv::THtmlFont& font, const std::string& text, int width, bool) override {
        // Wrapped lines are bytes times size over width, plus one. A width of zero or less counts
        // as 1. For 100 bytes at size 12 in width 300: 1200 / 300 = 4 lines, plus one is 5, and 5
        // × 16 gives a height of 80.
        return FontHeight(font) * (static_cast<int>(text.size()) * font.Size / (width > 0 ? width : 1) + 1);
    }
    // Each byte is half the font size wide.
    int TextWidth(const zuv::THtmlFont& font, const std::string& text) override {
        return static_cast<int>(text.size()) * font.Size / 2;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = zuvfuzz::InputLines(text);
    size_t seen = zuv::DecodeCharacterReferences(text).size();
    TMeasure measure;
    const zuv::THtmlLayout layout = zuv::RenderHtml(lines, 300, measure);
    seen += zuv::DescribeLayout(layout).size();
    // The sizes are summed and compared only so their results are used; the return is nonzero only
    // if the sum equals the largest size_t.
    return seen == static_cast<size_t>(-1);
}

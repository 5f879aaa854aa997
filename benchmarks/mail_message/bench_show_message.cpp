// Showing a fetched message as the content view does (the MIME decoder with the message
// window's handlers, the HTML laid out), for 2 MB messages of shapes that once cost time out
// of proportion to their size: a run of character references, one HTML part followed by many
// empty parts, many small HTML parts, dense markup, plain text and a long folded header.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "mail/html/html_layout.h"
#include "mail/message/message_decoding.h"
#include "platform/mail/mime.h"

namespace {

constexpr size_t kSize = 2u << 20;

// Fixed arithmetic in place of the window's fonts.
class TMeasure : public zuv::THtmlMeasure {
public:
    int FontHeight(const zuv::THtmlFont& font) override { return font.Size * 4 / 3; }
    int TextHeight(const zuv::THtmlFont& font, const std::string& text, int width, bool) override {
        const int per = width / (font.Size * 2 / 3 + 1) + 1;
        return FontHeight(font) * (static_cast<int>(text.size()) / per + 1);
    }
    int TextWidth(const zuv::THtmlFont& font, const std::string& text) override {
        return static_cast<int>(text.size()) * (font.Size * 2 / 3 + 1);
    }
};

// The message window: text lines kept, the HTML laid out at the width of a window.
class TWindow : public zuv::TMessageView {
public:
    size_t lines = 0, items = 0;
    void AppendText(const std::string&) override { ++lines; }
    void ShowPage(zuv::TMessagePage) override {}
    void AddAttachment(const std::string&) override {}
    std::vector<zuv::TAttachmentEntry> Attachments() const override { return {}; }
    void AdvanceProgress(int64_t) override {}
    void AddProgressMaximum(int64_t) override {}
    void SetState(const std::string&) override {}
    void RenderHtml(const std::vector<std::string>& htmlLines) override {
        TMeasure measure;
        items += zuv::RenderHtml(htmlLines, 600, measure).Items.size();
    }
    std::string SaveFolder() const override { return {}; }
};

std::vector<std::string> Lines(const std::string& header, const std::string& repeated, const std::string& tail = "") {
    std::vector<std::string> out;
    for (size_t at = 0, nl; (nl = header.find('\n', at)) != std::string::npos; at = nl + 1)
        out.push_back(header.substr(at, nl - at));
    size_t size = header.size();
    while (size < kSize) {
        for (size_t at = 0, nl; (nl = repeated.find('\n', at)) != std::string::npos; at = nl + 1)
            out.push_back(repeated.substr(at, nl - at));
        size += repeated.size();
    }
    for (size_t at = 0, nl; (nl = tail.find('\n', at)) != std::string::npos; at = nl + 1)
        out.push_back(tail.substr(at, nl - at));
    return out;
}

const std::string kHtml = "Content-Type: text/html\n\n";
const std::string kMixed = "Content-Type: multipart/mixed; boundary=b\n\n";

std::vector<std::string> Shape(int shape) {
    switch (shape) {
    case 0:  // one text run of references, 80 to a line
        return Lines(kHtml, [] {
            std::string l;
            for (int i = 0; i < 20; ++i) l += "&lt;";
            return l + "\n";
        }());
    case 1: {  // one HTML part of 1 MB, then empty parts
        std::string html = kMixed + "--b\nContent-Type: text/html\n\n";
        while (html.size() < kSize / 2) html += "<h1>Nadpis</h1><p>text &amp; text</p>\n";
        return Lines(html, "--b\nContent-Type: text/plain\n\n", "--b--\n");
    }
    case 2:  // many small HTML parts
        return Lines(kMixed, "--b\nContent-Type: text/html\n\n<p><b>kus</b> textu &lt;zde&gt;</p>\n", "--b--\n");
    case 3:  // dense markup in one part
        return Lines(kHtml, "<p><b>a</b><i>b</i><a href=\"http://x.cz/\">c</a><br><u>d</u></p>\n");
    case 4:  // plain text
        return Lines("Content-Type: text/plain; charset=utf-8\n\n", "Příliš žluťoučký kůň úpěl ďábelské ódy.\n");
    default:  // a header folded over 2 MB
        return Lines("Subject: začátek\n", " pokračování předmětu\n", "\ntělo\n");
    }
}

const char* const kShapeNames[] = {"references", "html_then_empty_parts", "many_html_parts", "dense_markup", "plain_text",
                                   "folded_header"};

void BM_ShowMessage(benchmark::State& state) {
    const std::vector<std::string> lines = Shape(static_cast<int>(state.range(0)));
    state.SetLabel(kShapeNames[state.range(0)]);
    for (auto _ : state) {
        zuv::TMimeDecoder mime;
        zuv::TMessageDecoding decoding;
        TWindow window;
        decoding.Attach(mime);
        decoding.MessageWindow = &window;
        mime.DecodeLines(lines);
        benchmark::DoNotOptimize(window.items + window.lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}
BENCHMARK(BM_ShowMessage)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

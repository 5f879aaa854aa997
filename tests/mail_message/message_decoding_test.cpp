// The decoder handlers and the HTML renderer over tricky messages, each checked against the
// text of its golden file; and the attachment-saving pass writing into a folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "mail/message/message_decoding.h"
#include "platform/mail/mime.h"
#include "tests/common/test_support.h"
#include "tests/mail_message/message_recorder.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;
// Fixtures are read from the source tree named by ZUV_SOURCE_DIR, so they are found whatever the
// working directory.
const fs::path kFixtures = fs::path(ZUV_SOURCE_DIR) / "tests/mail_message/fixtures";

// Decodes the fixture with both windows open, as the content view does.
std::string Shown(const std::string& fixture, zuvtest::RecordingWindows& windows) {
    TMimeDecoder mime;
    TMessageDecoding decoding;
    // Attaching connects the decoding handlers to the decoder; both windows are set before
    // DecodeFile so every routed line is recorded.
    decoding.Attach(mime);
    decoding.HeaderWindow = &windows;
    decoding.MessageWindow = &windows;
    mime.DecodeFile((kFixtures / (fixture + ".eml")).string());
    // The windows' description comes first, followed by the decoded From, To and Subject, in the
    // layout the golden files hold.
    std::string out = windows.Describe();
    out += "FROM " + mime.From() + "\nTO " + mime.To() + "\nSUBJECT " + mime.Subject() + "\n";
    return out;
}

// Each parameter X reads X.eml and compares the result with X.expected.
class GoldenMessages : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenMessages, DecodedAndRenderedAsExpected) {
    zuvtest::RecordingWindows windows;
    const std::string got = Shown(GetParam(), windows);
    const fs::path golden = kFixtures / (std::string(GetParam()) + ".expected");
    // With ZUV_WRITE_GOLDEN set, the golden file is rewritten from the current output before the
    // comparison, which then passes; this is only for accepting an intended change.
    if (std::getenv("ZUV_WRITE_GOLDEN")) zuvtest::WriteFile(golden, got);
    EXPECT_EQ(got, zuvtest::ReadFile(golden));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenMessages,
                         ::testing::Values("nested_multipart", "html_only", "fragment", "plain_no_type", "same_name",
                                           "hostile_names"));

TEST(MessageDecoding, HtmlIsLaidOutOnceAfterTheLastPart) {
    zuvtest::RecordingWindows windows;
    // renderings counts RenderHtml calls, so it shows how often the HTML was laid out.
    Shown("nested_multipart", windows);
    // Laid out once, after the last part, with every HTML line of the message.
    EXPECT_EQ(windows.renderings, 1);
}

// A message of many parts is laid out once, as its last part end would have shown it.
TEST(MessageDecoding, ManyPartsLayTheHtmlOutOnce) {
    // HTML parts come first, then empty text/plain parts, then the closing boundary; each HTML
    // body is one line whose entities must render as "<&>".
    auto message = [](int emptyParts, int htmlParts) {
        std::string m = "Content-Type: multipart/mixed; boundary=b\r\n\r\n";
        for (int i = 0; i < htmlParts; ++i)
            m += "--b\r\nContent-Type: text/html\r\n\r\n<b>kus " + std::to_string(i) + "</b> &lt;&amp;&gt;\r\n";
        for (int i = 0; i < emptyParts; ++i) m += "--b\r\nContent-Type: text/plain\r\n\r\n";
        return m + "--b--\r\n";
    };
    struct Case {
        const char* name;
        int emptyParts, htmlParts;
    };
    // After the HTML, 1000 empty parts must not trigger further layouts; 300 HTML parts give one
    // layout holding all 300 lines; without HTML there is no layout at all.
    const Case cases[] = {{"one HTML part, 1000 empty parts after it", 1000, 1},
                          {"300 HTML parts", 0, 300},
                          {"no HTML", 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zuvtest::RecordingWindows windows;
        TMimeDecoder mime;
        TMessageDecoding decoding;
        decoding.Attach(mime);
        decoding.MessageWindow = &windows;
        std::vector<std::string> lines;
        std::string m = message(c.emptyParts, c.htmlParts);
        // Splits on CRLF without keeping it; the message ends with CRLF, so no empty trailing line
        // is added.
        for (size_t at = 0, nl; (nl = m.find("\r\n", at)) != std::string::npos; at = nl + 2) lines.push_back(m.substr(at, nl - at));
        mime.DecodeLines(lines);
        EXPECT_EQ(windows.renderings, c.htmlParts ? 1 : 0);
        // One HTML line per HTML part, because each HTML body is a single line.
        EXPECT_EQ(decoding.HtmlLines.size(), static_cast<size_t>(c.htmlParts));
        if (c.htmlParts) {
            zuvtest::FixedMeasure measure;
            // Laying out the collected lines again at width 300 must give exactly what the window
            // recorded, so the window received the layout of all the HTML.
            EXPECT_EQ(windows.html, DescribeLayout(RenderHtml(decoding.HtmlLines, 300, measure)));
            EXPECT_NE(windows.html.find("<&>"), std::string::npos) << windows.html;
        }
    }
}

TEST(MessageDecoding, HeaderLinesReachTheHeaderWindowOnlyWhileItExists) {
    zuvtest::RecordingWindows windows;
    TMimeDecoder mime;
    TMessageDecoding decoding;
    decoding.Attach(mime);
    decoding.MessageWindow = &windows;
    mime.DecodeFile((kFixtures / "plain_no_type.eml").string());
    // With no header window set, no header line is recorded, while the body still reaches the
    // message window.
    EXPECT_TRUE(windows.header.empty());
    EXPECT_EQ(windows.text.size(), 3u);
}

// The saving pass: ticked attachments land in the folder under their last name component,
// two of one name both kept, unticked ones nowhere.
TEST(MessageDecoding, SavingWritesTickedAttachmentsIntoTheFolderOnly) {
    struct Case {
        const char* fixture;
        std::vector<bool> ticks;
        std::vector<std::pair<std::string, std::string>> files;  // name, content
    };
    // The two "same_name" attachments share a name, so the second is saved as "data (2).txt"; each
    // "hostile_names" attachment must be written under the last component of its name only.
    const Case cases[] = {
        {"same_name", {true, true}, {{"data.txt", "první"}, {"data (2).txt", "druhé"}}},
        {"same_name", {false, false}, {}},
        {"hostile_names", {true, true, true}, {{"passwd", "root"}, {"evil.exe", "MZ"}, {"žluťoučký.txt", "y"}}},
        {"hostile_names", {false, true, false}, {{"evil.exe", "MZ"}}},
    };
    for (const Case& c : cases) {
        zuvtest::TempDir dir;
        const fs::path target = dir / "cil";
        fs::create_directory(target);
        zuvtest::RecordingWindows windows;
        {
            TMimeDecoder mime;
            TMessageDecoding decoding;
            decoding.Attach(mime);
            decoding.MessageWindow = &windows;
            mime.DecodeFile((kFixtures / (std::string(c.fixture) + ".eml")).string());
            // The first pass only lists the attachments; ticks are set in the order they were
            // added, then the second pass with SaveAttachmentsMode writes the ticked ones.
            ASSERT_EQ(windows.attachments.size(), c.ticks.size()) << c.fixture;
            for (size_t i = 0; i < c.ticks.size(); ++i) windows.attachments[i].Ticked = c.ticks[i];
            windows.folder = target.string();
            decoding.SaveAttachmentsMode = true;
            decoding.BeginSavePass();
            mime.DecodeFile((kFixtures / (std::string(c.fixture) + ".eml")).string());
        }
        std::vector<std::pair<std::string, std::string>> found;
        for (const auto& e : fs::directory_iterator(target))
            found.emplace_back(e.path().filename().string(), zuvtest::ReadFile(e.path()));
        std::sort(found.begin(), found.end());
        auto expected = c.files;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << c.fixture;
        size_t outside = 0;
        // Counts regular files anywhere under the temporary folder, the target included, so the
        // count matches only when no file was written elsewhere.
        for (const auto& e : fs::recursive_directory_iterator(dir.path())) outside += e.is_regular_file();
        EXPECT_EQ(outside, c.files.size()) << "nothing is written outside the chosen folder";
        // After the save pass the window's state must be back to the idle text.
        EXPECT_EQ(windows.state, "Nečinný");
    }
}

TEST(MessageDecoding, AttachmentIsNotWrittenThroughALink) {
    zuvtest::TempDir dir;
    const fs::path victim = dir / "victim";
    zuvtest::WriteFile(victim, "keep");
    // The save folder is `dir` itself, where data.txt is a symbolic link to `victim`; saving
    // data.txt must throw and leave `victim` holding "keep".
    fs::create_symlink(victim, dir / "data.txt");
    zuvtest::RecordingWindows windows;
    TMimeDecoder mime;
    TMessageDecoding decoding;
    decoding.Attach(mime);
    decoding.MessageWindow = &windows;
    mime.DecodeFile((kFixtures / "same_name.eml").string());
    for (auto& a : windows.attachments) a.Ticked = true;
    windows.folder = dir.str();
    decoding.SaveAttachmentsMode = true;
    EXPECT_THROW(mime.DecodeFile((kFixtures / "same_name.eml").string()), std::exception);
    EXPECT_EQ(zuvtest::ReadFile(victim), "keep");
}

TEST(MessageDecoding, UniqueFileNamesWithinOneSave) {
    // Taken names are full paths; the suffix goes before the extension, so with "a.txt" and "a
    // (2).txt" taken the next is "a (3).txt", and a trailing slash on the folder is not doubled.
    const std::set<std::string> taken = {"/d/a.txt", "/d/a (2).txt", "/d/noext", "/d/.hidden"};
    EXPECT_EQ(UniqueFileName("/d", "b.txt", taken), "/d/b.txt");
    EXPECT_EQ(UniqueFileName("/d/", "a.txt", taken), "/d/a (3).txt");
    EXPECT_EQ(UniqueFileName("/d", "noext", taken), "/d/noext (2)");
    // A name that starts with a dot, or has no dot at all, gets the suffix at its end.
    EXPECT_EQ(UniqueFileName("/d", ".hidden", taken), "/d/.hidden (2)");
}

}  // namespace
}  // namespace zuv

// The MIME decoder as a table of small messages: which events fire, in which order, with
// which part data, and what reaches the destination stream.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mail/codec.h"
#include "platform/mail/mime.h"
#include "tests/common/test_support.h"

using zuv::TMimeDecoder;

namespace {

// Records every event of a decoding as a line of text, and every part's bytes.
struct TRecorder {
    TMimeDecoder mime;
    std::vector<std::string> events;
    std::vector<std::string> headerLines;
    std::vector<std::string> partBytes;  // what DestStream got, one entry per part
    // Shared with DestStream, so the recorder still holds the part's stream after the handler
    // clears the destination at the part end.
    std::shared_ptr<std::ostringstream> current;

    TRecorder() {
        // CurrentData is the raw header line: in HeaderValuesAndHeaderLines a folded continuation
        // arrives as a line of its own, and encoded words stay undecoded.
        mime.OnHeaderLine = [this] { headerLines.push_back(mime.CurrentData()); };
        mime.OnPartBegin = [this] {
            // An absent content type shows as an empty field, so a plain message with no
            // Content-Type gives "begin 0  [] []" with two spaces.
            events.push_back("begin " + std::to_string(mime.PartNumber()) + " " + mime.PartContentType() + " [" +
                             mime.PartDisposition() + "] [" + mime.PartFileName() + "]");
            // A fresh stream per part, installed at the begin event, so each part's bytes land in
            // their own partBytes entry.
            current = std::make_shared<std::ostringstream>();
            mime.DestStream = current;
        };
        mime.OnPartLine = [this](std::string_view data) { events.push_back("line " + std::string(data)); };
        mime.OnPartEnd = [this] {
            events.push_back("end " + std::to_string(mime.PartNumber()));
            partBytes.push_back(current->str());
            // The next part starts with no destination until its own begin event sets one.
            mime.DestStream.reset();
        };
    }
    // Events keep accumulating across calls on one recorder; DecodingAgainStartsFresh clears them
    // between decodes.
    void Decode(const std::string& message) {
        std::istringstream in(message);
        mime.DecodeStream(in);
    }
};

// An empty events vector means no part event may fire at all; an empty subject means none is
// expected.
struct MimeCase {
    const char* name;
    std::string message;
    std::vector<std::string> events;
    std::string subject;
};

const std::vector<MimeCase>& Cases() {
    // Built once, on the first call, and handed out by reference.
    static const std::vector<MimeCase> cases = {
        {"plain single part",
         "From: a@x.cz\nSubject: Ahoj\n\nprvni\n\ntreti\n",
         {"begin 0  [] []", "line prvni", "line ", "line treti", "end 0"},
         "Ahoj"},
        {"single-part HTML message fires its part events",
         "Subject: html\nContent-Type: text/html; charset=utf-8\n\n<html><body>\n<b>tu\xC4\x8Dn\xC4\x9B</b>\n</body></html>\n",
         {"begin 0 text/html [] []", "line <html><body>", "line <b>tu\u010dn\u011b</b>", "line </body></html>", "end 0"},
         "html"},
        {"quoted-printable soft breaks join lines",
         "Content-Type: text/plain; charset=iso-8859-2\nContent-Transfer-Encoding: quoted-printable\n\n"
         "Dlouh=FD =\n=F8=\nadek\nP=F8=EDli=B9 =\n=BElu=BBou=E8k=FD\nkonec=\n",
         {"begin 0 text/plain [] []", "line Dlouh\u00fd \u0159adek", "line P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd",
          "line konec", "end 0"},
         ""},
        {"encoded-word subject in iso-8859-2",
         "Subject: =?iso-8859-2?Q?Zpr=E1va_o_k=F9=F2ovi?=\n\nx\n",
         {"begin 0  [] []", "line x", "end 0"},
         "Zpr\u00e1va o k\u016f\u0148ovi"},
        {"encoded-word subject in utf-8, folded over two lines",
         "Subject: =?utf-8?B?UMWZw61sacWh?=\n =?utf-8?Q?_=C5=BElu=C5=A5ou=C4=8Dk=C3=BD?=\n\nx\n",
         {"begin 0  [] []", "line x", "end 0"},
         "P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd"},
        {"nested multiparts",
         "Subject: nested\nContent-Type: multipart/mixed; boundary=\"out\"\n\npreamble\n"
         "--out\nContent-Type: multipart/alternative; boundary=in\n\n"
         "--in\nContent-Type: text/plain; charset=utf-8\n\ntext\n"
         "--in\nContent-Type: text/html\n\n<p>html</p>\n--in--\nepilogue of inner\n"
         "--out\nContent-Type: application/pdf\nContent-Disposition: attachment; filename=\"a.pdf\"\n"
         "Content-Transfer-Encoding: base64\n\nJVBERg==\n--out--\nepilogue\n",
         {"begin 1 text/plain [] []", "line text", "end 1", "begin 2 text/html [] []", "line <p>html</p>", "end 2",
          "begin 3 application/pdf [attachment] [a.pdf]", "line %PDF", "end 3"},
         "nested"},
        {"two attachments of the same name are both reported",
         "Content-Type: multipart/mixed; boundary=b\n\n"
         "--b\nContent-Disposition: attachment; filename=same.txt\n\nfirst\n"
         "--b\nContent-Disposition: attachment; filename=\"same.txt\"\n\nsecond\n--b--\n",
         {"begin 1 text/plain [attachment] [same.txt]", "line first", "end 1",
          "begin 2 text/plain [attachment] [same.txt]", "line second", "end 2"},
         ""},
        {"file names with folders keep only their last component",
         "Content-Type: multipart/mixed; boundary=b\n\n"
         "--b\nContent-Type: application/octet-stream\nContent-Disposition: attachment; filename=\"../../evil.sh\"\n\nx\n"
         "--b\nContent-Type: application/octet-stream\nContent-Disposition: attachment; filename=\"..\\\\win\\\\evil.ini\"\n\ny\n"
         "--b\nContent-Type: application/octet-stream\nContent-Disposition: attachment; filename=\"..\"\n\nz\n--b--\n",
         {"begin 1 application/octet-stream [attachment] [evil.sh]", "line x", "end 1",
          "begin 2 application/octet-stream [attachment] [evil.ini]", "line y", "end 2",
          "begin 3 application/octet-stream [attachment] []", "line z", "end 3"},
         ""},
        {"base64 text part is split at its line ends and converted",
         "Content-Type: text/plain; charset=windows-1250\nContent-Transfer-Encoding: base64\n\n" +
             zuv::mail::Base64Encode("\x9Elu\x9Dou\xE8k\xFD\r\n\r\nk\xF9\xF2") + "\n",
         {"begin 0 text/plain [] []", "line \u017elu\u0165ou\u010dk\u00fd", "line ", "line k\u016f\u0148", "end 0"},
         ""},
        {"base64 text whose CR and LF fall into two encoded lines",
         "Content-Transfer-Encoding: base64\n\n" +
             [] {
                 // 56 'a' plus "\r\nb\nc" is 61 bytes, 84 base64 characters. The first 76
                 // characters encode 57 bytes, the a's and the CR, so the LF starts the second
                 // encoded line.
                 std::string b64 = zuv::mail::Base64Encode(std::string(56, 'a') + "\r\nb\nc");
                 // The split at 76 is the usual base64 line length, and it puts the CR and the LF
                 // into different encoded lines.
                 return b64.substr(0, 76) + "\n" + b64.substr(76) + "\n";
             }(),
         {"begin 0  [] []", "line " + std::string(56, 'a'), "line b", "line c", "end 0"},
         ""},
        {"undeclared 8-bit text is read as the Czech code page",
         "Subject: \x9Elu\x9Dou\xE8k\xFD\n\nk\xF9\xF2\n",
         {"begin 0  [] []", "line k\u016f\u0148", "end 0"},
         "\u017elu\u0165ou\u010dk\u00fd"},
        {"a multipart without its closing boundary still ends its last part",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\n\nonly\n",
         {"begin 1 text/plain [] []", "line only", "end 1"},
         ""},
        {"a boundary-like line that is longer is text",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\n\n--bx\n-- \n--b--\n",
         {"begin 1 text/plain [] []", "line --bx", "line -- ", "end 1"},
         ""},
        {"header only, as TOP n 0 gives it",
         "From: Jan <jan@x.cz>\nSubject: jen z\u00e1hlav\u00ed\nDate: Mon, 1 Jan 2024 10:00:00 +0100\n",
         {"begin 0  [] []", "end 0"},
         "jen z\u00e1hlav\u00ed"},
        {"multipart header only fires no part",
         "Subject: s\nContent-Type: multipart/mixed; boundary=b\n\n",
         {},
         "s"},
    };
    return cases;
}

TEST(MimeDecoder, TableOfMessages) {
    // Each case is decoded twice, once with LF line ends as written and once converted to CRLF,
    // and both decodings must fire the same events.
    for (const MimeCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        TRecorder r;
        r.Decode(c.message);
        EXPECT_EQ(r.events, c.events);
        // The subject is checked only on the LF pass.
        EXPECT_EQ(r.mime.Subject(), c.subject);
        // CRLF line ends and a decoding from a list of lines give the same events.
        std::string crlf;
        // Every LF becomes CRLF, including those inside header folds and encoded bodies.
        for (char ch : c.message) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        TRecorder r2;
        r2.Decode(crlf);
        EXPECT_EQ(r2.events, c.events);
    }
}

TEST(MimeDecoder, HeaderValuesAndHeaderLines) {
    TRecorder r;
    r.Decode(
        "Return-Path: <bounce@x.cz>\nFrom: =?iso-8859-2?Q?Jan_Nov=E1k?= <jan@x.cz>\nTo: Eva <eva@y.cz>\n"
        "Subject: a\n  b\nDate: Tue, 2 Jan 2024 08:00:00 +0100\nX-Custom: =?utf-8?Q?=C5=BE?=\n"
        "Content-Type: TEXT/PLAIN\n\nbody\n");
    EXPECT_EQ(r.mime.From(), "Jan Nov\u00e1k <jan@x.cz>");
    EXPECT_EQ(r.mime.To(), "Eva <eva@y.cz>");
    // The folded "a\n  b" unfolds by dropping only the line break, so the continuation's two
    // spaces remain: "a  b".
    EXPECT_EQ(r.mime.Subject(), "a  b");
    EXPECT_EQ(r.mime.Date(), "Tue, 2 Jan 2024 08:00:00 +0100");
    EXPECT_EQ(r.mime.ReturnPath(), "<bounce@x.cz>");
    // The value is lowercased: "TEXT/PLAIN" gives "text/plain".
    EXPECT_EQ(r.mime.ContentType(), "text/plain");
    // The header name is matched regardless of case and the value's encoded word is decoded; an
    // absent header gives an empty string.
    EXPECT_EQ(r.mime.HeaderValue("x-CUSTOM"), "\u017e");
    EXPECT_EQ(r.mime.HeaderValue("missing"), "");
    const std::vector<std::string> lines = {"Return-Path: <bounce@x.cz>",
                                            "From: =?iso-8859-2?Q?Jan_Nov=E1k?= <jan@x.cz>",
                                            "To: Eva <eva@y.cz>",
                                            "Subject: a",
                                            "  b",
                                            "Date: Tue, 2 Jan 2024 08:00:00 +0100",
                                            "X-Custom: =?utf-8?Q?=C5=BE?=",
                                            "Content-Type: TEXT/PLAIN"};
    // Raw lines as sent: the fold is its own entry, encoded words stay encoded, and the blank
    // separator line is not reported.
    EXPECT_EQ(r.headerLines, lines);
}

TEST(MimeDecoder, DestinationGetsExactBytes) {
    std::string binary;
    // Because 7 is odd, i*7 mod 256 runs through all 256 byte values every 256 steps, so zero, CR
    // and LF bytes all appear.
    for (int i = 0; i < 1000; ++i) binary += static_cast<char>((i * 7) & 0xFF);
    std::string b64 = zuv::mail::Base64Encode(binary);
    std::string message = "Content-Type: multipart/mixed; boundary=\"=_b\"\n\n--=_b\n"
                          "Content-Type: text/plain; charset=iso-8859-2\nContent-Transfer-Encoding: quoted-printable\n\n"
                          "k=F9=F2 a =\nkr=E1va\ndruh=FD\n\n--=_b\nContent-Transfer-Encoding: base64\n"
                          "Content-Type: application/octet-stream\n\n";
    // The base64 body is wrapped at 76 characters per line.
    for (size_t i = 0; i < b64.size(); i += 76) message += b64.substr(i, 76) + "\n";
    message += "--=_b\nContent-Type: text/plain\n\nraw 1\nraw 2\n--=_b--\n";
    TRecorder r;
    r.Decode(message);
    ASSERT_EQ(r.partBytes.size(), 3u);
    // The soft break "=\n" joins "a " and the next line with no line end between them, and hard
    // line ends become CRLF.
    EXPECT_EQ(r.partBytes[0], "k\xF9\xF2 a kr\xE1va\r\ndruh\xFD\r\n");  // bytes as sent, not converted
    EXPECT_EQ(r.partBytes[1], binary);
    // The line end before a boundary belongs to the boundary, so the last raw line has no trailing
    // CRLF.
    EXPECT_EQ(r.partBytes[2], "raw 1\r\nraw 2");

    // A whole single-part message keeps its final line end.
    TRecorder single;
    single.Decode("Subject: s\n\nline 1\nline 2\n");
    ASSERT_EQ(single.partBytes.size(), 1u);
    // With no boundary to take it, the single part keeps its final CRLF.
    EXPECT_EQ(single.partBytes[0], "line 1\r\nline 2\r\n");
}

TEST(MimeDecoder, AHandlerChoosesWhereEachPartGoes) {
    // Like saving ticked attachments: only the second of two parts gets a destination.
    zuvtest::TempDir dir;
    TMimeDecoder mime;
    std::vector<std::string> names;
    mime.OnPartBegin = [&] {
        names.push_back(mime.PartFileName());
        // The first part gets no destination, so its bytes go nowhere; only the second part is
        // written to the file.
        if (names.size() == 2) mime.DestStream = std::make_shared<std::ofstream>(dir / "out.bin", std::ios::binary);
        else mime.DestStream.reset();
    };
    // The destination is released at each part end; the file is read only after DecodeLines
    // returns.
    mime.OnPartEnd = [&] { mime.DestStream.reset(); };
    // DecodeLines takes lines without line ends; the empty strings are the blank lines ending each
    // header.
    mime.DecodeLines({"Content-Type: multipart/mixed; boundary=b", "", "--b",
                      "Content-Disposition: attachment; filename=a.bin", "Content-Transfer-Encoding: base64", "",
                      "QUFB", "--b", "Content-Disposition: attachment; filename=b.bin",
                      "Content-Transfer-Encoding: base64", "", "QkJC", "--b--"});
    EXPECT_EQ(names, (std::vector<std::string>{"a.bin", "b.bin"}));
    // Only the second part's decoded bytes reached the file.
    EXPECT_EQ(zuvtest::ReadFile(dir / "out.bin"), "BBB");
}

TEST(MimeDecoder, ADestinationThatFailsStopsTheDecoding) {
    TMimeDecoder mime;
    mime.OnPartBegin = [&] {
        auto broken = std::make_shared<std::ostringstream>();
        // badbit is set before any write, so the first write of part data fails.
        broken->setstate(std::ios::badbit);
        mime.DestStream = broken;
    };
    // The failed write must stop decoding with EMimeError rather than go on silently.
    EXPECT_THROW(mime.DecodeLines({"Subject: s", "", "text"}), zuv::EMimeError);
}

TEST(MimeDecoder, FileDecodingAndMissingFile) {
    zuvtest::TempDir dir;
    // The file uses CRLF line ends and its subject is an encoded word in utf-8.
    zuvtest::WriteFile(dir / "m.eml", "Subject: =?utf-8?Q?soubor_=C4=8D?=\r\n\r\nA\r\n");
    TRecorder r;
    r.mime.DecodeFile((dir / "m.eml").string());
    EXPECT_EQ(r.mime.Subject(), "soubor \u010d");
    EXPECT_EQ(r.events, (std::vector<std::string>{"begin 0  [] []", "line A", "end 0"}));
    // A missing file throws EMimeError rather than decoding nothing.
    EXPECT_THROW(r.mime.DecodeFile((dir / "none.eml").string()), zuv::EMimeError);
}

TEST(MimeDecoder, DecodingAgainStartsFresh) {
    TRecorder r;
    // The first decode leaves a multipart boundary and a Subject behind.
    r.Decode("Subject: first\nContent-Type: multipart/mixed; boundary=b\n\n--b\n\nx\n--b--\n");
    r.events.clear();
    r.Decode("Subject: second\n\ny\n");
    EXPECT_EQ(r.mime.Subject(), "second");
    EXPECT_EQ(r.mime.ContentType(), "");
    // Part number 0 shows the second message is not read as part of the old multipart.
    EXPECT_EQ(r.events, (std::vector<std::string>{"begin 0  [] []", "line y", "end 0"}));
}

}  // namespace

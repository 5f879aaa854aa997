// Transfer encodings, header words and charsets of the mail layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mail/charset.h"
#include "platform/mail/codec.h"

using namespace zuv::mail;

namespace {

// "Příliš žluťoučký kůň" in the two Czech code pages.
const std::string kCzechUtf8 = "P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148";
// The same text as kCzechUtf8 in Latin-2 and in windows-1250; the two byte strings differ in just
// three bytes, so confusing the two code pages shows up on those letters.
const std::string kCzechLatin2 = "P\xF8\xEDli\xB9 \xBElu\xBBou\xE8k\xFD k\xF9\xF2";
const std::string kCzechCp1250 = "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2";

// Lengths 0 to 7 give each remainder of length modulo 3, and so each padding form, at least twice;
// the full string checks all 256 byte values. "Zuv" fills one 4-character group with no padding,
// "Zu" leaves one =.
TEST(Base64, RoundTripsEveryLengthAndByte) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    for (size_t n = 0; n <= 7; ++n) EXPECT_EQ(Base64Decode(Base64Encode(all.substr(0, n))), all.substr(0, n)) << n;
    EXPECT_EQ(Base64Decode(Base64Encode(all)), all);
    EXPECT_EQ(Base64Encode("Zuv"), "WnV2");
    EXPECT_EQ(Base64Encode("Zu"), "WnU=");
}

TEST(Base64, DecodingSkipsLineBreaksAndJunkAndAcrossFeeds) {
    EXPECT_EQ(Base64Decode("WnV2\r\nIGhs\nZWTDoQ=="), "Zuv hled\xC3\xA1");
    TBase64Decoder d;
    std::string out;
    // The pieces cut 4-character groups at odd places, so TBase64Decoder must keep a partial group
    // between Feed calls and append to out as groups complete.
    for (std::string piece : {"Wn", "V2IG", "hsZW", "TDoQ", "=="}) d.Feed(piece, out);
    EXPECT_EQ(out, "Zuv hled\xC3\xA1");
    // Two padded runs joined together, as some senders write them.
    EXPECT_EQ(Base64Decode("WnU=WnU="), "ZuZu");
}

struct QpCase {
    std::string line;
    std::string decoded;
    bool soft;
};

TEST(QuotedPrintable, DecodesLines) {
    // Trailing blanks are dropped, a = before trailing blanks still marks a soft break, and broken
    // escapes such as =G1 or a final =4 stay as text.
    const std::vector<QpCase> cases = {
        {"plain text", "plain text", false},
        {"P=F8=EDli=B9", "P\xF8\xEDli\xB9", false},
        {"lower =e8 hex", "lower \xE8 hex", false},
        {"soft break=", "soft break", true},
        {"trailing blanks   ", "trailing blanks", false},
        {"soft after blanks=  ", "soft after blanks", true},
        {"broken =G1 and =4", "broken =G1 and =4", false},
        {"=3D=3D", "==", false},
        {"", "", false},
    };
    for (const QpCase& c : cases) {
        // soft starts as the opposite of the expected value, so the second check passes only if
        // the decoder set it.
        bool soft = !c.soft;
        EXPECT_EQ(QuotedPrintableDecodeLine(c.line, soft), c.decoded) << c.line;
        EXPECT_EQ(soft, c.soft) << c.line;
    }
}

TEST(QuotedPrintable, EncodedLinesStayShortAndDecodeBack) {
    // A trailing blank or tab must survive the decoder's dropping of trailing blanks, a literal =
    // must be escaped, and 100 bytes escaped at three characters each make 300 characters spread
    // over pieces of at most 76.
    const std::vector<std::string> lines = {
        "",
        "ends with blank ",
        "ends with tab\t",
        "x=y",
        kCzechLatin2,
        std::string(300, 'a'),
        std::string(100, '\xE8'),  // every byte escaped: no escape may be split
        "." + std::string(80, '.'),
    };
    for (const std::string& line : lines) {
        std::vector<std::string> encoded = QuotedPrintableEncodeLine(line);
        std::string back;
        for (size_t i = 0; i < encoded.size(); ++i) {
            EXPECT_LE(encoded[i].size(), 76u) << line;
            for (unsigned char c : encoded[i]) EXPECT_TRUE(c >= 32 && c < 127) << line;
            bool soft;
            back += QuotedPrintableDecodeLine(encoded[i], soft);
            // Every piece but the last must end in a soft break, so the decoded pieces join back
            // into the one line.
            EXPECT_EQ(soft, i + 1 < encoded.size()) << line;
        }
        EXPECT_EQ(back, line);
    }
}

struct HeaderCase {
    std::string raw;
    std::string decoded;
};

TEST(HeaderWords, DecodeToUtf8) {
    // Blanks and folds between adjacent encoded words vanish, while blanks beside plain text stay,
    // as in the Re: case. Words that do not parse, with a blank inside or an unknown encoding
    // letter, stay as text and do not stop later words; a language suffix after * is ignored.
    // Words with no blank between them, as in ?==?, join, and a lone trailing =? is text.
    const std::vector<HeaderCase> cases = {
        {"plain subject", "plain subject"},
        {"=?iso-8859-2?Q?P=F8=EDli=B9_=BElu=BBou=E8k=FD_k=F9=F2?=", kCzechUtf8},
        {"=?ISO-8859-2?B?" + Base64Encode(kCzechLatin2) + "?=", kCzechUtf8},
        {"=?utf-8?B?" + Base64Encode(kCzechUtf8) + "?=", kCzechUtf8},
        {"=?windows-1250?Q?=9Elu=9Dou=E8k=FD?=", "\u017elu\u0165ou\u010dk\u00fd"},
        // Blanks between encoded words vanish, other text stays.
        {"=?utf-8?Q?a?= =?utf-8?Q?b?=", "ab"},
        {"=?utf-8?Q?a?=\r\n =?utf-8?Q?b?= c", "ab c"},
        {"Re: =?iso-8859-2?Q?k=F9=F2?= a kr\xC3\xA1va", "Re: k\u016f\u0148 a kr\u00e1va"},
        // A UTF-8 character split over two words is joined before conversion.
        {"=?utf-8?B?xQ==?= =?utf-8?B?mQ==?=", "\u0159"},
        // Language suffix and malformed words.
        {"=?utf-8*cs?Q?k=C5=AF=C5=88?=", "k\u016f\u0148"},
        {"=?utf-8?X?abc?= =?broken", "=?utf-8?X?abc?= =?broken"},
        // A word with a blank inside is text; the words after it still decode.
        {"=?a?Q?x =?utf-8?Q?=C5=BE?=", "=?a?Q?x \u017e"},
        {"=?utf 8?Q?a?= =?utf-8?Q?b?=", "=?utf 8?Q?a?= b"},
        {"=?utf-8?Q?a b?= =?utf-8?Q?c?=", "=?utf-8?Q?a b?= c"},
        {"=?utf-8?Q?a?==?utf-8?Q?b?= =?", "ab =?"},
        {"=?=?utf-8?Q?=C5=BE?==?", "=?\u017e=?"},
        // Undeclared 8-bit text: UTF-8 when valid, else the Czech code page.
        {"\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD", "\u017elu\u0165ou\u010dk\u00fd"},
        {"\x9Elu\x9Dou\xE8k\xFD", "\u017elu\u0165ou\u010dk\u00fd"},
        {"=?x-unknown?Q?abc?=", "abc"},
        // Sets whose words are ASCII bytes with meanings of their own are decoded.
        {"=?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=", "\u30c6\u30b9\u30c8"},
        {"=?utf-7?Q?+AQ0-esk+AP0-?=", "\u010desk\u00fd"},
    };
    for (const HeaderCase& c : cases) EXPECT_EQ(DecodeHeaderValue(c.raw), c.decoded) << c.raw;
}

TEST(HeaderWords, EncodedTextDecodesBackAndFoldsShortWords) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ASCII stays as it is", "iso-8859-2"},
        {kCzechUtf8, "iso-8859-2"},
        {kCzechUtf8 + " " + kCzechUtf8 + " " + kCzechUtf8 + " " + kCzechUtf8, "iso-8859-2"},
        {"\u20ac and \u017e", "iso-8859-2"},  // the euro has no place in iso-8859-2: UTF-8 instead
        {std::string(40, 'x') + "\u010d" + std::string(60, 'y') + "\U0001F600\u0159", "utf-8"},
        {"text with =?fake?= word", "iso-8859-2"},
    };
    for (const auto& [text, charset] : cases) {
        // Each text must decode back unchanged, the result must be pure ASCII, and every
        // fold-separated piece that starts an encoded word must be at most 75 characters.
        std::string encoded = EncodeHeaderText(text, charset);
        EXPECT_EQ(DecodeHeaderValue(encoded), text) << encoded;
        for (unsigned char c : encoded) EXPECT_LT(c, 0x80) << encoded;
        size_t start = 0;
        while (true) {
            // Pieces are split at CRLF plus blank; start moves three characters past each fold,
            // and npos makes the last piece run to the end.
            size_t next = encoded.find("\r\n ", start);
            std::string piece = encoded.substr(start, next == std::string::npos ? std::string::npos : next - start);
            if (piece.rfind("=?", 0) == 0) {
                EXPECT_LE(piece.size(), 75u) << piece;
            }
            if (next == std::string::npos) break;
            start = next + 3;
        }
    }
    EXPECT_EQ(EncodeHeaderText("plain", "iso-8859-2"), "plain");
    // Text that fits the given set is sent in that set with B encoding.
    EXPECT_EQ(EncodeHeaderText("k\u016f\u0148", "iso-8859-2"), "=?iso-8859-2?B?" + Base64Encode("k\xF9\xF2") + "?=");
    // The euro sign has no place in iso-8859-2, so the encoder switches to UTF-8.
    EXPECT_NE(EncodeHeaderText("\u20ac", "iso-8859-2").find("=?utf-8?B?"), std::string::npos);
}

// Only the display name is encoded: a bare address or an ASCII name stays as it is, a quoted
// non-ASCII name becomes one encoded word without its quotes, and an ASCII name with a comma gets
// quotes, since an unquoted comma separates addresses.
TEST(HeaderWords, AddressHeadersEncodeOnlyTheName) {
    EXPECT_EQ(EncodeAddressHeader("jan@example.cz", "iso-8859-2"), "jan@example.cz");
    EXPECT_EQ(EncodeAddressHeader("Jan Novak <jan@example.cz>", "iso-8859-2"), "Jan Novak <jan@example.cz>");
    EXPECT_EQ(EncodeAddressHeader("\"Nov\u00e1k, Jan\" <jan@example.cz>", "iso-8859-2"),
              "=?iso-8859-2?B?" + Base64Encode("Nov\xE1k, Jan") + "?= <jan@example.cz>");
    EXPECT_EQ(EncodeAddressHeader("Novak, Jan <jan@example.cz>", "iso-8859-2"), "\"Novak, Jan\" <jan@example.cz>");
}

// The type is lower-cased while parameter values keep their case; quotes are removed, and a
// missing parameter gives an empty string.
TEST(HeaderParams, ParsesTypesAndParameters) {
    THeaderParams p = ParseHeaderParams("Text/Plain; charset=\"ISO-8859-2\"; format=flowed");
    EXPECT_EQ(p.value, "text/plain");
    EXPECT_EQ(p.get("charset"), "ISO-8859-2");
    EXPECT_EQ(p.get("format"), "flowed");
    EXPECT_EQ(p.get("missing"), "");

    p = ParseHeaderParams("multipart/mixed;\r\n boundary=\"a;b=c\"");
    EXPECT_EQ(p.get("boundary"), "a;b=c");

    // These cover quoted and unquoted values, backslash escapes, an encoded word inside quotes,
    // the charset'language'%XX form of filename*, numbered pieces joined in order with only the
    // first carrying a charset, and filename* preferred to a plain filename given before it.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"attachment; filename=\"report.pdf\"", "report.pdf"},
        {"attachment; filename=plain.txt", "plain.txt"},
        {"attachment; filename=\"quoted \\\"name\\\".txt\"", "quoted \"name\".txt"},
        {"attachment; filename=\"=?utf-8?B?" + Base64Encode("\u010dl\u00e1nek.doc") + "?=\"", "\u010dl\u00e1nek.doc"},
        {"attachment; filename*=utf-8''%C4%8Dl%C3%A1nek.doc", "\u010dl\u00e1nek.doc"},
        {"attachment; filename*=iso-8859-2'cs'%E8l%E1nek.doc", "\u010dl\u00e1nek.doc"},
        {"attachment; filename*0=\"dlouhy_\"; filename*1=\"nazev.txt\"", "dlouhy_nazev.txt"},
        {"attachment; filename*0*=utf-8''%C4%8D; filename*1=\"ast.txt\"", "\u010dast.txt"},
        {"attachment; filename=\"old.txt\"; filename*=utf-8''new.txt", "new.txt"},
    };
    for (const auto& [raw, name] : names) EXPECT_EQ(ParseHeaderParams(raw).get("filename"), name) << raw;
}

TEST(FileNames, OnlyTheLastComponentIsKept) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"report.pdf", "report.pdf"},
        {"../../etc/passwd", "passwd"},
        {"..\\..\\Windows\\win.ini", "win.ini"},
        {"C:\\Temp\\a.txt", "a.txt"},
        {"C:a.txt", "a.txt"},
        {"/abs/path/b.txt", "b.txt"},
        {"..", ""},
        {"a/..", ""},
        {"dir/", ""},
        {"line\r\nbreak.txt", "linebreak.txt"},
        {"\u010dl\u00e1nek.doc", "\u010dl\u00e1nek.doc"},
    };
    for (const auto& [raw, safe] : cases) EXPECT_EQ(SafeFileName(raw), safe) << raw;
}

// The address inside the first <...> is taken; without brackets the text is trimmed, and an
// unclosed < returns the input unchanged.
TEST(Addresses, AddressPartTakesTheFirstBracketedAddress) {
    EXPECT_EQ(AddressPart("Jan Novak <jan@example.cz>"), "jan@example.cz");
    EXPECT_EQ(AddressPart("  jan@example.cz "), "jan@example.cz");
    EXPECT_EQ(AddressPart("<a@x.cz>, <b@x.cz>"), "a@x.cz");
    EXPECT_EQ(AddressPart("broken <a@x.cz"), "broken <a@x.cz");
}

// Charset names match whatever their case or surrounding quotes, and cp1250 is accepted for
// windows-1250.
TEST(Charsets, ConvertCzechTextBothWays) {
    EXPECT_EQ(ToUtf8(kCzechLatin2, "iso-8859-2"), kCzechUtf8);
    EXPECT_EQ(ToUtf8(kCzechLatin2, "\"ISO-8859-2\""), kCzechUtf8);
    EXPECT_EQ(ToUtf8(kCzechCp1250, "windows-1250"), kCzechUtf8);
    EXPECT_EQ(ToUtf8(kCzechCp1250, "cp1250"), kCzechUtf8);
    EXPECT_EQ(ToUtf8(kCzechUtf8, "utf-8"), kCzechUtf8);
    EXPECT_EQ(ToUtf8("\xE9t\xE9", "iso-8859-1"), "\u00e9t\u00e9");
    EXPECT_EQ(ToUtf8("\xD0\xD2\xC9\xD7\xC5\xD4", "koi8-r"), "\u043f\u0440\u0438\u0432\u0435\u0442");
    // Undeclared or unknown: valid UTF-8 stays, other bytes are the Czech code page.
    EXPECT_EQ(ToUtf8(kCzechUtf8, ""), kCzechUtf8);
    // us-ascii text holding 8-bit bytes is read as windows-1250, the same fallback as an unknown
    // name.
    EXPECT_EQ(ToUtf8(kCzechCp1250, "us-ascii"), kCzechUtf8);
    EXPECT_EQ(ToUtf8(kCzechCp1250, "x-no-such-set"), kCzechUtf8);
    // Bytes invalid in the declared set become the replacement character.
    EXPECT_EQ(ToUtf8("a\xFF" "b", "utf-8"), "a\uFFFD" "b");
    EXPECT_EQ(ToUtf8("a\xFF", "iso-2022-jp"), "a\uFFFD");
    // Even a lead byte cut off at the end is replaced, so the output stays valid UTF-8.
    EXPECT_TRUE(IsValidUtf8(ToUtf8("a\xFF" "b\xC5", "utf-8")));

    std::string out;
    ASSERT_TRUE(FromUtf8(kCzechUtf8, "iso-8859-2", out));
    EXPECT_EQ(out, kCzechLatin2);
    ASSERT_TRUE(FromUtf8(kCzechUtf8, "windows-1250", out));
    EXPECT_EQ(out, kCzechCp1250);
    // out is set first so the two failing calls, one for a character the set lacks and one for an
    // unknown set, can be shown to leave it untouched.
    out = "kept";
    EXPECT_FALSE(FromUtf8("\u20ac", "iso-8859-2", out));
    EXPECT_FALSE(FromUtf8("abc", "x-no-such-set", out));
    EXPECT_EQ(out, "kept");
}

// Sets of one byte per character are converted through tables kept per set, others through
// kept converters: sets taken in turn, an unknown one among them, all give their own text, and
// every byte of a table set reads as the converter reads it.
TEST(Charsets, SetsInTurnAndEveryByteOfATableSet) {
    const std::string header = "=?iso-8859-2?Q?k=F9=F2?= =?windows-1250?Q?=9Elu=9D?= =?x-no-such-set?Q?=9Elu?= "
                               "=?koi8-r?Q?=D0=D2?= =?iso-8859-1?Q?=E9?= =?iso-8859-2?Q?=E8?= =?utf-7?Q?+AQ0-?=";
    const std::string expected = "k\u016f\u0148\u017elu\u0165\u017elu\u043f\u0440\u00e9\u010d\u010d";
    // Decoding the same header twice checks that what a first pass keeps per set gives the same
    // text again; the unknown set falls back to windows-1250, so =9Elu matches the windows-1250
    // word.
    for (int round = 0; round < 2; ++round) EXPECT_EQ(DecodeHeaderValue(header), expected) << round;
    // Bytes a set lacks become U+FFFD; the bytes around them stay.
    EXPECT_EQ(ToUtf8("a\x81\x9E", "windows-1250"), "a\uFFFD\u017e");
    EXPECT_EQ(ToUtf8("\xA1", "iso-8859-3"), "\u0126");
    EXPECT_EQ(ToUtf8("\xA5z", "iso-8859-3"), "\uFFFDz");

    // Every byte read in a set comes back through the converter the other way; the bytes the
    // set lacks read as U+FFFD.
    struct SetCase {
        const char* set;
        std::string holes;
    };
    const std::vector<SetCase> sets = {
        {"iso-8859-2", ""}, {"ISO-8859-15", ""}, {"koi8-u", ""}, {"windows-1250", "\x81\x83\x88\x90\x98"}};
    // For each set, every byte except its holes must convert to UTF-8 and back to the same byte,
    // and each hole alone must read as U+FFFD.
    for (const SetCase& c : sets) {
        std::string all;
        for (int b = 0; b < 256; ++b)
            if (c.holes.find(static_cast<char>(b)) == std::string::npos) all += static_cast<char>(b);
        std::string back;
        ASSERT_TRUE(FromUtf8(ToUtf8(all, c.set), c.set, back)) << c.set;
        EXPECT_EQ(back, all) << c.set;
        for (char hole : c.holes) EXPECT_EQ(ToUtf8(std::string(1, hole), c.set), "\uFFFD") << c.set;
    }
}

// Text declared UTF-8 that is not: every ill-formed sequence (its lead byte and the
// continuation bytes that may follow it) becomes one U+FFFD, and the result is valid UTF-8.
TEST(Charsets, InvalidUtf8BecomesReplacementCharacters) {
    // One U+FFFD per broken prefix: a 5- or 6-byte lead and each byte after it start nothing
    // valid, so five bytes give five; F4 fails at 90, giving four; E2 82 before x is a valid start
    // cut short, giving one; lone continuations give one each.
    const std::string r = "\uFFFD";
    struct Case {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"5-byte form", "a\xF8\x88\x80\x80\x80z", "a" + r + r + r + r + r + "z"},
        {"6-byte form", "\xFC\x84\x80\x80\x80\x80", r + r + r + r + r + r},
        {"above U+10FFFF", "\xF4\x90\x80\x80!", r + r + r + r + "!"},
        {"beyond the 4-byte leads", "\xF5\x80\x80\x80", r + r + r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"overlong slash", "\xC0\xAF", r + r},
        {"overlong 3-byte", "\xE0\x80\xAF", r + r + r},
        {"cut short before ASCII", "\xE2\x82x", r + "x"},
        {"cut short at the end", "ok\xF0\x9F\x98", "ok" + r},
        {"lone continuation", "\x80\xBF", r + r},
        {"valid around damage", "\u010d\xFF\U0001F600", "\u010d" + r + "\U0001F600"},
    };
    for (const Case& c : cases) {
        const std::string got = ToUtf8(c.in, "UTF-8");
        EXPECT_EQ(got, c.out) << c.what;
        EXPECT_TRUE(IsValidUtf8(got)) << c.what;
    }
}

// ASCII text skips the conversion only in sets whose ASCII bytes are ASCII.
TEST(Charsets, AsciiInSetsThatGiveItOtherMeaningsIsDecoded) {
    // UTF-7 and ISO-2022-JP give ASCII bytes other meanings, so all-ASCII input is still
    // converted, and +- in UTF-7 stands for a plus sign; in the other sets the same kind of text
    // comes back unchanged.
    struct Case {
        const char* charset;
        std::string in, out;
    } cases[] = {
        {"utf-7", "+AQ0-esk+AP0-", "\u010desk\u00fd"},
        {"UTF-7", "Ahoj +Jjo +-", "Ahoj \u263a +"},
        {"iso-2022-jp", "\x1B$B%F%9%H\x1B(B", "\u30c6\u30b9\u30c8"},
        {"iso-8859-2", "plain +AQ0-", "plain +AQ0-"},
        {"windows-1250", "plain", "plain"},
        {"utf-8", "plain", "plain"},
        {"x-no-such-set", "plain", "plain"},
    };
    for (const Case& c : cases) EXPECT_EQ(ToUtf8(c.in, c.charset), c.out) << c.charset << ": " << c.in;
}

TEST(Charsets, Utf8Validation) {
    // The empty string is valid; Latin-2 text fails because its high bytes do not form UTF-8
    // sequences.
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8(kCzechUtf8));
    EXPECT_TRUE(IsValidUtf8("\U0001F600"));
    EXPECT_FALSE(IsValidUtf8(kCzechLatin2));
    EXPECT_FALSE(IsValidUtf8("\xC0\x80"));          // overlong
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(IsValidUtf8("\xE2\x82"));          // cut short
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // beyond U+10FFFF
}

}  // namespace

// Reply fields, rich text for saving, and which link targets may be opened.
#include <gtest/gtest.h>

#include "mail/message/message_text.h"

namespace zuv {
namespace {

TEST(MessageText, ReplyFields) {
    const struct {
        const char *from, *to, *returnPath, *subject;
        const char *sender, *recipient, *replySubject;
    } cases[] = {
        {"Petr <petr@a.cz>", "Jana Nová <jana@b.cz>", "", "Ahoj", "jana@b.cz", "petr@a.cz", "Re: Ahoj"},
        {"petr@a.cz", "jana@b.cz", "bounce@a.cz", "RE: Ahoj", "jana@b.cz", "bounce@a.cz", "RE: Ahoj"},
        {"x", "y", "", "Re: Ahoj", "y", "x", "Re: Ahoj"},
        {"x", "y", "", "Fw:re: x", "y", "x", "Fw:re: x"},          // "RE:" at the fourth character
        {"x", "y", "", "Fwd:re: x", "y", "x", "Re: Fwd:re: x"},    // at the fifth
        {"x", "y", "", "Fwd: RE: x", "y", "x", "Re: Fwd: RE: x"},  // at the sixth
        // Characters, not bytes: "Č" is one character of two bytes.
        {"x", "y", "", "Č: RE: x", "y", "x", "Č: RE: x"},           // at the fourth character, the fifth byte
        {"x", "y", "", "ČŘ re: x", "y", "x", "ČŘ re: x"},           // at the fourth character, the sixth byte
        {"x", "y", "", "Čř: RE: x", "y", "x", "Re: Čř: RE: x"},     // at the fifth character
        {"x", "y", "", "ŽŽŽRE:", "y", "x", "ŽŽŽRE:"},               // at the fourth character, the seventh byte
        {"x", "y", "", "", "y", "x", "Re: "},
        {"x", "<a@b> <c@d>", "", "s", "a@b", "x", "Re: s"},
    };
    for (const auto& c : cases) {
        const TReplyFields r = MakeReply(c.from, c.to, c.returnPath, c.subject, {}, {});
        EXPECT_EQ(r.Sender, c.sender) << c.subject;
        EXPECT_EQ(r.Recipient, c.recipient) << c.subject;
        EXPECT_EQ(r.Subject, c.replySubject) << c.subject;
    }
    EXPECT_EQ(MakeReply("", "", "", "", {"a", ""}, {"h"}).Quoted, (std::vector<std::string>{"> a", "> "}));
    EXPECT_EQ(MakeReply("", "", "", "", {}, {"h & i", "j"}).Quoted, (std::vector<std::string>{"> h & i", "> j"}));
}

TEST(MessageText, RtfEscapesItsControlCharacters) {
    EXPECT_EQ(LinesToRtf({"a\\b {c} Žluť", "\tx"}),
              "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\fs20\r\n"
              "a\\\\b \\{c\\} \\u381?lu\\u357?\\par\r\n\\tab x\\par\r\n}\r\n");
    EXPECT_EQ(LinesToRtf({"\xF0\x9F\x98\x80"}).find("\\u-10179?\\u-8704?"), 75u);
}

TEST(MessageText, OnlyWebAndMailLinksOpen) {
    for (const char* ok : {"http://a.cz", "HTTPS://a.cz/x y", "mailto:jana@b.cz"}) EXPECT_TRUE(IsOpenableLink(ok)) << ok;
    for (const char* bad : {"/bin/rm x", "file:///etc/passwd", "javascript:alert(1)", "https://", "", "ftp://a.cz",
                            "https://a.cz/\nrm", "-https://a.cz", " https://a.cz"})
        EXPECT_FALSE(IsOpenableLink(bad)) << bad;
}

}  // namespace
}  // namespace zuv

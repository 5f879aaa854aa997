// THTMLParser over the cases that matter: one table, each input with the elements it must give.
#include <gtest/gtest.h>

#include "mail/html/html_parser.h"

namespace zuv {
namespace {

// Elements as text: a tag as <NAME|PARAM=value|…>, a text run as [Text].
std::string Describe(const std::vector<std::string>& lines) {
    // Every element that fails the cast to THTMLTag is read as THTMLText, so the output shows only
    // these two kinds.
    THTMLParser parser;
    parser.Lines = lines;
    parser.Execute();
    std::string out;
    for (const auto& e : parser.Elements) {
        if (auto* tag = dynamic_cast<const THTMLTag*>(e.get())) {
            out += "<" + tag->Name;
            // A param prints as Name=Value even when its value is empty, which is how a param
            // without = shows as NOSHADE=.
            for (const auto& p : tag->Params) out += "|" + p.Name + "=" + p.Value;
            out += ">";
        } else {
            out += "[" + static_cast<const THTMLText*>(e.get())->Text + "]";
        }
    }
    return out;
}

struct ParserCase {
    const char* name;
    std::vector<std::string> lines;
    const char* expected;
};

TEST(HtmlParser, TableOfCases) {
    // Tag and param names are upper-cased while values keep their case. Text that reaches the end
    // of a line gets a blank, as in [ three ], and runs of blanks collapse to one. Pieces of a tag
    // split over lines join with nothing between them, so the single name FONTFACE=ARIAL appears.
    // &amp;lt; gives &lt;, not <.
    const ParserCase cases[] = {
        {"bold run in a line", {"one <b>two</b> three"}, "[one ]<B>[two]</B>[ three ]"},
        {"quoted href with blank and unquoted param",
         {"<a href=\"http://x.cz/a b\" target=_blank>x</a>"},
         "<A|HREF=http://x.cz/a b|TARGET=_blank>[x]</A>"},
        {"single quotes do not protect a blank", {"<font face='Times New'>"}, "<FONT|FACE='Times|NEW'=>"},
        {"tag split over two lines joins its pieces", {"<font", "face=Arial>x"}, "<FONTFACE=ARIAL>[x ]"},
        {"> in plain text makes an empty tag", {"a > b"}, "<>[a b ]"},
        {"<> is an empty tag", {"<>"}, "<>"},
        {"amp decodes one level only", {"&amp;lt; &lt; &gt;"}, "[&lt; < > ]"},
        {"decimal and hex references of A", {"&#65;&#x41;&#X41;&#065;"}, "[AAAA ]"},
        {"numeric reference ended by a blank eats it", {"x&#65 y"}, "[xAy ]"},
        {"four digits stay", {"&#1234;"}, "[&#1234; ]"},
        {"above 255 stays, never indexed", {"&#999; &#x1FF; &#-1;"}, "[&#999; &#x1FF; &#-1; ]"},
        {"no digits stay", {"&#; &#x; &#ab;"}, "[&#; &#x; &#ab; ]"},
        {"nbsp, 160 and control codes are blanks", {"a&nbsp;b&#160;c&#9;d"}, "[a b c d ]"},
        {"code 154 is the code page's letter", {"&#154;"}, "[\xC5\xA1 ]"},
        {"named reference without ; at the end stays", {"x &amp"}, "[x &amp ]"},
        {"named reference ended by a blank stays", {"&amp x"}, "[&amp x ]"},
        {"unknown named reference stays and the scan goes on", {"&foo;&lt;"}, "[&foo;< ]"},
        {"an & inside a reference starts a new one", {"&a&lt;"}, "[&a< ]"},
        {"two nbsp give two blanks", {"a&nbsp;&nbsp;b"}, "[a  b ]"},
        {"blanks and line ends collapse", {"a   b", "  c"}, "[a b c ]"},
        {"case of named references matters", {"&Eacute;&eacute;&EACUTE;"}, "[\xC3\x89\xC3\xA9&EACUTE; ]"},
        {"closing and empty tags keep their slash", {"<br/><BR /><p>"}, "<BR/><BR|/=><P>"},
        {"several blanks give no empty params", {"<td  width=5   height=\"6\">"}, "<TD|WIDTH=5|HEIGHT=6>"},
        {"param without = has an empty value", {"<hr noshade>"}, "<HR|NOSHADE=>"},
        {"unclosed tag at the end is flushed", {"x<b"}, "[x]<B>"},
        {"second < inside a tag is dropped", {"<a<b>"}, "<AB>"},
        {"value of one double quote keeps it", {"<p x=\">"}, "<P|X=\">"},
    };
    for (const auto& c : cases) EXPECT_EQ(Describe(c.lines), c.expected) << c.name;
}

// Long runs of references decode as their short forms do, each reference once.
TEST(HtmlParser, LongRunsOfReferences) {
    auto times = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    const int n = 100000;
    EXPECT_EQ(DecodeCharacterReferences(times("&lt;", n)), times("<", n));
    // Each &amp; yields a literal & that is not read again, so the run becomes &lt; repeated.
    EXPECT_EQ(DecodeCharacterReferences(times("&amp;lt;", n)), times("&lt;", n));
    // The first & starts nothing that ends, so it stays, and the second starts &#65;, giving &A
    // each time.
    EXPECT_EQ(DecodeCharacterReferences(times("&&#65;", n)), times("&A", n));
    // A run of bare & with nothing after any of them comes back unchanged.
    EXPECT_EQ(DecodeCharacterReferences("a" + times("&", n)), "a" + times("&", n));
    // Each unknown &foo; stays as written, and the final &lt without a semicolon stays too.
    EXPECT_EQ(DecodeCharacterReferences(times("&foo;", n) + "&lt"), times("&foo;", n) + "&lt");
}

// Source keeps raw text: for the text run both lines joined by \n, undecoded and uncollapsed; for
// the tag its text without brackets; for a param its quoted form, while Value drops the quotes.
TEST(HtmlParser, SourceKeepsTheCollectedText) {
    THTMLParser parser;
    parser.Lines = {"a  &lt;", "b<P  class=\"x y\">"};
    parser.Execute();
    // Nothing follows the tag on the last line, so no text run comes after it.
    ASSERT_EQ(parser.Elements.size(), 2u);
    EXPECT_EQ(parser.Elements[0]->Source, "a  &lt;\nb");
    auto* tag = dynamic_cast<THTMLTag*>(parser.Elements[1].get());
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->Source, "P  class=\"x y\"");
    ASSERT_EQ(tag->Params.size(), 1u);
    EXPECT_EQ(tag->Params[0].Source, "class=\"x y\"");
    EXPECT_EQ(tag->Params[0].Value, "x y");
}

}  // namespace
}  // namespace zuv

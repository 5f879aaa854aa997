// The renderer's placement of labels and rules, with fonts measured by fixed arithmetic
// (12 points = 16 pixels, characters half as wide as high, client width 300).
#include <gtest/gtest.h>

#include "mail/html/html_layout.h"
#include "tests/mail_message/message_recorder.h"

namespace zuv {
namespace {

// One layout case: the input lines as the parser receives them, and the text DescribeLayout must
// give for the rendered result, one drawn item per line.
struct LayoutCase {
    const char* name;
    std::vector<std::string> lines;
    std::string expected;
};

TEST(HtmlLayout, TableOfCases) {
    // With 12 points as 16 pixels, the 24-point H1 label is 32 high and ends at 2+32=34, so the
    // text after it lands at 34+32+16=82. Forty w's at 8 pixels each need 320 of the 300 pixels,
    // so that label wraps to two lines and is 32 high. Text that reaches the end of an input line
    // keeps a trailing blank, as in [text ].
    const LayoutCase cases[] = {
        {"heading: next text one label height and one line below the heading's bottom",
         {"<h1>Head</h1>text"},
         "LABEL 2,2 300x32 Times New Roman 24 bold [Head]\n"
         "LABEL 2,82 300x16 Times New Roman 12 [text ]\n"},
        {"BR leaves a gap of the first run's height",
         {"one<br>two"},
         "LABEL 2,2 300x16 Times New Roman 12 [one]\n"
         "LABEL 2,34 300x16 Times New Roman 12 [two ]\n"},
        {"BGCOLOR is RRGGBB: pure red", {"<body bgcolor=\"#FF0000\">x"},
         "BACKGROUND #FF0000\nLABEL 2,2 300x16 Times New Roman 12 [x ]\n"},
        {"BGCOLOR by name stops the rendering", {"a<body bgcolor=white>x"}, "FAILED\n"},
        {"link inside bold is blue, underlined, not bold",
         {"<b><a href=\"https://a.cz/x y\">go</a></b>"},
         "LABEL 2,2 300x16 Times New Roman 12 underline #0000FF link=https://a.cz/x y [go]\n"},
        {"ampersand shown once", {"a &amp; b"}, "LABEL 2,2 300x16 Times New Roman 12 [a & b ]\n"},
        {"only the body is drawn when there is one",
         {"<head><title>T</title></head><body>x"}, "LABEL 2,2 300x16 Times New Roman 12 [x ]\n"},
        {"PRE keeps line breaks, blanks and references in Courier 10",
         {"<pre>a  &lt;", " b</pre>"}, "LABEL 2,18 42x26 Courier 10 nowrap [a  &lt;\\n b]\n"},
        {"HR: a grey rule half a line below and above",
         {"x<hr>y"},
         "LABEL 2,2 300x16 Times New Roman 12 [x]\nRECT 2,42 300x3\nLABEL 2,53 300x16 Times New Roman 12 [y ]\n"},
        {"a single blank is not drawn",
         {"<b>a</b> <i>b</i>"},
         "LABEL 2,2 300x16 Times New Roman 12 bold [a]\nLABEL 2,18 300x16 Times New Roman 12 [b]\n"},
        {"FONT face and one saved slot shared with H1",
         {"<font face=Arial><h1>H</font>x</h1>y"},
         "LABEL 2,2 300x32 Arial 24 bold [H]\nLABEL 2,34 300x16 Arial 12 [x]\n"
         "LABEL 2,82 300x16 Arial 12 [y ]\n"},
        {"long text wraps at the width", {std::string(40, 'w')},
         "LABEL 2,2 300x32 Times New Roman 12 [" + std::string(40, 'w') + " ]\n"},
    };
    for (const auto& c : cases) {
        // Each case renders with its own FixedMeasure, at the 300-pixel client width that the
        // expected positions assume.
        zuvtest::FixedMeasure measure;
        // The case name goes into the failure message so a mismatch names its case, and EXPECT_EQ
        // lets the loop go on to the remaining cases.
        EXPECT_EQ(DescribeLayout(RenderHtml(c.lines, 300, measure)), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace zuv

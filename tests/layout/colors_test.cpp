// Stored colours: names and numbers both ways, Qt colours, window styles.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include "monitor/layout/colors.h"
#include "monitor/layout/looks.h"
#include "platform/base/datetime.h"

namespace zuv {
namespace {

// One row of the name table, pairing a colour name with its stored 32-bit value.
struct NamedColorCase {
    const char* name;
    std::uint32_t value;
};

// Every symbolic name with its stored value.
const NamedColorCase kNamedColors[] = {
    {"clBlack", 0x00000000},         {"clMaroon", 0x00000080},          {"clGreen", 0x00008000},
    {"clOlive", 0x00008080},         {"clNavy", 0x00800000},            {"clPurple", 0x00800080},
    {"clTeal", 0x00808000},          {"clGray", 0x00808080},            {"clSilver", 0x00C0C0C0},
    {"clRed", 0x000000FF},           {"clLime", 0x0000FF00},            {"clYellow", 0x0000FFFF},
    {"clBlue", 0x00FF0000},          {"clFuchsia", 0x00FF00FF},         {"clAqua", 0x00FFFF00},
    {"clWhite", 0x00FFFFFF},         {"clScrollBar", 0x80000000},       {"clBackground", 0x80000001},
    {"clActiveCaption", 0x80000002}, {"clInactiveCaption", 0x80000003}, {"clMenu", 0x80000004},
    {"clWindow", 0x80000005},        {"clWindowFrame", 0x80000006},     {"clMenuText", 0x80000007},
    {"clWindowText", 0x80000008},    {"clCaptionText", 0x80000009},     {"clActiveBorder", 0x8000000A},
    {"clInactiveBorder", 0x8000000B},{"clAppWorkSpace", 0x8000000C},    {"clHighlight", 0x8000000D},
    {"clHighlightText", 0x8000000E}, {"clBtnFace", 0x8000000F},         {"clBtnShadow", 0x80000010},
    {"clGrayText", 0x80000011},      {"clBtnText", 0x80000012},         {"clInactiveCaptionText", 0x80000013},
    {"clBtnHighlight", 0x80000014},  {"cl3DDkShadow", 0x80000015},      {"cl3DLight", 0x80000016},
    {"clInfoText", 0x80000017},      {"clInfoBk", 0x80000018},          {"clNone", 0x1FFFFFFF},
};

// Each name is checked both ways. Plain colours keep red in the lowest byte, so clBlue is
// 0x00FF0000. Values 0x80000000 and up are system colours, numbered by index.
TEST(ColorNames, EveryNameReadsAsItsValueAndIsWrittenBack) {
    for (const auto& c : kNamedColors) {
        SCOPED_TRACE(c.name);
        const auto value = static_cast<TColor>(c.value);
        EXPECT_EQ(StringToColor(c.name), value);
        EXPECT_EQ(ColorToString(value), c.name);
    }
}

// Names ignore letter case. Numbers are read as decimal, as "$" hex or as "0x" hex, and a negative
// decimal wraps to 32 bits: -16777211 is 0x01000000 - 5 below zero, which gives 0xFF000005.
TEST(ColorNames, TextsReadAsColours) {
    const struct {
        const char* text;
        std::uint32_t value;
    } cases[] = {
        {"clwindow", 0x80000005},   // names ignore letter case
        {"CLRED", 0x000000FF},
        {"255", 0x000000FF},        // decimal
        {"$00123456", 0x00123456},  // "$" hexadecimal
        {"$80000005", 0x80000005},  // a system colour given as a number
        {"0x00FF00", 0x0000FF00},
        {"-16777211", 0xFF000005},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StringToColor(c.text), static_cast<TColor>(c.value));
    }
}

// A value with no name is written as "$" and eight uppercase hex digits, and reads back unchanged.
// 0x80000019 lies one past clInfoBk (index 0x18), so it gets no name.
TEST(ColorNames, ColoursWithoutNameAreWrittenAsEightHexDigits) {
    EXPECT_EQ(ColorToString(0x00123456), "$00123456");
    EXPECT_EQ(ColorToString(0x00ABCDEF), "$00ABCDEF");
    EXPECT_EQ(ColorToString(static_cast<TColor>(0x80000019u)), "$80000019");  // past the last system colour
    EXPECT_EQ(ColorToString(-1), "$FFFFFFFF");
    EXPECT_EQ(StringToColor(ColorToString(0x00ABCDEF)), 0x00ABCDEF);
}

// Every failure, including a misspelled name such as "clWindows", raises the same integer
// conversion message with the text quoted.
TEST(ColorNames, OtherTextsRaiseAConversionError) {
    for (const char* text : {"modrá", "clWindows", "", "$", "12abc"}) {
        SCOPED_TRACE(text);
        try {
            StringToColor(text);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

// The lowest byte maps to red, the next to green, then blue. So 0x00123456 becomes red 0x56, green
// 0x34, blue 0x12, and converting back gives the same value.
TEST(QtColors, PlainColoursKeepRedInTheLowestByte) {
    EXPECT_EQ(ColorToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ColorToQColor(0x00123456), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(QColorToColor(QColor(0x56, 0x34, 0x12)), 0x00123456);
    EXPECT_EQ(QColorToColor(ColorToQColor(clAqua)), clAqua);
}

// System colours take the active palette's colour for a matching role, and clNone becomes fully
// transparent. An unknown index such as 0xFF still gives a valid colour.
TEST(QtColors, SystemColoursFollowThePalette) {
    const QPalette p = QGuiApplication::palette();
    EXPECT_EQ(ColorToQColor(clWindow), p.color(QPalette::Active, QPalette::Base));
    EXPECT_EQ(ColorToQColor(clWindowText), p.color(QPalette::Active, QPalette::Text));
    EXPECT_EQ(ColorToQColor(clBtnFace), p.color(QPalette::Active, QPalette::Button));
    EXPECT_EQ(ColorToQColor(clHighlight), p.color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(ColorToQColor(clInfoBk), p.color(QPalette::Active, QPalette::ToolTipBase));
    EXPECT_EQ(ColorToQColor(clNone).alpha(), 0);
    EXPECT_TRUE(ColorToQColor(static_cast<TColor>(0x800000FFu)).isValid());  // unknown index: no crash
}

TEST(WindowStyles, EveryBorderStyleReadsBackFromTheWindow) {
    // Stay-on-top is set first and the border second, so each case also checks that changing the
    // border keeps that switch.
    for (TFormBorderStyle style : {bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin}) {
        SCOPED_TRACE(style);
        QWidget w;
        SetStayOnTop(&w, true);
        SetBorderStyle(&w, style);
        EXPECT_EQ(BorderStyleOf(&w), style);
        EXPECT_TRUE(IsStayOnTop(&w)) << "a border change keeps the stay-on-top switch";
    }
}

// The window is shown before the style changes; each change must leave it on screen. Going from
// bsSizeToolWin to bsNone keeps it a Qt::Tool window, and its border style still reads back after
// stay-on-top is turned off.
TEST(WindowStyles, ChangingAStyleKeepsAShownWindowOnScreen) {
    QWidget w;
    SetBorderStyle(&w, bsSizeToolWin);
    w.show();
    SetStayOnTop(&w, true);
    EXPECT_TRUE(w.isVisible());
    SetBorderStyle(&w, bsNone);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowType(), Qt::Tool) << "no border keeps the tool window a tool window";
    SetStayOnTop(&w, false);
    EXPECT_FALSE(IsStayOnTop(&w));
    EXPECT_EQ(BorderStyleOf(&w), bsNone);
}

}  // namespace
}  // namespace zuv

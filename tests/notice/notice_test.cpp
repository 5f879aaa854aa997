/*
 * Tests the notice window that the desk opens for a dial-up entry. It shows the entry, the call
 * duration, the amount and a text, with hang-up and close buttons as asked, and it can run a
 * ten-second countdown that hangs up the call. The desk fixture's fake clock drives every timer,
 * and its journal and line state show what happened. The tests cover the layout arithmetic and the
 * countdown's ties to one entry by name and to one call. They also check that closing saves the
 * window's looks for the next notice.
 */
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <ostream>
#include <string>

#include "monitor/notice/info_message_form.h"
#include "platform/base/profile.h"
#include "tests/bar/desk_fixture.h"

using namespace zuv;

namespace {

constexpr const char* kPraha = "Internet Praha";
constexpr const char* kBrno = "Brno";

class NoticeTest : public zuvtest::DeskFixture {
protected:
    // Both entries' lines up and counted.
    void ConnectBoth() {
        // The one-second advance lets the desk register both connected states before they are
        // checked.
        AddEntries({kPraha, kBrno});
        Start();
        SetState(kPraha, RASCS_Connected);
        SetState(kBrno, RASCS_Connected);
        clock.advance(1000);
        ASSERT_TRUE(Conn(kPraha)->Connected);
        ASSERT_TRUE(Conn(kBrno)->Connected);
    }
    // The lookup is by name each time, because the list may free and recreate its connection
    // objects.
    TRasConnection* Conn(const std::string& name) const { return desk->RasConnectionsList.FindByName(name); }
    void Notice(const std::string& entry, bool autoHangUp, const std::string& text = "Limit") {
        // Both buttons are shown and the amount is 4.5; only the countdown flag and the text vary.
        desk->ShowInfoMessage(TCallToken(Conn(entry)), text, true, true, 4.5, autoHangUp);
    }
    std::string OkCaption() const { return InfoMessageForm->BtnOK->text().toStdString(); }
};

struct NoticeCase {
    const char* name;
    bool hangUp, close, autoHangUp;
    const char* okCaption;
};

class NoticeButtonsTest : public NoticeTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(NoticeButtonsTest, ShowsEntryDurationAmountTextAndTheAskedButtons) {
    const NoticeCase& c = GetParam();
    ConnectBoth();
    clock.advance(75'000);
    desk->ShowInfoMessage(TCallToken(Conn(kPraha)), "Pozor\r\nna limit", c.hangUp, c.close, 12.5, c.autoHangUp);
    ASSERT_NE(InfoMessageForm, nullptr);
    EXPECT_TRUE(InfoMessageForm->isVisible());
    EXPECT_EQ(InfoMessageForm->windowTitle().toStdString(), "Informace");
    EXPECT_EQ(InfoMessageForm->Edit1->text().toStdString(), kPraha);
    // 75000 ms of call time shows as h:mm:ss, and the amount shows two decimals with a comma.
    EXPECT_EQ(InfoMessageForm->Edit2->text().toStdString(), "0:01:15");
    EXPECT_EQ(InfoMessageForm->Edit3->text().toStdString(), "12,50");
    EXPECT_EQ(InfoMessageForm->InfoLines(), "Pozor\nna limit");
    EXPECT_EQ(InfoMessageForm->BtnOK->isVisible(), c.hangUp);
    EXPECT_EQ(InfoMessageForm->BtnCancel->isVisible(), c.close);
    EXPECT_EQ(OkCaption(), c.okCaption);
    EXPECT_EQ(InfoMessageForm->CountdownRunning(kPraha), c.autoHangUp);
    // Sized to two lines of text when it became visible.
    const int points = InfoMessageForm->InfoText->font().pointSize();
    // Each line is the font's point size plus 10 pixels high, so two lines are 2 × (points + 10).
    // The panel adds 8 below the text, the window adds 37 below the panel, and the buttons sit 8
    // below the panel.
    EXPECT_EQ(InfoMessageForm->InfoText->height(), 2 * (points + 10));
    EXPECT_EQ(InfoMessageForm->Panel->height(), InfoMessageForm->InfoText->y() + InfoMessageForm->InfoText->height() + 8);
    EXPECT_EQ(InfoMessageForm->height(), InfoMessageForm->Panel->height() + 37);
    EXPECT_EQ(InfoMessageForm->BtnOK->y(), InfoMessageForm->Panel->height() + 8);
    ASSERT_EQ(Lines("NOTICE").size(), 1u);
    // The journal escapes CR LF as "\r\n" and writes each flag as 1 or 0.
    EXPECT_EQ(Lines("NOTICE")[0], std::string("NOTICE\t") + kPraha + "\tPozor\\r\\nna limit\t" + (c.hangUp ? "1" : "0") +
                                      "\t" + (c.close ? "1" : "0") + "\t12,50\t" + (c.autoHangUp ? "1" : "0"));
}

// Only a countdown adds " - 10" to the OK caption; each case's name becomes the test's name.
INSTANTIATE_TEST_SUITE_P(Events, NoticeButtonsTest,
                         ::testing::Values(NoticeCase{"Connected", false, true, false, "Zavěsit"},
                                           NoticeCase{"ImpulsWarning", true, true, false, "Zavěsit"},
                                           NoticeCase{"LimitWarningAndDisconnecting", true, true, true, "Zavěsit - 10"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NoticeTest, CountdownHangsUpTenSecondsAfterTheNotice) {
    ConnectBoth();
    Notice(kPraha, true);
    EXPECT_EQ(OkCaption(), "Zavěsit - 10");
    clock.advance(1000);
    EXPECT_EQ(OkCaption(), "Zavěsit - 9");
    clock.advance(8000);
    // At one second left the line is still up; it drops exactly 10 s after the notice, and only
    // for Praha.
    EXPECT_EQ(OkCaption(), "Zavěsit - 1");
    EXPECT_TRUE(LineUp(kPraha));
    clock.advance(1000);
    EXPECT_FALSE(LineUp(kPraha));
    EXPECT_TRUE(LineUp(kBrno));
    EXPECT_EQ(Lines("NOTICEHANGUP").size(), 1u);
}

TEST_F(NoticeTest, ALaterNoticeOfAnotherEntryNeitherCancelsNorMovesACountdown) {
    ConnectBoth();
    Notice(kPraha, true);
    clock.advance(3000);
    // Brno's notice without countdown takes the window; Praha's countdown runs on.
    Notice(kBrno, false);
    EXPECT_EQ(InfoMessageForm->EntryName(), kBrno);
    EXPECT_EQ(OkCaption(), "Zavěsit");
    clock.advance(2000);
    // Brno's own countdown starts five seconds after Praha's.
    Notice(kBrno, true);
    // Praha's deadline is 10 s after its notice: 3000 + 2000 + 4999 ms leaves it up, and one more
    // millisecond drops it. Brno's own deadline comes 5000 ms later.
    clock.advance(4999);
    EXPECT_TRUE(LineUp(kPraha));
    clock.advance(1);
    EXPECT_FALSE(LineUp(kPraha));
    EXPECT_TRUE(LineUp(kBrno));
    clock.advance(5000);
    EXPECT_FALSE(LineUp(kBrno));
}

TEST_F(NoticeTest, ANoticeOfTheSameEntryStopsOrRestartsItsCountdown) {
    ConnectBoth();
    Notice(kPraha, true);
    clock.advance(4000);
    // Counting down anew from 10.
    Notice(kPraha, true);
    EXPECT_EQ(OkCaption(), "Zavěsit - 10");
    // 9 s into the restarted countdown (13 s after the first notice) the line is still up.
    clock.advance(9000);
    EXPECT_TRUE(LineUp(kPraha));
    // A notice without countdown stops it.
    Notice(kPraha, false);
    EXPECT_FALSE(InfoMessageForm->CountdownRunning(kPraha));
    clock.advance(5000);
    EXPECT_TRUE(LineUp(kPraha));
}

TEST_F(NoticeTest, CountdownFindsItsConnectionByNameAfterTheListRebuiltItsItems) {
    ConnectBoth();
    Notice(kPraha, true);
    // A new phonebook entry makes the list free and recreate every connection object.
    AddEntries({"Ostrava"});
    // After 3000 + 7000 ms, ten seconds from the notice, the rebuilt Praha object is hung up and
    // Brno is left alone.
    clock.advance(3000);
    ASSERT_EQ(desk->RasConnectionsList.Count(), 3);
    clock.advance(7000);
    EXPECT_FALSE(LineUp(kPraha));
    EXPECT_TRUE(LineUp(kBrno));
}

TEST_F(NoticeTest, CountdownLeavesALaterCallOfTheSameEntryAlone) {
    ConnectBoth();
    Notice(kPraha, true);
    // The call ends unrecorded by any notice and the entry is dialled again.
    Drop(kPraha);
    clock.advance(2000);
    SetState(kPraha, RASCS_Connected);
    clock.advance(10'000);
    EXPECT_TRUE(LineUp(kPraha));
}

TEST_F(NoticeTest, HangUpButtonHangsUpTheShownEntryAndTheWindowStays) {
    ConnectBoth();
    Notice(kBrno, false);
    InfoMessageForm->BtnOK->click();
    EXPECT_FALSE(LineUp(kBrno));
    EXPECT_TRUE(LineUp(kPraha));
    ASSERT_NE(InfoMessageForm, nullptr);
    EXPECT_TRUE(InfoMessageForm->isVisible());
}

TEST_F(NoticeTest, CloseFreesTheWindowAndSavesItsLayoutForTheNext) {
    ConnectBoth();
    Notice(kPraha, true);
    InfoMessageForm->SetLooksColor(clYellow);
    InfoMessageForm->BtnCancel->click();
    // Settle lets the window's deferred deletion run, after which the global pointer is null.
    Settle();
    EXPECT_EQ(InfoMessageForm, nullptr);
    TIniFile ini(ProgramFile("Zuv.ini"));
    EXPECT_EQ(ini.ReadString("InfoMessageForm", "Color", ""), "clYellow");
    EXPECT_EQ(ini.ReadString("InfoMessageForm", "Styl", ""), "1");
    // Closing ended the countdown with the window.
    clock.advance(15'000);
    // The countdown ended with the window, so 15 s later the line is still up. The next notice
    // reads the saved colour.
    EXPECT_TRUE(LineUp(kPraha));
    Notice(kPraha, false);
    ASSERT_NE(InfoMessageForm, nullptr);
    EXPECT_EQ(InfoMessageForm->LooksColor(), clYellow);
}

struct LinesCase {
    const char* text;
    int lines;
};

// googletest uses this to print a case's text and line count when a parameterised test fails.
void PrintTo(const LinesCase& c, std::ostream* os) { *os << '"' << c.text << "\" in " << c.lines << " lines"; }

class NoticeLinesTest : public NoticeTest, public ::testing::WithParamInterface<LinesCase> {};

// The text box is as high as the lines it shows; a last empty line and an empty text show none.
TEST_P(NoticeLinesTest, TextBoxIsSizedToTheLinesItShows) {
    ConnectBoth();
    desk->ShowInfoMessage(TCallToken(Conn(kPraha)), GetParam().text, false, true, 0, false);
    const int points = InfoMessageForm->InfoText->font().pointSize();
    EXPECT_EQ(InfoMessageForm->InfoText->height(), GetParam().lines * (points + 10));
    EXPECT_EQ(InfoMessageForm->Panel->height(), InfoMessageForm->InfoText->y() + InfoMessageForm->InfoText->height() + 8);
}

// A closing CR LF adds no line, and an empty text gives a box of height 0.
INSTANTIATE_TEST_SUITE_P(Texts, NoticeLinesTest,
                         ::testing::Values(LinesCase{"", 0}, LinesCase{"Jedna", 1}, LinesCase{"Jedna\r\n", 1},
                                           LinesCase{"Jedna\r\nDvě\r\nTři", 3}));

TEST_F(NoticeTest, ALongTextCountsEveryLineItWrapsInto) {
    ConnectBoth();
    std::string text;
    // Forty copies of "Spojení " form one paragraph that must wrap onto at least three lines, all
    // of them visible.
    for (int i = 0; i < 40; ++i) text += "Spojení ";
    desk->ShowInfoMessage(TCallToken(Conn(kPraha)), text, false, true, 0, false);
    QTextEdit* box = InfoMessageForm->InfoText;
    const int points = box->font().pointSize();
    EXPECT_GE(box->height(), 3 * (points + 10)) << "one paragraph, wrapped into several lines";
    EXPECT_LE(box->document()->size().height(), box->height()) << "the whole text is shown";
}

TEST_F(NoticeTest, AReplacedNoticeKeepsTheSizeOfTheFirst) {
    ConnectBoth();
    desk->ShowInfoMessage(TCallToken(Conn(kPraha)), "Jedna", false, true, 0, false);
    const QSize first = InfoMessageForm->size();
    // A notice that replaces an open one keeps the window's size but shows the new entry and text.
    desk->ShowInfoMessage(TCallToken(Conn(kBrno)), "Jedna\r\nDvě\r\nTři", true, true, 0, false);
    EXPECT_EQ(InfoMessageForm->size(), first);
    EXPECT_EQ(InfoMessageForm->Edit1->text().toStdString(), kBrno);
    EXPECT_EQ(InfoMessageForm->InfoLines(), "Jedna\nDvě\nTři");
}

}  // namespace

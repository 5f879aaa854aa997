// The watcher window's commands on a listed message, in the program's main window against the
// loopback POP3 server: header and content views (a window shown again starts empty), the
// headers a check lists in an open header window, deletion of exactly the listed message,
// the settings window and the new-mail notice.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QSpinBox>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "mail/accounts/accounts.h"
#include "mail/notice/info_message_mail_form.h"
#include "mail/settings/setting_mail_form.h"
#include "mail/watcher/mail_form.h"
#include "mail/watcher/mail_notice.h"
#include "mail/windows/message_windows.h"
#include "platform/mail/pop3.h"
#include "tests/bar/desk_fixture.h"
#include "tests/mail_layer/mail_servers.h"

using namespace zuv;

namespace zuvtest {
namespace {

// Every test gets its own platform root, pointed at the loopback POP3 server through a services
// file. The constructor sets this up and the destructor undoes it, so a skipped test is still
// cleaned up.
class MailActionsTest : public DeskFixture {
protected:
    MailActionsTest() {
        zuv::SetPlatformRoot(platform.str());
        zuv::CloseMemoryMailNotice();
        // havePop3 records whether the server environment is present. The services file, which
        // maps pop3 to the server's port, is written only then, and SetUp skips the test
        // otherwise.
        havePop3 = Pop3FromEnv(pop3, UniqueName());
        if (havePop3) WriteFile(platform / "services", "pop3 " + pop3.port + "\n");
    }
    ~MailActionsTest() override {
        // Deleting a null pointer does nothing, so this also holds for a test that never showed
        // the notice. The platform root is reset last, after the windows that may use it are gone.
        delete InfoMessageMailForm;
        zuv::CloseMemoryMailNotice();
        zuv::SetPlatformRoot("");
    }
    void SetUp() override {
        if (!havePop3) GTEST_SKIP() << "the test mail servers are not running";
        // Registers the dial entry that StartConnected later marks as connected.
        AddEntries({"Připojení"});
    }
    // The main window with one account, connected: the watcher checks at once.
    void StartConnected(const std::string& mailOptions = "") {
        // The extra options are appended inside the [SettingMail] section because they follow it.
        // CheckMail behaves as minutes: the settings test sets it to 2 and expects a 120000 ms
        // timer interval.
        Start("[Setting]\r\nOneTarif=0\r\n[SettingMail]\r\nKontrola=1\r\nCheckMail=5\r\n" + mailOptions);
        TMailEntries().StorePop3Account({"Seznam", pop3.host, pop3.user, pop3.pass});
        // Switching the entry to RASCS_Connected and polling makes the watcher check at once, so
        // the rows are listed when this returns.
        SetState("Připojení", RASCS_Connected);
        Poll();
        // An ASSERT in a void helper returns only from the helper; the calling test goes on.
        ASSERT_NE(MailForm, nullptr);
    }
    void DeliverOne(const std::string& subject) {
        // The body is "Text <subject>.", which is why the content view of Pozdrav reads "Text
        // Pozdrav.".
        Deliver(pop3, "From: Jan Novák <jan@example.cz>\r\nTo: ja@example.cz\r\nSubject: " + subject +
                          "\r\nDate: Mon, 14 Dec 2026 08:00:00 +0100\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nText " +
                          subject + ".\r\n");
    }
    // Selects the row showing the subject.
    void Select(const std::string& subject) {
        auto& rows = MailForm->Watcher.Rows;
        // If several rows share the subject, the last one is selected; if none matches, Selected
        // is left as it was.
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].Subject == subject) MailForm->Watcher.Selected = static_cast<int>(i);
    }
    std::vector<std::string> Subjects() const {
        std::vector<std::string> s;
        for (const auto& r : MailForm->Watcher.Rows) s.push_back(r.Subject);
        // Sorted so that comparisons do not depend on the order in which the watcher lists the
        // messages.
        std::sort(s.begin(), s.end());
        return s;
    }
    // A separate POP3 session deletes message n and quits, and under POP3 the deletion takes
    // effect on QUIT. Later messages shift down by one: after removing 1, B is number 1.
    void RemoveElsewhere(int n) {
        TPop3Client c;
        c.Port = pop3.port;
        c.Host = pop3.host, c.UserName = pop3.user, c.PassWord = pop3.pass;
        ASSERT_TRUE(c.Connect());
        c.MsgNum = n;
        ASSERT_TRUE(c.Dele());
        ASSERT_TRUE(c.Quit());
    }
    Pop3Server pop3;
    bool havePop3 = false;
};

TEST_F(MailActionsTest, ContentAndHeaderViewsOpenTheirWindows) {
    DeliverOne("Druhá");
    DeliverOne("Pozdrav");
    StartConnected();
    Select("Pozdrav");
    MailForm->Zobrazitobsahzprvy1Click();
    ASSERT_NE(ShowMessageForm, nullptr);
    EXPECT_TRUE(ShowMessageForm->isVisible());
    EXPECT_EQ(ShowMessageForm->parentWidget(), MailForm);
    EXPECT_EQ(ShowMessageForm->RichEdit->toPlainText().toStdString(), "Text Pozdrav.");
    EXPECT_EQ(ShowMessageForm->MessageSubject, "Pozdrav");
    // The opened row is marked as read. The status still counts 2 new messages, and the session is
    // closed again after the fetch.
    EXPECT_EQ(MailForm->Watcher.Rows[MailForm->Watcher.Selected].Image, siReaded);
    EXPECT_EQ(MailForm->Watcher.Status, "Nečinný - Celkem je 2 nových zpráv");
    EXPECT_FALSE(MailForm->Watcher.Pop3.Connected());

    MailForm->Zobrazitzhlavzprvy1Click();
    ASSERT_NE(ShowHeaderForm, nullptr);
    EXPECT_NE(ShowHeaderForm->RichEdit->toPlainText().toStdString().find("Subject: Pozdrav"), std::string::npos);
    // Showing the headers leaves the content window's text as it was.
    EXPECT_EQ(ShowMessageForm->RichEdit->toPlainText().toStdString(), "Text Pozdrav.") << "TOP n 0 has no body";
    Select("Druhá");
    MailForm->Zobrazitobsahzprvy1Click();
    EXPECT_EQ(ShowMessageForm->RichEdit->toPlainText().toStdString(), "Text Druhá.") << "the window is reused, emptied";
}

// While the header window is open, a check appends the header lines of every message it lists.
TEST_F(MailActionsTest, CheckAppendsTheListedHeadersToAnOpenHeaderWindow) {
    DeliverOne("Prvni");
    DeliverOne("Druha");
    StartConnected();
    Select("Prvni");
    MailForm->Zobrazitzhlavzprvy1Click();
    ASSERT_NE(ShowHeaderForm, nullptr);
    // Counts whole lines that equal the given text exactly.
    auto count = [](const std::string& line) {
        const QStringList lines = ShowHeaderForm->RichEdit->toPlainText().split('\n');
        return lines.count(QString::fromStdString(line));
    };
    EXPECT_EQ(count("Subject: Prvni"), 1);
    EXPECT_EQ(count("Subject: Druha"), 0);
    MailForm->Watcher.Zkontrolovat1Click();
    // Prvni appears twice: once from the view and once from the check. Druha appears once. From
    // appears 3 times: 1 from the view plus 2 from the check.
    EXPECT_EQ(count("Subject: Prvni"), 2);
    EXPECT_EQ(count("Subject: Druha"), 1);
    EXPECT_EQ(count("From: Jan Novák <jan@example.cz>"), 3);
    ShowHeaderForm->close();
    // Runs the deferred delete that close scheduled; only after that is ShowHeaderForm null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(ShowHeaderForm, nullptr);
    MailForm->Watcher.Zkontrolovat1Click();  // no window: the lines go nowhere
    EXPECT_EQ(MailForm->Watcher.Rows.size(), 2u);
}

TEST_F(MailActionsTest, DeletionChecksTheListedMessageAndThenChecksAgain) {
    DeliverOne("A");
    DeliverOne("B");
    StartConnected();
    ASSERT_EQ(Subjects(), (std::vector<std::string>{"A", "B"}));
    // Another client removes A; B now has A's number.
    RemoveElsewhere(1);
    Select("A");
    prompts->addAnswer("Opravdu chcete smazat", "Yes");
    // A is gone from the server, so the deletion is refused with the warning box.
    MailForm->Smazatzprvu1Click();
    EXPECT_EQ(Lines("BOX").back(), "BOX\tUpozornění\twarning\tOK\tZprávu se nepodařilo smazat!\tOK");
    EXPECT_EQ(Subjects(), (std::vector<std::string>{"A", "B"})) << "no check follows a refused deletion";
    MailForm->Watcher.Zkontrolovat1Click();
    ASSERT_EQ(Subjects(), std::vector<std::string>{"B"}) << "B stayed on the server";
    Select("B");
    prompts->addAnswer("Opravdu chcete smazat", "Yes");
    MailForm->Smazatzprvu1Click();
    // A successful deletion is followed by a check, so the rows and the count drop to 0.
    EXPECT_TRUE(Subjects().empty());
    EXPECT_EQ(MailForm->Watcher.Status, "Nečinný - Celkem je 0 nových zpráv");
}

// The check recorded each message's UIDL: after another client removed A, the listed B (now
// number 1) is deleted at its new number, and C stays.
TEST_F(MailActionsTest, DeletionFindsTheListedMessageAtItsNewNumber) {
    DeliverOne("A");
    DeliverOne("B");
    DeliverOne("C");
    StartConnected();
    ASSERT_EQ(Subjects(), (std::vector<std::string>{"A", "B", "C"}));
    RemoveElsewhere(1);
    Select("B");
    // The row still holds number 2 from the check made before the removal. The deletion has to
    // find B by its UIDL at number 1.
    ASSERT_EQ(MailForm->SelectedItem()->MessageNumber, 2);
    prompts->addAnswer("Opravdu chcete smazat", "Yes");
    // Cleared so that Lines("BOX") holds only the confirmation question.
    Journal().clear();
    MailForm->Smazatzprvu1Click();
    EXPECT_EQ(Lines("BOX"), std::vector<std::string>{"BOX\tDotaz\tquestion\tYes,No\tOpravdu chcete smazat označenou "
                                                     "zprávu?\tYes"});
    // Only C is left: B was deleted, and A was already gone.
    EXPECT_EQ(Subjects(), std::vector<std::string>{"C"});
    EXPECT_EQ(MailForm->Watcher.Status, "Nečinný - Celkem je 1 nových zpráv");
}

TEST_F(MailActionsTest, SettingsFromTheWatcherChangeItsRulesAndLinks) {
    DeliverOne("Porada");
    StartConnected("MenuInsert=1\r\n");
    MailForm->NastaveniClick();
    ASSERT_NE(SettingMailForm, nullptr);
    EXPECT_EQ(SettingMailForm->parentWidget(), MailForm);
    SettingMailForm->ComboBox1->setEditText("jan@example.cz");
    // Adding the address turns menu entry 5 into that address, with one link for the delivered
    // Porada message.
    SettingMailForm->Button9Click();
    const auto& pm = MailForm->Watcher.PM;
    ASSERT_GT(pm.size(), 6u);
    EXPECT_EQ(pm[5].Caption, "jan@example.cz");
    ASSERT_EQ(pm[5].Links.size(), 1u);
    EXPECT_EQ(pm[5].Links[0].Caption, "Jan Novák <jan@example.cz> | Porada");
    EXPECT_EQ(MailForm->Watcher.WatchedAddresses, std::vector<std::string>{"jan@example.cz"});
    SettingMailForm->CheckBox16->setChecked(false);
    // The handler is called directly after the state change. Afterwards entry 5 shows its plain
    // caption again.
    SettingMailForm->CheckBox16Click();
    EXPECT_EQ(pm[5].Caption, "Možnosti");
    SettingMailForm->ComboBox3->setEditText("Druhý");
    SettingMailForm->Button12Click();
    ASSERT_EQ(MailForm->Watcher.Servers.size(), 3u);
    // The new account lands at index 1 of the watcher's servers.
    EXPECT_EQ(MailForm->Watcher.Servers[1].AccountName, "Druhý");
    SettingMailForm->SpinEdit1->setValue(2);
    SettingMailForm->Button2Click();
    // 2 minutes gives 2 × 60 × 1000 = 120000 ms, and the same value is stored in the desk
    // settings.
    EXPECT_EQ(MailForm->Watcher.Timer.Interval(), 2u * 60 * 1000);
    EXPECT_EQ(desk->SettingMail.CheckMail, 2);
}

TEST_F(MailActionsTest, NewMailShowsTheNoticeWindow) {
    DeliverOne("Novinka");
    // GetMessage=1 makes the check that finds Novinka show the notice, carrying the configured
    // text.
    StartConnected("GetMessage=1\r\nMessageText=Máte poštu\r\n");
    ASSERT_NE(InfoMessageMailForm, nullptr);
    EXPECT_TRUE(InfoMessageMailForm->isVisible());
    EXPECT_EQ(InfoMessageMailForm->Text(), "Máte poštu");
    EXPECT_EQ(InfoMessageMailForm->InfoText->height(), 18);
}

}  // namespace
}  // namespace zuvtest

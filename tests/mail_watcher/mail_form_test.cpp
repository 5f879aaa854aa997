// The watcher window in the program: created by a connection coming up, checking at once and
// on its timer, stopped when the connection goes down, and closed safely during a check.
#include <QCoreApplication>
#include <QTimer>
#include <QLineEdit>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>

#include "mail/accounts/accounts.h"
#include "mail/watcher/mail_form.h"
#include "mail/watcher/mail_notice.h"
#include "mail/windows/message_windows.h"
#include <QPlainTextEdit>
#include "monitor/desk/desk_windows.h"
#include "tests/bar/desk_fixture.h"
#include "tests/mail_layer/mail_servers.h"

using namespace zuv;

namespace zuvtest {
namespace {

class MailFormTest : public DeskFixture {
protected:
    MailFormTest() {
        zuv::SetPlatformRoot(platform.str());
        zuv::CloseMemoryMailNotice();
        havePop3 = Pop3FromEnv(pop3, UniqueName());
        if (havePop3) WriteFile(platform / "services", "pop3 " + pop3.port + "\n");
    }
    ~MailFormTest() override {
        zuv::CloseMemoryMailNotice();
        zuv::SetPlatformRoot("");
    }
    void SetUp() override {
        if (!havePop3) GTEST_SKIP() << "the test mail servers are not running";
        AddEntries({"Připojení"});
    }
    // "Zuv.ini" with one POP3 account and the check on connection.
    void StartWithAccount(const std::string& mailOptions = "") {
        Start("[Setting]\r\nOneTarif=0\r\n[SettingMail]\r\nKontrola=1\r\nCheckMail=5\r\nGetIcon=1\r\n" + mailOptions);
        TMailEntries().StorePop3Account({"Seznam", pop3.host, pop3.user, pop3.pass});
    }
    void DeliverOne(const std::string& subject) {
        Deliver(pop3, "From: Jan Novák <jan@example.cz>\r\nTo: ja@example.cz\r\nSubject: " + subject +
                          "\r\nDate: Mon, 14 Dec 2026 08:00:00 +0100\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nText.\r\n");
    }
    Pop3Server pop3;
    bool havePop3 = false;
};

// Down: the timer stops; the watcher closes only when it shows no message.
TEST_F(MailFormTest, ConnectionUpChecksAtOnceAndDownStopsTheTimer) {
    for (int messages : {0, 1}) {
        SCOPED_TRACE(messages);
        if (messages) DeliverOne("Pozdrav");
        Journal().clear();
        StartWithAccount();
        SetState("Připojení", RASCS_Connected);
        Poll();
        ASSERT_NE(MailForm, nullptr);
        EXPECT_FALSE(MailForm->isVisible());
        EXPECT_EQ(MailForm->Watcher.Edit4, std::to_string(messages));
        EXPECT_EQ(MailForm->Watcher.Timer.Interval(), 300000u);
        EXPECT_TRUE(MailForm->Watcher.Timer.Enabled());

        Drop("Připojení");
        Poll();
        Settle();
        EXPECT_EQ(Lines("MAILTIMER"), (std::vector<std::string>{"MAILTIMER\t1", "MAILTIMER\t0"}));
        if (messages == 0) {
            EXPECT_EQ(MailForm, nullptr);
        } else {
            ASSERT_NE(MailForm, nullptr);
            EXPECT_FALSE(MailForm->Watcher.Timer.Enabled());
        }
        bar.reset();
        desk.reset();
        Settle();
        EXPECT_EQ(MailForm, nullptr);
    }
}

// The timer's check runs under the virtual clock while a connection is up.
TEST_F(MailFormTest, TimerChecksEveryCheckMailMinutes) {
    StartWithAccount();
    SetState("Připojení", RASCS_Connected);
    Poll();
    ASSERT_NE(MailForm, nullptr);
    EXPECT_EQ(MailForm->Watcher.Edit4, "0");
    DeliverOne("Po pěti minutách");
    clock.advance(5 * 60000);
    EXPECT_EQ(MailForm->Watcher.Edit4, "1");
    EXPECT_TRUE(MailForm->Watcher.Timer.Enabled());
}

// A window closed while its check waits stays until the check has returned, which then leaves
// the window alone; it is freed afterwards.
TEST_F(MailFormTest, WindowClosedDuringACheckIsFreedAfterTheCheck) {
    DeliverOne("Jedna");
    StartWithAccount();
    SetState("Připojení", RASCS_Connected);
    Poll();
    ASSERT_NE(MailForm, nullptr);
    OpenMailForm();
    TMailForm* form = MailForm;
    QTimer::singleShot(0, form, [form] { form->close(); });
    const std::string before = form->Watcher.Status;
    form->Zkontrolovat1Click();
    // The check ran to its end without touching the closed window's status.
    EXPECT_EQ(MailForm, form);
    EXPECT_TRUE(form->Watcher.Closed);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->Watcher.Status, "Probíhá odhlašování od serveru Seznam");
    EXPECT_FALSE(form->Watcher.Timer.Enabled());
    Settle();
    EXPECT_EQ(MailForm, nullptr);
}

// The row actions run over the watcher's client: header and content fill their windows, a
// deletion removes the message on the server and the check that follows lists the rest.
TEST_F(MailFormTest, RowActionsShowHeaderAndContentAndDelete) {
    DeliverOne("První");
    DeliverOne("Druhá");
    StartWithAccount();
    SetState("Připojení", RASCS_Connected);
    Poll();
    OpenMailForm();
    ASSERT_NE(MailForm, nullptr);
    ASSERT_EQ(MailForm->Watcher.Rows.size(), 2u);
    MailForm->Watcher.Selected = 0;
    const std::string subject = MailForm->Watcher.Rows[0].Subject;

    MailForm->Zobrazitzhlavzprvy1Click();
    ASSERT_NE(ShowHeaderForm, nullptr);
    EXPECT_NE(ShowHeaderForm->RichEdit->toPlainText().toStdString().find("Subject: " + subject), std::string::npos);

    MailForm->Zobrazitobsahzprvy1Click();
    ASSERT_NE(ShowMessageForm, nullptr);
    EXPECT_EQ(ShowMessageForm->MessageSubject, subject);
    EXPECT_EQ(MailForm->Watcher.Rows[0].Image, siReaded);
    EXPECT_EQ(MailForm->Watcher.Status, "Nečinný - Celkem je 2 nových zpráv");

    prompts->addAnswer("Opravdu chcete smazat", "Yes");
    MailForm->Smazatzprvu1Click();
    ASSERT_EQ(MailForm->Watcher.Rows.size(), 1u);
    EXPECT_NE(MailForm->Watcher.Rows[0].Subject, subject);
    EXPECT_EQ(MailForm->Watcher.Edit4, "1");
    EXPECT_FALSE(MailForm->Watcher.NetworkBusy());
}

// The window lists what the check found (and, with ZUV_SCREENSHOT_DIR set, is saved as a picture).
TEST_F(MailFormTest, WindowShowsTheListedMessages) {
    Deliver(pop3, "From: =?utf-8?Q?Jan_Nov=C3=A1k?= <jan@example.cz>\r\nTo: ja@example.cz\r\nSubject: "
                  "=?utf-8?Q?Faktura_za_prosinec?=\r\nDate: Mon, 14 Dec 2026 08:00:00 +0100\r\n\r\nText.\r\n");
    Deliver(pop3, "From: Eva Svobodová <eva@example.org>\r\nTo: ja@example.cz\r\nSubject: Schůzka v úterý\r\n"
                  "Date: Mon, 14 Dec 2026 09:15:00 +0100\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nText.\r\n");
    Deliver(pop3, "From: petr@example.com\r\nTo: ja@example.cz\r\nSubject: Re: Dovolená\r\n"
                  "Date: Mon, 14 Dec 2026 09:30:00 +0100\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nText.\r\n");
    StartWithAccount();
    SetState("Připojení", RASCS_Connected);
    Poll();
    OpenMailForm();
    ASSERT_NE(MailForm, nullptr);
    MailForm->Refresh();
    QTreeWidget* list = MailForm->ListView1;
    ASSERT_EQ(list->topLevelItemCount(), 3);
    std::vector<std::string> subjects;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list->topLevelItem(i)->text(0).toStdString(), "Seznam");
        subjects.push_back(list->topLevelItem(i)->text(2).toStdString());
    }
    std::sort(subjects.begin(), subjects.end());
    EXPECT_EQ(subjects, (std::vector<std::string>{"Faktura za prosinec", "Re: Dovolená", "Schůzka v úterý"}));
    EXPECT_EQ(MailForm->Edit4->text().toStdString(), "3");
    EXPECT_TRUE(MailForm->isVisible());
    if (const char* dir = std::getenv("ZUV_SCREENSHOT_DIR"); dir && *dir) {
        MailForm->resize(720, 300);
        Settle();
        MailForm->grab().save(QString::fromUtf8(dir) + "/mail-watcher.png");
    }
}

}  // namespace
}  // namespace zuvtest

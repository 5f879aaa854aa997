// The mail settings window: options applied or dropped, accounts and rules written at once,
// the default mail client, the tray links of a watcher, and the server tests against the
// loopback POP3 and SMTP servers.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <memory>

#include "mail/accounts/accounts.h"
#include "mail/settings/setting_mail_form.h"
#include "mail/settings/watcher_link.h"
#include "monitor/connections/rasconnections.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "tests/common/test_support.h"
#include "tests/mail_layer/mail_servers.h"

namespace zuv {
namespace {

// Each test writes Zuv.ini and the stored accounts into a temporary folder, answers prompts from a
// script and captures the journal. One active connection lets the server tests run without asking
// about a missing connection.
class SettingMailFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramDir(dir.str() + "/");
        prompts = std::make_shared<TScriptedPrompts>();
        SetPromptService(prompts);
        Journal().setCapture(true);
        Journal().clear();
        connections.ActiveCount = 1;
    }
    void TearDown() override {
        // The window in SettingMailForm is deleted before the program folder is reset.
        delete SettingMailForm;
        SetProgramDir("");
    }
    // Any window still held by SettingMailForm is deleted first; the new one works on the
    // fixture's `mail` and `connections`.
    TSettingMailForm* Open() {
        delete SettingMailForm;
        return new TSettingMailForm(nullptr, &mail, &connections);
    }
    std::vector<std::string> Lines(const std::string& kind) const {
        std::vector<std::string> out;
        for (const auto& l : Journal().lines())
            if (l.rfind(kind + "\t", 0) == 0) out.push_back(l);
        return out;
    }
    static std::vector<std::string> Items(QComboBox* box) {
        std::vector<std::string> out;
        for (int i = 0; i < box->count(); ++i) out.push_back(box->itemText(i).toStdString());
        return out;
    }
    // Reads the settings file from the temporary program folder.
    std::string Ini() const { return zuvtest::ReadFile(dir / "Zuv.ini"); }

    zuvtest::TempDir dir;
    std::shared_ptr<TScriptedPrompts> prompts;
    TSettingMail mail;
    TRasConnectionsList connections;
};

TEST_F(SettingMailFormTest, AccountsAreWrittenAtOnceWithTheirSecretsScrambled) {
    TSettingMailForm* f = Open();
    EXPECT_EQ(f->windowTitle().toStdString(), "Nastavení pošty");
    // The password field hides what is typed.
    EXPECT_EQ(f->Edit3->echoMode(), QLineEdit::Password);
    f->ComboBox3->setEditText("Seznam");
    f->ComboBox2->setEditText("pop.seznam.cz");
    f->Edit4->setText("jana");
    f->Edit3->setText("tajne-heslo");
    f->Button12Click();
    f->ComboBox3->setEditText("Atlas");
    f->ComboBox2->setEditText("pop.atlas.cz");
    // The second account is stored while the user and password fields still hold the first
    // account's values.
    f->Button12Click();
    // Both lists come back sorted, not in the order the entries were added.
    EXPECT_EQ(Items(f->ComboBox3), (std::vector<std::string>{"Atlas", "Seznam"}));
    EXPECT_EQ(Items(f->ComboBox2), (std::vector<std::string>{"pop.atlas.cz", "pop.seznam.cz"}));
    // The file holds neither the password nor the user name in plain text.
    EXPECT_EQ(Ini().find("tajne-heslo"), std::string::npos);
    EXPECT_EQ(Ini().find("jana"), std::string::npos);

    f = Open();  // a new window reads the file, shows no secrets until an account is chosen
    EXPECT_TRUE(f->Edit4->text().isEmpty());
    EXPECT_TRUE(f->Edit3->text().isEmpty());
    // Typing the name in lower case still selects the stored account and fills its host, user and
    // password.
    f->ComboBox3->setEditText("seznam");
    EXPECT_EQ(f->ComboBox2->currentText().toStdString(), "pop.seznam.cz");
    EXPECT_EQ(f->Edit4->text().toStdString(), "jana");
    EXPECT_EQ(f->Edit3->text().toStdString(), "tajne-heslo");
    // A prefix matches no item, so the fields keep their values.
    f->ComboBox3->setEditText("Sez");  // no item: nothing changes
    EXPECT_EQ(f->Edit4->text().toStdString(), "jana");

    f->ComboBox3->setEditText("Seznam");
    prompts->addAnswer("Opravdu mám smazat", "Yes");
    // Two confirmations: deleting the account, and also deleting its POP3 server entry.
    prompts->addAnswer("Mám smazat i pop3 server?", "Yes");
    f->Button13Click();
    EXPECT_EQ(Items(f->ComboBox3), std::vector<std::string>{"Atlas"});
    EXPECT_EQ(Items(f->ComboBox2), std::vector<std::string>{"pop.atlas.cz"});
    // The removal is already in the store, without any Apply.
    EXPECT_EQ(TMailEntries().Pop3AccountNames(), std::vector<std::string>{"Atlas"});
    EXPECT_EQ(TMailEntries().Pop3Hosts(), std::vector<std::string>{"pop.atlas.cz"});

    f->ComboBox5->setEditText("Odchozí");
    f->ComboBox4->setEditText("smtp.seznam.cz");
    f->Button16Click();
    // A lower-case name in the settings still selects the "Odchozí" account when the window opens.
    mail.SmtpServer = "odchozí";
    f = Open();  // the default SMTP account is chosen and shows its host
    EXPECT_EQ(f->ComboBox5->currentText().toStdString(), "Odchozí");
    EXPECT_EQ(f->ComboBox4->currentText().toStdString(), "smtp.seznam.cz");
}

TEST_F(SettingMailFormTest, CloseKeepsOnlySoundAndNoticeApplyCopiesEverything) {
    mail.CheckMail = 5;
    mail.SoundName = "";
    TSettingMailForm* f = Open();
    EXPECT_EQ(f->SpinEdit1->value(), 5);
    // The later Apply must copy -3 through as it is.
    f->SpinEdit1->setValue(-3);
    f->CheckBox2->setChecked(true);
    f->Edit2->setText("notify-send x");
    prompts->addAnswer("Vyberte zvukový soubor", "/tmp/zvuk.wav");
    f->Button1Click();
    prompts->addAnswer("Zadejte oznámení nové pošty", "Nová pošta!");
    f->Button4Click();
    // Closing keeps only the sound and the notice text; the interval, the message option and the
    // command are left unchanged.
    f->Button3Click();
    EXPECT_EQ(mail.SoundName, "/tmp/zvuk.wav");
    EXPECT_EQ(mail.MessageText, "Nová pošta!");
    EXPECT_EQ(mail.CheckMail, 5);
    EXPECT_FALSE(mail.GetMessage);
    EXPECT_EQ(mail.CommandText, "");

    f = Open();
    // The detailed notice starts from the default text even with one stored.
    prompts->addAnswer("Zadejte oznámení nové pošty", "Cancel");
    // The detailed notice prompt starts from the default text even though a notice is already
    // stored; the journal's INPUT line shows that text as a tab-separated field.
    f->Button5Click();
    EXPECT_NE(Lines("INPUT").back().find("\tPřišla nová pošta\t"), std::string::npos);
    f->SpinEdit1->setValue(-3);
    f->CheckBox2->setChecked(true);
    f->Edit2->setText("notify-send x");
    f->ComboBox5->setEditText("Odchozí");
    f->Button2Click();
    // Apply closes the window through a deferred deletion, so posted deletions are flushed before
    // the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(mail.CheckMail, -3);
    EXPECT_TRUE(mail.GetMessage);
    EXPECT_EQ(mail.CommandText, "notify-send x");
    EXPECT_EQ(mail.SmtpServer, "Odchozí");
    EXPECT_EQ(SettingMailForm, nullptr) << "Použít closes the window";
    // Applied options stay in `mail`; none of them is written to the file.
    EXPECT_EQ(Ini().find("CheckMail"), std::string::npos) << "nothing goes to the file";
}

TEST_F(SettingMailFormTest, RulesLoadAndStoreTheirEffects) {
    TSettingMailForm* f = Open();
    f->ComboBox1->setEditText("boss@firma.cz");
    prompts->addAnswer("Zadejte oznámení nové pošty", "Šéf píše");
    // Entering a notice text ticks CheckBox9.
    f->Button8Click();
    EXPECT_TRUE(f->CheckBox9->isChecked());
    prompts->addAnswer("Zadejte adresu pro přesměrování", "");
    // An empty forwarding address leaves CheckBox13 unticked.
    f->Button15Click();
    EXPECT_FALSE(f->CheckBox13->isChecked());
    // Ticking forwarding without an address stores no forwarding.
    f->CheckBox13->setChecked(true);  // ticked without an address: stores no forwarding
    f->CheckBox14->setChecked(true);
    f->Button9Click();
    const SenderRule rule = TMailEntries().ReadSenderRule("boss@firma.cz");
    EXPECT_EQ(rule.Message, "Šéf píše");
    EXPECT_EQ(rule.ForwardAddress, "");
    EXPECT_TRUE(rule.Delete);
    EXPECT_EQ(Items(f->ComboBox1), std::vector<std::string>{"boss@firma.cz"});

    // Typing an address with no stored rule clears the boxes and RuleMessage.
    f->ComboBox1->setEditText("jiny@firma.cz");  // no stored rule clears the boxes
    EXPECT_FALSE(f->CheckBox9->isChecked());
    EXPECT_FALSE(f->CheckBox14->isChecked());
    EXPECT_TRUE(f->RuleMessage.empty());
    // Going back to the stored address reloads its effects; forwarding stays unticked because no
    // address was stored.
    f->ComboBox1->setEditText("boss@firma.cz");
    EXPECT_TRUE(f->CheckBox9->isChecked());
    EXPECT_TRUE(f->CheckBox14->isChecked());
    EXPECT_FALSE(f->CheckBox13->isChecked());

    prompts->addAnswer("Opravdu mám smazat", "No");
    // A declined deletion keeps the rule; only "Yes" removes it from the store and from the list.
    f->Button10Click();
    EXPECT_EQ(TMailEntries().SenderAddresses().size(), 1u);
    prompts->addAnswer("Opravdu mám smazat", "Yes");
    f->Button10Click();
    EXPECT_TRUE(TMailEntries().SenderAddresses().empty());
    EXPECT_EQ(f->ComboBox1->count(), 0);
}

// A watcher that records what the window asks of it.
class FakeWatcher : public TSettingMailWatcher {
public:
    void SetCheckInterval(int ms) override { intervals.push_back(ms); }
    // Always false, so every account the window stores is passed to AddAccount.
    bool HasAccount(const std::string&) const override { return false; }
    void AddAccount(const std::string& n) override { accounts.push_back(n); }
    void RemoveAccount(const std::string&) override {}
    bool HasWatchedAddress(const std::string& a) const override {
        return std::find(watched.begin(), watched.end(), a) != watched.end();
    }
    void AddWatchedAddress(const std::string& a) override { watched.push_back(a); }
    // Removes every equal entry from the watched list.
    void RemoveWatchedAddress(const std::string& a) override { std::erase(watched, a); }
    // Records the addresses of one rebuild, in order, as a single string.
    void RebuildTrayLinks(const std::vector<std::string>& addresses) override {
        std::string s = "rebuild";
        for (const auto& a : addresses) s += " " + a;
        trayCalls.push_back(s);
    }
    void RemoveTrayLinks() override { trayCalls.push_back("remove"); }

    std::vector<int> intervals;
    std::vector<std::string> accounts, watched, trayCalls;
};

TEST_F(SettingMailFormTest, WatcherGetsIntervalAccountsAddressesAndTrayLinks) {
    FakeWatcher watcher;
    // The source returns the local watcher; it is reset at the end so no later test reaches the
    // destroyed object.
    SetSettingMailWatcherSource([&watcher] { return &watcher; });
    mail.MenuInsert = false;
    TSettingMailForm* f = Open();  // MenuInsert off: the links are removed at opening
    EXPECT_EQ(watcher.trayCalls, std::vector<std::string>{"remove"});
    f->ComboBox1->setEditText("boss@firma.cz");
    // With MenuInsert off, storing a rule leaves the tray links alone, though the address is still
    // added to the watched list.
    f->Button9Click();  // MenuInsert off: the links stay as they are
    EXPECT_EQ(watcher.trayCalls.size(), 1u);
    mail.MenuInsert = true;
    f->ComboBox1->setEditText("x@y.cz");
    f->Button9Click();
    // Each store rebuilds the links with all watched addresses, even when nothing changed.
    f->Button9Click();  // stored again: rebuilt even when nothing changes
    EXPECT_EQ(watcher.watched, (std::vector<std::string>{"boss@firma.cz", "x@y.cz"}));
    EXPECT_EQ(watcher.trayCalls, (std::vector<std::string>{"remove", "rebuild boss@firma.cz x@y.cz",
                                                           "rebuild boss@firma.cz x@y.cz"}));
    f->CheckBox16->setChecked(true);
    f->CheckBox16Click();
    f->CheckBox16->setChecked(false);
    f->CheckBox16Click();
    EXPECT_EQ(watcher.trayCalls.back(), "remove");
    // Ticking and unticking CheckBox16 makes two more tray calls, the last a removal.
    EXPECT_EQ(watcher.trayCalls.size(), 5u);
    f->ComboBox3->setEditText("Nový");
    f->Button12Click();
    EXPECT_EQ(watcher.accounts, std::vector<std::string>{"Nový"});
    // Applying an interval of 0 passes nothing to the watcher; 7 minutes is passed as 7 × 60 ×
    // 1000 = 420000 ms.
    f->SpinEdit1->setValue(0);
    f->Button2Click();
    f = Open();
    f->SpinEdit1->setValue(7);
    f->Button2Click();
    EXPECT_EQ(watcher.intervals, std::vector<int>{7 * 60 * 1000});
    SetSettingMailWatcherSource(nullptr);
}

TEST_F(SettingMailFormTest, NoDefaultClientShowsTheBoxAndKeepsTheCommand) {
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The folder holds no xdg-mime, so looking up the default client at opening fails.
    setenv("PATH", dir.str().c_str(), 1);  // no xdg-mime at all
    mail.DefaultClient = true;
    mail.EmailClient = "mutt";
    TSettingMailForm* f = Open();
    // PATH is restored right after the window opens, which is when the lookup the test checks
    // takes place.
    setenv("PATH", oldPath.c_str(), 1);
    // The stored command is kept in the field, and an error box is shown.
    EXPECT_EQ(f->Edit1->text().toStdString(), "mutt");
    EXPECT_EQ(Lines("BOX"), std::vector<std::string>{"BOX\tChyba\terror\tOK\tProblémy s registrem!\tOK"});
}

TEST_F(SettingMailFormTest, Pop3TestShowsTheTranscriptWithoutThePassword) {
    zuvtest::Pop3Server server;
    if (!zuvtest::Pop3FromEnv(server, zuvtest::UniqueName())) GTEST_SKIP() << "no POP3 test server";
    zuvtest::Deliver(server, "From: a@b.cz\nSubject: x\n\nbody\n");
    TSettingMailForm* f = Open();
    // A service name stands as the SMTP port, which this POP3 test does not use.
    f->SetPorts(server.port, "smtp");
    f->ComboBox2->setEditText(QString::fromStdString(server.host));
    f->Edit4->setText(QString::fromStdString(server.user));
    f->Edit3->setText(QString::fromStdString(server.pass));
    f->Button14Click();
    std::string transcript = f->Memo1->toPlainText().toStdString();
    EXPECT_NE(transcript.find("PASS ********"), std::string::npos) << transcript;
    // "+OK 1 " is the STAT reply for the one delivered message.
    EXPECT_NE(transcript.find("+OK 1 "), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find(server.pass), std::string::npos);
    EXPECT_TRUE(Lines("BOX").empty());

    f->Edit3->setText("spatne-heslo-123");  // a wrong password shows only in the transcript
    // A wrong password gives an -ERR line in the transcript, shows no box, and the password is
    // masked there too.
    f->Button14Click();
    transcript = f->Memo1->toPlainText().toStdString();
    EXPECT_NE(transcript.find("-ERR"), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("spatne-heslo-123"), std::string::npos);
    EXPECT_TRUE(Lines("BOX").empty());
}

TEST_F(SettingMailFormTest, UnreachableServerShowsTheBoxAndNoDialMeansNoTest) {
    TSettingMailForm* f = Open();
    // Port 1 on the loopback host accepts nothing, so the POP3 test cannot connect.
    f->SetPorts("1", "1");
    f->ComboBox2->setEditText("127.0.0.1");
    f->Edit3->setText("heslo-xyz");
    f->Button14Click();
    const auto boxes = Lines("BOX");
    ASSERT_EQ(boxes.size(), 1u);
    // The expected text holds a literal backslash and "r" as the journal records the box's line
    // break.
    EXPECT_EQ(boxes[0].rfind("BOX\tUpozornění\twarning\tOK\tBohužel se nepodařilo připojit na server 127.0.0.1\\rVyskytla se chyba: ", 0), 0u)
        << boxes[0];
    EXPECT_EQ(boxes[0].find("heslo-xyz"), std::string::npos);

    connections.ActiveCount = 0;
    Journal().clear();
    // Declining to test without an active connection: one box line is recorded and Memo2 stays
    // empty, so no SMTP session took place.
    prompts->addAnswer("Není aktivní žádné připojení", "No");
    f->Button18Click();
    EXPECT_EQ(Lines("BOX").size(), 1u);
    EXPECT_TRUE(f->Memo2->toPlainText().isEmpty());
}

TEST_F(SettingMailFormTest, SmtpTestGreetsAndQuits) {
    zuvtest::SmtpServer server;
    if (!zuvtest::SmtpFromEnv(server)) GTEST_SKIP() << "no SMTP test server";
    TSettingMailForm* f = Open();
    f->SetPorts("pop3", server.port);
    f->ComboBox4->setEditText(QString::fromStdString(server.host));
    f->Button18Click();
    const std::string transcript = f->Memo2->toPlainText().toStdString();
    // The transcript must show the 220 greeting, the HELO sent, and the 221 reply to QUIT.
    EXPECT_NE(transcript.find("220"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("HELO"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("221"), std::string::npos) << transcript;
    EXPECT_TRUE(Lines("BOX").empty());
}

}  // namespace
}  // namespace zuv

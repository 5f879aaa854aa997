// Windows whose mail client waits for its server while the event loop runs: the user closes
// the window or the window that owns it, presses the same button again, or quits the program
// from inside the stalled command's wait. The servers are scripted, or a socket that never
// answers; the action is fired from the event loop, as a click would be.
#include <QAction>
#include <QCoreApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "mail/accounts/accounts.h"
#include "mail/compose/reply_form.h"
#include "mail/settings/setting_mail_form.h"
#include "mail/watcher/mail_form.h"
#include "mail/windows/message_windows.h"
#include "platform/mail/pop3.h"
#include "platform/mail/smtp.h"
#include "platform/ras/store.h"
#include "tests/bar/desk_fixture.h"
#include "tests/mail_layer/mail_servers.h"
#include "tests/mail_layer/scripted_transport.h"

using namespace zuv;

namespace zuvtest {
namespace {

// An SMTP server's answers up to the one it never gives.
const std::string kSmtpGreeting = "220 ready\r\n";
const std::string kSmtpUpToData = kSmtpGreeting + "250 hi\r\n250 sender ok\r\n250 recipient ok\r\n354 go on\r\n";

// An SMTP server on loopback that takes every message and answers its end `lateMs` late, with
// `answer`.
class SlowSmtpServer : public LoopbackServer {
public:
    explicit SlowSmtpServer(int lateMs, std::string answer = "250 queued")
        : lateMs_(lateMs), answer_(std::move(answer)) {
        Start();
    }
    ~SlowSmtpServer() override { Stop(); }
    // The messages taken so far.
    std::vector<std::string> Messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    void Talk(int fd) override {
        Say(fd, "220 ready\r\n");
        for (std::string line; ReadLine(fd, line);) {
            if (line.rfind("DATA", 0) == 0) {
                Say(fd, "354 go on\r\n");
                std::string data;
                while (ReadLine(fd, line) && line != ".\r\n") data += line;
                for (int waited = 0; waited < lateMs_ && !Stopping(); waited += 20)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                {
                    std::lock_guard lock(mutex_);
                    messages_.push_back(data);
                }
                Say(fd, answer_ + "\r\n");
            } else if (line.rfind("QUIT", 0) == 0) {
                Say(fd, "221 bye\r\n");
                return;
            } else {
                Say(fd, "250 ok\r\n");
            }
        }
    }
    const int lateMs_;
    const std::string answer_;
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

class WaitingClientsTest : public DeskFixture {
protected:
    void SetUp() override {
        AddEntries({"Připojení"});
        SetState("Připojení", RASCS_Connected);
        Boot();
    }
    void TearDown() override {
        SetMailPumpHook(nullptr);
        Settle();
    }
    // The program with a connection up, the watcher window and one SMTP account, the default;
    // `entries` stores more before the watcher reads them.
    void Boot(const std::function<void()>& entries = {}) {
        bar.reset();
        desk.reset();
        Settle();
        Journal().clear();
        // The record of the counted call the last run left is no question for this one.
        std::filesystem::remove(program / "Tmp.dat");
        Start("[Setting]\r\nOneTarif=0\r\n[SettingMail]\r\nKontrola=0\r\nSmtpServer=Odchozí\r\n");
        TMailEntries().StoreSmtpAccount({"Odchozí", "127.0.0.1"});
        if (entries) entries();
        Poll();
        new TMailForm(desk.get(), &desk->RasConnectionsList, &desk->SettingMail);
        pumps = 0;
        atWait = nullptr;
        SetMailPumpHook([this] {
            ++pumps;
            if (atWait) QTimer::singleShot(0, std::exchange(atWait, nullptr));
            QCoreApplication::processEvents();
        });
    }
    // A server that says `said` and then nothing more; a wait on it gives up after 1000 pumps.
    static std::shared_ptr<TScript> Stalling(const std::string& said) {
        auto script = std::make_shared<TScript>();
        script->incoming = said;
        script->silent = true;
        script->silentPumps = 1000;
        return script;
    }
    // The compose window filled with a message, sending to a scripted server.
    static void Fill(TReplyForm* form, const std::shared_ptr<TScript>& script) {
        form->Engine.Smtp.SetTransport(std::make_unique<TScriptedTransport>(script));
        form->ComboBox1->setCurrentIndex(form->ComboBox1->findText("Odchozí"));
        Write(form);
    }
    static void Write(TReplyForm* form) {
        form->Edit1->setText("ja@example.cz");
        form->Edit2->setText("ty@example.net");
        form->Edit3->setText("Pozdrav");
        form->Memo1->setPlainText("Dobrý den");
    }
    // The entry dials with a stored user name and password, asking nothing.
    static void StoreTheEntrysLogin() {
        ras::Update([](ras::State& s) {
            s.entries.front().dial.userName = "jan";
            s.entries.front().dial.password = "tajne";
            s.entries.front().dial.hasPassword = true;
            return true;
        });
    }
    // The boxes shown since the journal was cleared: one for each text, in order, each holding it.
    void ExpectBoxes(const std::vector<std::string>& texts) const {
        const auto boxes = Lines("BOX");
        EXPECT_EQ(boxes.size(), texts.size()) << (boxes.empty() ? "no box" : boxes.back());
        for (size_t i = 0; i < std::min(boxes.size(), texts.size()); ++i)
            EXPECT_NE(boxes[i].find(texts[i]), std::string::npos) << boxes[i];
    }
    // Runs `action` from the event loop inside the first wait of a mail client that follows.
    void AtTheWait(std::function<void()> action) { atWait = std::move(action); }

    int pumps = 0;
    std::function<void()> atWait;
};

// The compose window, or the window that owns it, closed while its send waits for the greeting,
// for the answer to the data, or for the answer to MAIL FROM of a second message on the kept
// session: a close is not "Zrušit". The send goes on, the server's late answers take the
// message, the send says so while the compose window is still seen and asks nothing more, and
// the window is freed only after it.
TEST_F(WaitingClientsTest, ASendGoesOnThroughTheCloseOfItsWindowOrOfItsOwner) {
    enum Owner { Watcher, MessageWindow };
    struct Close {
        const char* name;
        Owner owner;
        bool ownerGoes;
        bool seen;  // the compose window is still seen when the send ends
        std::function<void(TReplyForm* form, QWidget* owner)> act;
    };
    const Close closes[] = {
        {"its Zavřít button", Watcher, false, false, [](TReplyForm* form, QWidget*) { form->Button4->click(); }},
        {"the watcher that owns it closed", Watcher, true, true, [](TReplyForm*, QWidget* owner) { owner->close(); }},
        {"the message window that owns its reply closed", MessageWindow, true, true,
         [](TReplyForm*, QWidget* owner) { owner->close(); }},
    };
    struct Stage {
        const char* name;
        std::string said;  // by the server before it stalls
        std::string rest;  // by the server once the window was closed
        bool second;       // the stalled send is the second message on the session kept open
    };
    const std::string firstMessage = kSmtpUpToData + "250 queued\r\n";
    const Stage stages[] = {
        {"the greeting", "", kSmtpUpToData + "250 queued\r\n", false},
        {"the end of the data", kSmtpUpToData, "250 queued\r\n", false},
        {"MAIL FROM of a second message", firstMessage, "250 sender ok\r\n250 recipient ok\r\n354 go on\r\n250 queued\r\n",
         true},
    };
    for (const Close& c : closes) {
        for (const Stage& stage : stages) {
            SCOPED_TRACE(std::string(c.name) + ", waiting for " + stage.name);
            Boot();
            QPointer<QWidget> owner = MailForm;
            if (c.owner == MessageWindow) {
                auto* view = new TShowMessageForm(MailForm, nullptr);
                view->show();
                owner = view;
                view->Button3->click();  // "Odpovědět" opens the compose window, owned by the view
            } else {
                OpenReplyForm(MailForm, "Odchozí", {});
            }
            ASSERT_NE(ReplyForm, nullptr);
            ASSERT_EQ(ReplyForm->parentWidget(), owner.data());
            QPointer<TReplyForm> form = ReplyForm;
            auto script = Stalling(stage.said);
            Fill(form, script);
            if (stage.second) {
                prompts->addAnswer("Chcete napsat", "Yes");
                form->Button1->click();
                Write(form);
            }
            const size_t boxes = Lines("BOX").size();
            AtTheWait([&] {
                c.act(form, owner);
                script->incoming += stage.rest;  // the server answers late
            });
            EXPECT_TRUE(form->Button1Click());
            ASSERT_FALSE(form.isNull());
            // The whole message went out on the one connection (and the compose window's own
            // close, carried out as the send returned, ended the session).
            const std::string& sent = script->written;
            EXPECT_TRUE(sent.ends_with("\r\n.\r\n") || sent.ends_with("\r\n.\r\nQUIT\r\n")) << sent;
            EXPECT_EQ(script->opens, 1);
            const auto shown = Lines("BOX");
            ASSERT_EQ(shown.size(), boxes + (c.seen ? 1 : 0));
            if (c.seen) {
                EXPECT_NE(shown.back().find("Zpráva byla odeslána"), std::string::npos) << shown.back();
            }
            Settle();
            EXPECT_TRUE(form.isNull());
            EXPECT_EQ(owner.isNull(), c.ownerGoes);
            EXPECT_EQ(ReplyForm, nullptr);
        }
    }
}

// A window closed while its send waits is freed after the send, also with an event queued for
// it and for its owner when the send returns: the compose window closed with "Zavřít", or the
// watcher that owns it closed.
TEST_F(WaitingClientsTest, WindowsClosedWhileASendWaitsAreFreedWithEventsQueuedForThem) {
    struct Close {
        const char* name;
        bool ownerGoes;
    };
    for (const Close& c : {Close{"the compose window's Zavřít", false}, Close{"the watcher that owns it closed", true}}) {
        SCOPED_TRACE(c.name);
        Boot();
        QPointer<QWidget> owner = MailForm;
        OpenReplyForm(MailForm, "Odchozí", {});
        QPointer<TReplyForm> form = ReplyForm;
        auto script = Stalling("");
        Fill(form, script);
        // After each turn of the wait an event is queued for each window, as paint and timer
        // events are in a busy program: one waits for each as the send returns.
        SetMailPumpHook([&] {
            ++pumps;
            if (atWait) QTimer::singleShot(0, std::exchange(atWait, nullptr));
            QCoreApplication::processEvents();
            for (QWidget* w : {static_cast<QWidget*>(form.data()), owner.data()})
                if (w) QCoreApplication::postEvent(w, new QEvent(QEvent::User));
        });
        AtTheWait([&] {
            if (c.ownerGoes) owner->close();
            else form->Button4->click();
        });
        form->Button1->click();
        EXPECT_EQ(script->closes, 1);
        Settle();
        EXPECT_TRUE(form.isNull());
        EXPECT_EQ(owner.isNull(), c.ownerGoes);
    }
}

// "Odeslat" pressed again while the send waits does nothing: the one send runs to its end (here
// the server's time-out), with its one error box and one question, whose No closes the window.
TEST_F(WaitingClientsTest, SendPressedAgainWhileTheSendWaitsDoesNothing) {
    OpenReplyForm(MailForm, "Odchozí", {});
    QPointer<TReplyForm> form = ReplyForm;
    auto script = Stalling(kSmtpGreeting);
    Fill(form, script);
    prompts->addAnswer("Chcete napsat", "No");
    AtTheWait([&] { form->Button1->click(); });
    form->Button1->click();
    ASSERT_FALSE(form.isNull());
    EXPECT_EQ(script->opens, 1);
    EXPECT_EQ(script->written.find("HELO"), script->written.rfind("HELO"));
    const auto boxes = Lines("BOX");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("Nastala chyba při odesílání pošty"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[1].find("Chcete napsat další zprávu?"), std::string::npos) << boxes[1];
    Settle();
    EXPECT_TRUE(form.isNull());
}

// "Nová zpráva" pressed while the send waits, in the compose window or in the watcher's menu,
// is refused as "Odeslat" is: the window keeps the message it sends, and what the user writes
// into it is not wiped when the send ends.
TEST_F(WaitingClientsTest, NewMessageIsRefusedWhileTheSendWaits) {
    struct Press {
        const char* name;
        std::function<void(TReplyForm* form)> act;
    };
    const Press presses[] = {
        {"the compose window's Nová zpráva", [](TReplyForm* form) { form->Button6->click(); }},
        {"the watcher's Nová zpráva", [](TReplyForm*) {
             for (QAction* a : MailForm->findChildren<QAction*>())
                 if (a->text() == QStringLiteral("&Nová zpráva")) a->trigger();
         }},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.name);
        Boot();
        OpenReplyForm(MailForm, "Odchozí", {});
        QPointer<TReplyForm> form = ReplyForm;
        auto script = Stalling(kSmtpGreeting);
        Fill(form, script);
        prompts->addAnswer("Chcete napsat", "No");
        std::vector<std::string> shown;  // what the window holds after the press
        AtTheWait([&] {
            p.act(form);
            shown = {form->Edit1->text().toStdString(), form->Edit2->text().toStdString(),
                     form->Edit3->text().toStdString(), form->Memo1->toPlainText().toStdString()};
        });
        form->Button1->click();
        EXPECT_EQ(shown, (std::vector<std::string>{"ja@example.cz", "ty@example.net", "Pozdrav", "Dobrý den"}));
        EXPECT_EQ(ReplyForm, form.data());
        Settle();
    }
}

// The watcher closed with "Zavřít" while its compose window sends, and opened again from the
// main window ("Soubor > Zprávy") a moment later or not at all: the close is not "Zrušit". The
// send goes on (after the dial, when the line was being dialled) and tells its result: the
// message reaches the server, or the failure box is shown when the server never answers. The
// question follows only when the watcher was opened again; otherwise the watcher and its
// compose window close after the send.
TEST_F(WaitingClientsTest, ComposeSendGoesOnWhenItsWatcherIsClosed) {
    struct Stage {
        const char* name;
        bool dials;     // no line is up: "Ano" to the question, and the user acts while it dials
        bool answers;   // the server answers at last (else it never does: the send times out)
        bool reopened;  // the watcher opened again after its close
        std::vector<std::string> boxes;  // their texts, in order
    };
    const std::string dialQuestion = "Není aktivní žádné připojení. Chcete se připojit?";
    const Stage stages[] = {
        {"closed while the line is dialled, opened again", true, true, true,
         {dialQuestion, "Zpráva byla odeslána", "Chcete napsat další zprávu?"}},
        {"closed while the line is dialled", true, true, false, {dialQuestion, "Zpráva byla odeslána"}},
        {"closed while the answer to the data waits, opened again", false, true, true,
         {"Zpráva byla odeslána", "Chcete napsat další zprávu?"}},
        {"closed while the answer to the data waits", false, true, false, {"Zpráva byla odeslána"}},
        {"closed while the answer to the data waits, which never comes", false, false, false,
         {"Nastala chyba při odesílání pošty"}},
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.name);
        Boot();
        StoreTheEntrysLogin();
        desk->findChild<QAction*>("Zpravy1")->trigger();  // "Soubor > Zprávy"
        QPointer<TMailForm> watcher = MailForm;
        ASSERT_TRUE(watcher->isVisible());
        for (QAction* a : watcher->findChildren<QAction*>())
            if (a->text() == QStringLiteral("&Nová zpráva")) a->trigger();
        QPointer<TReplyForm> form = ReplyForm;
        ASSERT_FALSE(form.isNull());
        // The server says all up to the answer to the data at once, and that answer once the
        // watcher was closed (or never).
        auto smtp = Stalling(kSmtpUpToData);
        Fill(form, smtp);
        auto close = [&] {
            ASSERT_TRUE(form->Sending());
            watcher->Button3->click();  // "&Zavřít"
            EXPECT_FALSE(watcher->isVisible());
            if (stage.reopened) desk->findChild<QAction*>("Zpravy1")->trigger();
            if (stage.answers) smtp->incoming += "250 queued\r\n221 bye\r\n";
        };
        if (stage.dials) {
            Drop("Připojení");
            Poll();
            prompts->addAnswer("Není aktivní žádné připojení", "Yes");
            // Once the dial has begun, the user acts; then the line comes up.
            QTimer::singleShot(0, [&] {
                ASSERT_TRUE(LineUp("Připojení"));
                close();
                SetState("Připojení", RASCS_Connected);
                Poll();
            });
        } else {
            AtTheWait(close);
        }
        prompts->addAnswer("Chcete napsat", "No");
        Journal().clear();
        EXPECT_EQ(form->Button1Click(), stage.answers);
        ExpectBoxes(stage.boxes);
        EXPECT_EQ(smtp->opens, 1);
        EXPECT_NE(smtp->written.find("\r\n.\r\n"), std::string::npos) << smtp->written;
        Settle();
        EXPECT_TRUE(form.isNull());  // "Ne" closed it, or it went with its watcher
        EXPECT_EQ(watcher.isNull(), !stage.reopened);
        if (stage.reopened) {
            EXPECT_EQ(MailForm, watcher.data());
            EXPECT_TRUE(watcher->isVisible());
        }
    }
}

// On real Qt timers, with a real SMTP server on loopback that answers the end of the message
// 2 s late: the watcher's "Zavřít" 0.3 s into the send (and the watcher opened again 1 s later,
// or not), or "Zavřít" while the line is dialled. The message reaches the server each time and
// the send says so; the watcher that was not opened again goes with its compose window after it.
TEST_F(WaitingClientsTest, OnRealTimersTheWatchersCloseLetsTheSendReachTheServer) {
    struct Case {
        const char* name;
        bool dials;     // no line is up: the send dials first, and the watcher is closed meanwhile
        bool reopened;  // the watcher opened again 1 s after its close
        std::vector<std::string> boxes;
    };
    const std::string dialQuestion = "Není aktivní žádné připojení. Chcete se připojit?";
    const Case cases[] = {
        {"closed during the send", false, false, {"Zpráva byla odeslána"}},
        {"closed during the send, opened again 1 s later", false, true,
         {"Zpráva byla odeslána", "Chcete napsat další zprávu?"}},
        {"closed while the line is dialled", true, false, {dialQuestion, "Zpráva byla odeslána"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boot();
        SetMailPumpHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); });
        SlowSmtpServer server(2000);
        WriteFile(platform / "services", "smtp " + server.port + "\n");
        StoreTheEntrysLogin();
        desk->findChild<QAction*>("Zpravy1")->trigger();  // "Soubor > Zprávy"
        QPointer<TMailForm> watcher = MailForm;
        for (QAction* a : watcher->findChildren<QAction*>())
            if (a->text() == QStringLiteral("&Nová zpráva")) a->trigger();
        QPointer<TReplyForm> form = ReplyForm;
        ASSERT_FALSE(form.isNull());
        form->ComboBox1->setCurrentIndex(form->ComboBox1->findText("Odchozí"));
        Write(form);
        QTimer::singleShot(300, [&] { watcher->Button3->click(); });  // "&Zavřít"
        if (c.reopened) QTimer::singleShot(1300, [&] { desk->findChild<QAction*>("Zpravy1")->trigger(); });
        if (c.dials) {
            Drop("Připojení");
            Poll();
            prompts->addAnswer("Není aktivní žádné připojení", "Yes");
            // The line comes up 0.6 s into the dial, after the watcher's close.
            QTimer::singleShot(600, [&] {
                SetState("Připojení", RASCS_Connected);
                Poll();
            });
        }
        prompts->addAnswer("Chcete napsat", "No");
        Journal().clear();
        EXPECT_TRUE(form->Button1Click());
        const auto messages = server.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("Subject: Pozdrav"), std::string::npos) << messages[0];
        ExpectBoxes(c.boxes);
        Settle();
        EXPECT_TRUE(form.isNull());
        EXPECT_EQ(watcher.isNull(), !c.reopened);
    }
}

// On real Qt timers, with a real SMTP server on loopback that answers the end of the message
// 2 s late: the compose window's own "Zavřít" 0.3 s into the send. The window hides at once and
// the send goes on; the message taken, nothing is confirmed nor asked of a window no longer
// seen. Refused instead, the failure box is shown all the same. The window goes after the send.
TEST_F(WaitingClientsTest, OnRealTimersTheComposeWindowsOwnCloseLeavesOnlyAFailureToTell) {
    struct Case {
        const char* name;
        std::string answer;  // to the end of the message
        bool sent;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"the message taken", "250 queued", true, {}},
        {"the message refused", "554 refused", false, {"Nastala chyba při odesílání pošty"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boot();
        SetMailPumpHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); });
        SlowSmtpServer server(2000, c.answer);
        WriteFile(platform / "services", "smtp " + server.port + "\n");
        OpenReplyForm(MailForm, "Odchozí", {});
        QPointer<TReplyForm> form = ReplyForm;
        ASSERT_FALSE(form.isNull());
        ASSERT_TRUE(form->isVisible());
        form->ComboBox1->setCurrentIndex(form->ComboBox1->findText("Odchozí"));
        Write(form);
        bool hidden = false;
        QTimer::singleShot(300, form, [&] {
            form->Button4->click();  // "&Zavřít"
            hidden = !form->isVisible();
        });
        Journal().clear();
        EXPECT_EQ(form->Button1Click(), c.sent);
        EXPECT_TRUE(hidden);
        EXPECT_EQ(server.Messages().size(), 1u);
        ExpectBoxes(c.boxes);
        Settle();
        EXPECT_TRUE(form.isNull());
        EXPECT_EQ(ReplyForm, nullptr);
    }
}

// The mail settings window closed with "Zavřít" while its POP3 test waits for the message list
// or its SMTP test for the answer to HELO: the test ends at once, no box follows, and the
// window is freed after the test has returned.
TEST_F(WaitingClientsTest, SettingsWindowClosedWhileItsTestWaits) {
    struct Test {
        const char* name;
        bool pop3;
        std::string said;
    };
    const Test tests[] = {
        {"POP3, LIST stalls", true, kPop3LoggedIn},
        {"SMTP, HELO stalls", false, kSmtpGreeting},
    };
    for (const Test& t : tests) {
        SCOPED_TRACE(t.name);
        Boot();
        ShowSettingMailForm(desk.get(), &desk->SettingMail, &desk->RasConnectionsList);
        QPointer<TSettingMailForm> form = SettingMailForm;
        auto script = Stalling(t.said);
        if (t.pop3) form->Pop3->SetTransport(std::make_unique<TScriptedTransport>(script));
        else form->Smtp->SetTransport(std::make_unique<TScriptedTransport>(script));
        form->ComboBox2->setEditText("pop.example.cz");
        form->ComboBox4->setEditText("smtp.example.cz");
        form->Edit4->setText("jan");
        form->Edit3->setText("tajne");
        AtTheWait([&] { form->Button3->click(); });
        (t.pop3 ? form->Button14 : form->Button18)->click();
        EXPECT_LT(pumps, 10);
        ASSERT_FALSE(form.isNull());
        EXPECT_NE(script->written.find(t.pop3 ? "LIST" : "HELO"), std::string::npos) << script->written;
        EXPECT_EQ(script->closes, 1);
        EXPECT_TRUE(Lines("BOX").empty()) << Lines("BOX").front();
        Settle();
        EXPECT_TRUE(form.isNull());
        EXPECT_EQ(SettingMailForm, nullptr);
    }
}

// Quitting (the main window closed, its question answered Yes) while a compose window sends or
// a settings window tests: the waiting client ends at once and no box follows the question.
TEST_F(WaitingClientsTest, QuittingEndsEveryWaitingWindowClient) {
    struct Wait {
        const char* name;
        std::function<void(const std::shared_ptr<TScript>&)> start;
    };
    const Wait waits[] = {
        {"a compose window's send",
         [](const std::shared_ptr<TScript>& script) {
             OpenReplyForm(MailForm, "Odchozí", {});
             Fill(ReplyForm, script);
             ReplyForm->Button1->click();
         }},
        {"the settings window's POP3 test",
         [this](const std::shared_ptr<TScript>& script) {
             ShowSettingMailForm(desk.get(), &desk->SettingMail, &desk->RasConnectionsList);
             SettingMailForm->Pop3->SetTransport(std::make_unique<TScriptedTransport>(script));
             SettingMailForm->Button14->click();
         }},
        {"the settings window's SMTP test",
         [this](const std::shared_ptr<TScript>& script) {
             ShowSettingMailForm(desk.get(), &desk->SettingMail, &desk->RasConnectionsList);
             SettingMailForm->Smtp->SetTransport(std::make_unique<TScriptedTransport>(script));
             SettingMailForm->Button18->click();
         }},
    };
    for (const Wait& w : waits) {
        SCOPED_TRACE(w.name);
        Boot();
        prompts->addAnswer("Máte aktivní připojení", "Yes");
        auto script = Stalling("");
        AtTheWait([this] { desk->close(); });
        w.start(script);
        EXPECT_LT(pumps, 10);
        EXPECT_EQ(script->closes, 1);
        const auto boxes = Lines("BOX");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("Opravdu chcete skončit?"), std::string::npos) << boxes[0];
    }
}

// Quitting while a rule's forward waits for the SMTP server, inside the check: the forward and
// the check end at once, and no box follows the question.
TEST_F(WaitingClientsTest, QuittingDuringAForwardEndsItWithoutABox) {
    SilentServer smtp;
    ASSERT_FALSE(smtp.Port().empty());
    WriteFile(platform / "services", "smtp " + smtp.Port() + "\n");
    Boot([] {
        TMailEntries().StorePop3Account({"Skript", "scripted", "jan", "tajne"});
        TMailEntries().StoreSenderRule({"a@example.cz", "", "", "dal@example.net", true});
    });
    auto pop3 = std::make_shared<TScript>();
    pop3->incoming = kPop3LoggedIn + "+OK 1 100\r\n-ERR no UIDL\r\n" + Pop3TopAnswer("Ahoj") +
                     "+OK message\r\nFrom: a@example.cz\r\nTo: ja@example.cz\r\nSubject: Ahoj\r\n\r\nText.\r\n.\r\n";
    MailForm->Watcher.Pop3.SetTransport(std::make_unique<TScriptedTransport>(pop3));
    prompts->addAnswer("Máte aktivní připojení", "Yes");
    AtTheWait([this] { desk->close(); });
    MailForm->Zkontrolovat1Click();
    EXPECT_LT(pumps, 10);
    EXPECT_NE(pop3->written.find("RETR 1"), std::string::npos) << pop3->written;
    EXPECT_EQ(pop3->written.find("DELE"), std::string::npos) << pop3->written;
    const auto boxes = Lines("BOX");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Opravdu chcete skončit?"), std::string::npos) << boxes[0];
}

}  // namespace
}  // namespace zuvtest

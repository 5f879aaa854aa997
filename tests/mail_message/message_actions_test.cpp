// The message actions against the loopback dovecot: header and content views through the
// decoder, the size question, and deletion that checks the message is still the listed one.
#include <gtest/gtest.h>

#include "mail/accounts/accounts.h"
#include "mail/message/message_actions.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/mail/pop3.h"
#include "tests/common/test_support.h"
#include "tests/mail_layer/mail_servers.h"
#include "tests/mail_message/message_recorder.h"

namespace zuv {
namespace {

// Builds a minimal message whose subject also forms the Message-ID, so messages with different
// subjects get different ids; the blank line ends the header and the body defaults to the single
// line "text".
std::string Message(const std::string& subject, const std::string& body = "text\n") {
    return "From: Odesilatel <a@example.cz>\nTo: Jana <jana@example.cz>\nSubject: " + subject +
           "\nDate: Mon, 14 Dec 2026 10:00:00 +0100\nMessage-ID: <" + subject + "@example.cz>\n\n" + body;
}

// Each test gets its own mailbox on the POP3 test server, a temporary program folder holding the
// stored account, scripted prompt answers and a captured journal. `actions` works through the
// member client `pop3`, which the tests inspect after each action.
class MessageActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a test server named by the environment, the whole test is skipped and nothing
        // below runs.
        if (!zuvtest::Pop3FromEnv(server, zuvtest::UniqueName())) GTEST_SKIP() << "no POP3 test server";
        // Points the program folder at the temporary directory so the stored account is written
        // there; TearDown sets it back to empty.
        SetProgramDir(dir.str() + "/");
        prompts = std::make_shared<TScriptedPrompts>();
        SetPromptService(prompts);
        // Capturing lets Boxes() read the message boxes the actions show; clearing drops lines
        // left over from earlier tests.
        Journal().setCapture(true);
        Journal().clear();
        // The name "Test" is the account field of every TListedMessage built below, so the actions
        // reach this host, user and password through it.
        TMailEntries().StorePop3Account({"Test", server.host, server.user, server.pass});
        // Only the port is set on the shared client here; the host and the credentials are not.
        pop3.Port = server.port;
        // Every status is recorded so a test can check that the last one is the idle text returned
        // by IdleStatus.
        actions.SetStatus = [this](const std::string& s) { statuses.push_back(s); };
        actions.IdleStatus = [] { return std::string("Nečinný - Celkem je 3 nových zpráv"); };
    }
    void TearDown() override { SetProgramDir(""); }

    // The messages as a check lists them: number, From, Subject, Date; with their UIDL.
    std::vector<TListedMessage> List(bool withIds) {
        // A separate client, so listing never disturbs the `pop3` client the actions use; it quits
        // before returning.
        TPop3Client c;
        c.Port = server.port;
        c.Host = server.host, c.UserName = server.user, c.PassWord = server.pass;
        EXPECT_TRUE(c.Connect());
        EXPECT_TRUE(c.Stat());
        std::vector<TListedMessage> out;
        std::vector<std::string> lines;
        // Together the callbacks collect one TOP reply: OnMessageBegin empties the buffer for each
        // message and OnMessageLine appends the line just received.
        c.OnMessageBegin = [&] { lines.clear(); };
        c.OnMessageLine = [&] { lines.push_back(c.LastResponse()); };
        for (int n = 1; n <= c.MsgCount(); ++n) {
            c.MsgNum = n;
            // Zero body lines makes Top bring only the header, as a check lists it.
            c.MsgLines = 0;
            EXPECT_TRUE(c.Top());
            TMimeDecoder mime;
            mime.DecodeLines(lines);
            TListedMessage m{"Test", n, mime.From(), mime.Subject(), mime.Date(), ""};
            // UniqueId stays empty when ids are not wanted or UIDL fails, which is what makes the
            // deletion test take its header-only path.
            if (withIds && c.Uidl()) m.UniqueId = c.UniqueId();
            out.push_back(m);
        }
        c.Quit();
        return out;
    }
    // Subjects in the server's current order, read through a fresh listing without ids.
    std::vector<std::string> Subjects() {
        std::vector<std::string> s;
        for (const auto& m : List(false)) s.push_back(m.Subject);
        return s;
    }
    // Another mail program removes message n.
    void RemoveElsewhere(int n) {
        TPop3Client c;
        c.Port = server.port;
        c.Host = server.host, c.UserName = server.user, c.PassWord = server.pass;
        ASSERT_TRUE(c.Connect());
        c.MsgNum = n;
        // DELE only marks the message; POP3 removes it when the session ends with QUIT, so Quit
        // must also succeed.
        ASSERT_TRUE(c.Dele());
        ASSERT_TRUE(c.Quit());
    }
    std::vector<std::string> Boxes() const {
        std::vector<std::string> out;
        for (const auto& l : Journal().lines())
            if (l.rfind("BOX\t", 0) == 0) out.push_back(l);
        return out;
    }

    zuvtest::Pop3Server server;
    zuvtest::TempDir dir;
    std::shared_ptr<TScriptedPrompts> prompts;
    TPop3Client pop3;
    // Holds a reference to `pop3`, so it must be declared after it: members are initialised in
    // declaration order.
    TMessageActions actions{pop3};
    std::vector<std::string> statuses;
};

// Another client removed A, so B is now 1 and C is 2. The listed A is gone: nothing is
// deleted. The listed B is found by its UIDL at its new number and deleted; without ids, C
// stands at B's listed number and nothing is deleted until B is listed anew.
TEST_F(MessageActionsTest, DeletionAfterAnotherClientRemovedAnEarlierMessage) {
    // Both rounds use one mailbox; each round ends by removing C, the last message left, so the
    // second round starts empty again.
    for (bool withIds : {false, true}) {
        SCOPED_TRACE(withIds ? "UIDL" : "header");
        for (const char* s : {"A", "B", "C"}) zuvtest::Deliver(server, Message(s));
        const auto listed = List(withIds);
        ASSERT_EQ(listed.size(), 3u);
        // Now the server numbers B as 1 and C as 2, while the listing still has A=1, B=2, C=3.
        RemoveElsewhere(1);
        // A refused deletion is confirmed with "Yes", yet must return Failed, show the warning
        // box, leave the connection closed and keep B and C on the server.
        auto refused = [&](const TListedMessage& m) {
            Journal().clear();
            prompts->addAnswer("Opravdu chcete smazat", "Yes");
            EXPECT_EQ(actions.Delete(m), TActionResult::Failed);
            EXPECT_EQ(Boxes().back(), "BOX\tUpozornění\twarning\tOK\tZprávu se nepodařilo smazat!\tOK");
            EXPECT_FALSE(pop3.Connected());
            EXPECT_EQ(Subjects(), (std::vector<std::string>{"B", "C"}));
        };
        // Listed A carries number 1, where B now stands, so both the header path and the UIDL path
        // must refuse it.
        refused(listed[0]);
        TListedMessage b = listed[1];
        if (!withIds) {
            // Without ids, listed B carries number 2, where C now stands, so it is refused as
            // well.
            refused(b);
            b = List(withIds)[0];  // listed anew, B is at its new number
        }
        prompts->addAnswer("Opravdu chcete smazat", "Yes");
        // With ids, B's stale number 2 does not matter: the expected Done shows that B is found at
        // number 1 by its UIDL.
        EXPECT_EQ(actions.Delete(b), TActionResult::Done);
        EXPECT_EQ(statuses.back(), "Nečinný - Celkem je 3 nových zpráv");
        // Ending the actions' session makes the deletion take effect before the next listing reads
        // the mailbox.
        pop3.Quit();
        EXPECT_EQ(Subjects(), std::vector<std::string>{"C"});
        // Removes C, the only message left, so the next round starts with an empty mailbox.
        RemoveElsewhere(1);
    }
}

TEST_F(MessageActionsTest, DeletionDeclinedTouchesNothing) {
    zuvtest::Deliver(server, Message("A"));
    prompts->addAnswer("Opravdu chcete smazat", "No");
    // Answering "No" to the confirmation must return Declined and leave the message on the server.
    EXPECT_EQ(actions.Delete(List(false)[0]), TActionResult::Declined);
    EXPECT_EQ(Subjects(), std::vector<std::string>{"A"});
}

TEST_F(MessageActionsTest, ContentAndHeaderViewsFillTheWindows) {
    // The second body line starts with a dot, which POP3 doubles on the wire; the window and
    // SourceLines must show it with a single dot.
    zuvtest::Deliver(server, Message("Obsah", "prvni radek\n.tecka na zacatku\n"));
    // A body of 120000 characters exceeds the 100 Kb limit, so viewing this message asks before
    // fetching.
    zuvtest::Deliver(server, Message("Velka", std::string(120000, 'x') + "\n"));
    zuvtest::RecordingWindows windows;
    // One recorder serves as both windows, so header lines and body text are gathered in one
    // object.
    actions.Decoding.MessageWindow = &windows;
    actions.Decoding.HeaderWindow = &windows;
    const auto listed = List(false);
    TShownMessage shown;
    int64_t sizeShown = -1;
    TContentViewSteps steps;
    // BeforeFetch receives the size before the body is fetched; it must equal the size later
    // stored in `shown`.
    steps.BeforeFetch = [&](int64_t size) { sizeShown = size; };
    ASSERT_EQ(actions.ContentView(listed[0], shown, steps), TActionResult::Done);
    EXPECT_EQ(windows.text, (std::vector<std::string>{"prvni radek", ".tecka na zacatku"}));
    EXPECT_EQ(shown.Subject, "Obsah");
    EXPECT_EQ(shown.To, "Jana <jana@example.cz>");
    EXPECT_EQ(sizeShown, shown.Size);
    EXPECT_GT(shown.Size, 100);
    EXPECT_EQ(shown.SourceLines.back(), ".tecka na zacatku");
    EXPECT_FALSE(pop3.Connected());
    EXPECT_EQ(statuses.back(), "Nečinný - Celkem je 3 nových zpráv");
    EXPECT_NE(std::find(windows.header.begin(), windows.header.end(), "Subject: Obsah"), windows.header.end());

    windows.text.clear();
    // Declining the size question must fetch and show nothing.
    prompts->addAnswer("přesahuje 100 Kb", "No");
    EXPECT_EQ(actions.ContentView(listed[1], shown), TActionResult::Declined);
    EXPECT_TRUE(windows.text.empty());

    windows.header.clear();
    // The header view fetches only TOP n 0, so the large message is shown without the size
    // question.
    ASSERT_EQ(actions.HeaderView(listed[1]), TActionResult::Done);
    EXPECT_EQ(windows.header.front(), "From: Odesilatel <a@example.cz>");
    EXPECT_TRUE(windows.text.empty()) << "TOP n 0 brings no body";
}

TEST_F(MessageActionsTest, UnreachableServerShowsTheConnectionBox) {
    // Overwrites the "Test" account with a loopback host; together with port 1 the connection is
    // expected to fail.
    TMailEntries().StorePop3Account({"Test", "127.0.0.1", "u", "tajne-heslo"});
    pop3.Port = "1";
    zuvtest::RecordingWindows windows;
    actions.Decoding.HeaderWindow = &windows;
    EXPECT_EQ(actions.HeaderView({"Test", 1, "", "", "", ""}), TActionResult::NotConnected);
    ASSERT_EQ(Boxes().size(), 1u);
    // The connection box must name the host but never show the stored password.
    EXPECT_EQ(Boxes()[0].find("tajne-heslo"), std::string::npos);
    EXPECT_NE(Boxes()[0].find("Bohužel se nepodařilo připojit na server 127.0.0.1"), std::string::npos);
}

}  // namespace
}  // namespace zuv

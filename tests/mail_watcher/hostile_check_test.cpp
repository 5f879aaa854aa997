// The mail check against scripted broken and hostile POP3 servers: it ends with a clear error,
// lists only headers that arrived whole, keeps its memory bounded and the window answering,
// and ends at once when the program closes.

#include "tests/mail_layer/scripted_transport.h"
#include "tests/mail_watcher/watcher_fixture.h"

using namespace zuv;

namespace zuvtest {
namespace {

// The answer to the UIDL that follows a STAT counting messages: a server without the command.
const std::string kNoUidl = "-ERR UIDL not supported\r\n";

// The watcher with one account on a scripted server; needs no test server.
class HostileCheckTest : public WatcherFixture {
protected:
    void SetUp() override {
        script = std::make_shared<TScript>();
        Connect();
        TMailEntries().StorePop3Account({"Skript", "scripted", "jan", "tajne"});
        Watcher().Pop3.SetTransport(std::make_unique<TScriptedTransport>(script));
        onPump = [this] { ++pumped; };
        // The client's waits call the program's pump hook (Qt's event processing there).
        SetMailPumpHook([this] {
            if (onPump) onPump();
        });
    }
    void TearDown() override { SetMailPumpHook(nullptr); }
    // The single box of the check, or "" without one.
    std::string Box() const {
        const auto boxes = Lines("BOX");
        EXPECT_LE(boxes.size(), 1u);
        return boxes.empty() ? std::string() : boxes[0];
    }
    size_t Count(const std::string& command) const {
        size_t n = 0;
        for (size_t at = 0; (at = script->written.find(command, at)) != std::string::npos; ++at) ++n;
        return n;
    }
    std::shared_ptr<TScript> script;
    int pumped = 0;
};

struct Case {
    const char* name;
    std::string said;     // the server's whole script after the login
    std::string endless;  // then said for ever
    std::vector<std::string> subjects;  // the rows listed
    const char* error;    // in the box
    size_t tops;          // TOP commands sent
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class HostileServers : public HostileCheckTest, public ::testing::WithParamInterface<Case> {};

TEST_P(HostileServers, CheckEndsWithTheErrorThatEndedIt) {
    const Case& c = GetParam();
    script->incoming = kPop3LoggedIn + c.said;
    script->endless = c.endless;
    TMailWatcher& w = Watcher();
    const long long before = ResidentBytes();
    w.Zkontrolovat1Click();
    std::vector<std::string> subjects;
    for (const TMessageRow& row : w.Rows) subjects.push_back(row.Subject);
    EXPECT_EQ(subjects, c.subjects);
    EXPECT_NE(Box().find(std::string("Vyskytla se chyba: ") + c.error), std::string::npos) << Box();
    EXPECT_EQ(Count("TOP "), c.tops);
    EXPECT_EQ(w.Servers[1].MessageCount, 0);
    EXPECT_EQ(w.Status, "Nečinný - Celkem je 0 nových zpráv");
    EXPECT_LT(ResidentBytes() - before, 100LL << 20);
    // The window answered while the headers were fetched.
    if (c.tops > 0) {
        EXPECT_GE(pumped, static_cast<int>(c.tops));
    }
    // Nothing is held for the next check: it starts anew.
    EXPECT_FALSE(w.NetworkBusy());
}

std::string Refusals(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "-ERR no such message\r\n";
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Scripted, HostileServers,
    ::testing::Values(
        Case{"endless header answer", "+OK 2 100\r\n" + kNoUidl + Pop3TopAnswer("druhá") + "+OK top\r\nSubject: x\r\n",
             "X-Junk: " + std::string(70, 'j') + "\r\n", {"druhá"}, "Odpověď serveru je delší než 1048576 bajtů", 2},
        Case{"count past 2^31 - 1", "+OK 4294967295 100\r\n", "", {}, "Chyba protokolu serveru", 0},
        Case{"closed inside a header", "+OK 2 100\r\n" + kNoUidl + Pop3TopAnswer("druhá") + "+OK top\r\nFrom: b@example.cz\r\nSubj", "",
             {"druhá"}, "Server ukončil spojení", 2}),
    NameOfParam());

// TOP is optional: ten refusals in a row mean a server without it. No further TOP goes out, the
// messages left are passed over, and the check goes on: the second STAT counts, no box, the
// summary and the announcement.
struct RefusedTops {
    const char* name;
    std::string said;  // after the login: STAT, UIDL and the TOP answers
    int count;         // the second STAT's count
    size_t tops;       // TOP commands sent
    std::vector<std::string> subjects;
};

void PrintTo(const RefusedTops& c, std::ostream* out) { *out << c.name; }

class ServersWithoutTop : public HostileCheckTest, public ::testing::WithParamInterface<RefusedTops> {};

TEST_P(ServersWithoutTop, CheckCountsBySecondStatWithoutABox) {
    const RefusedTops& c = GetParam();
    const std::string stat = "+OK " + std::to_string(c.count) + " 1200\r\n";
    script->incoming = kPop3LoggedIn + c.said + stat + "+OK bye\r\n";
    settings.GetDetailedMessage = true;
    settings.MessageText = "Nová pošta";
    TMailWatcher& w = Watcher();
    w.Zkontrolovat1Click();
    EXPECT_EQ(Box(), "");
    EXPECT_EQ(Count("TOP "), c.tops);
    EXPECT_EQ(Count("STAT"), 2u) << script->written;
    std::vector<std::string> subjects;
    for (const TMessageRow& row : w.Rows) subjects.push_back(row.Subject);
    EXPECT_EQ(subjects, c.subjects);
    EXPECT_EQ(w.Servers[1].MessageCount, c.count);
    EXPECT_EQ(w.Edit4, std::to_string(c.count));
    EXPECT_EQ(w.Status, "Nečinný - Celkem je " + std::to_string(c.count) + " nových zpráv");
    EXPECT_EQ(Lines("MAILNOTICE"),
              std::vector<std::string>{"MAILNOTICE\tNová pošta\\rSkript - " + std::to_string(c.count)});
    EXPECT_NE(script->written.find("QUIT"), std::string::npos);
    EXPECT_FALSE(w.NetworkBusy());
}

INSTANTIATE_TEST_SUITE_P(
    Scripted, ServersWithoutTop,
    ::testing::Values(
        RefusedTops{"twelve waiting, every TOP refused", "+OK 12 1200\r\n" + kNoUidl + Refusals(10), 12, 10, {}},
        RefusedTops{"all messages claimed, every TOP refused", "+OK 2147483647 100\r\n" + kNoUidl + Refusals(10),
                    2147483647, 10, {}},
        RefusedTops{"a header breaks the run", "+OK 12 1200\r\n" + kNoUidl + Refusals(9) + Pop3TopAnswer("třetí") + Refusals(2),
                    12, 12, {"třetí"}},
        RefusedTops{"refusals after two headers", "+OK 13 1300\r\n" + kNoUidl + Pop3TopAnswer("b") + Pop3TopAnswer("a") + Refusals(10),
                    13, 12, {"b", "a"}}),
    NameOfParam());

// A refusal passed over is no error of the check: no box, and the second STAT counts what is left.
TEST_F(HostileCheckTest, RefusalPassedOverLeavesNoBox) {
    script->incoming = kPop3LoggedIn + "+OK 2 100\r\n" + kNoUidl + "-ERR gone\r\n" + Pop3TopAnswer("první") + "+OK 1 50\r\n+OK bye\r\n";
    TMailWatcher& w = Watcher();
    w.Zkontrolovat1Click();
    EXPECT_EQ(Box(), "");
    ASSERT_EQ(w.Rows.size(), 1u);
    EXPECT_EQ(w.Rows[0].Subject, "první");
    EXPECT_EQ(w.Servers[1].MessageCount, 1);
}

// A rule that forwards and deletes, when the forward's RETR or its send fails: nothing reaches
// the SMTP sink and no DELE goes out. A failed RETR ends the header pass with the client's error
// (the check's box); a failed send shows the send's error box, and the pass goes on.
struct FailedForward {
    const char* name;
    std::string retr;       // the answer to RETR, and what follows it
    bool sendRefused;       // nothing listens on the SMTP port
    std::string box;        // the one box the check shows
    bool secondStat;        // the pass went on to the count after it
};

void PrintTo(const FailedForward& c, std::ostream* out) { *out << c.name; }

class FailedForwards : public HostileCheckTest, public ::testing::WithParamInterface<FailedForward> {};

TEST_P(FailedForwards, NothingIsSentAndNothingDeleted) {
    const FailedForward& c = GetParam();
    if (!haveSmtp) {
        GTEST_SKIP() << "the test SMTP server is not running";
    }
    const std::string forwardTo = UniqueName() + "@example.net";
    TMailEntries().StoreSmtpAccount({"Odchozí", smtp.host});
    settings.SmtpServer = "Odchozí";
    TMailEntries().StoreSenderRule({"jan@example.cz", "", "", forwardTo, true});
    if (c.sendRefused) WriteServices("1");
    const std::string header =
        "From: Jan <jan@example.cz>\r\nTo: ja@example.cz\r\nSubject: Ahoj\r\nDate: Mon, 14 Dec 2026 08:00:00 +0100\r\n";
    script->incoming = kPop3LoggedIn + "+OK 1 100\r\n" + kNoUidl + "+OK top\r\n" + header + "\r\n.\r\n" + c.retr;
    // The rule is read when the watcher is made.
    watcher.reset();
    TMailWatcher& w = Watcher();
    w.Pop3.SetTransport(std::make_unique<TScriptedTransport>(script));

    w.Zkontrolovat1Click();

    EXPECT_EQ(Count("RETR 1"), 1u) << script->written;
    EXPECT_EQ(Count("DELE"), 0u) << script->written;
    EXPECT_EQ(Count("STAT"), c.secondStat ? 2u : 1u) << script->written;
    EXPECT_TRUE(SentTo(smtp, forwardTo).empty());
    EXPECT_EQ(Box(), c.box);
    ASSERT_EQ(w.Rows.size(), 1u);
    EXPECT_EQ(w.Rows[0].Image, siForward);
    EXPECT_FALSE(w.NetworkBusy());
}

INSTANTIATE_TEST_SUITE_P(
    Scripted, FailedForwards,
    ::testing::Values(
        FailedForward{"RETR refused", "-ERR no such message\r\n+OK bye\r\n", false,
                      "BOX\tUpozornění\twarning\tOK\tBohužel se nepodařilo připojit na server scripted\\r"
                      "Vyskytla se chyba: -ERR no such message\tOK",
                      false},
        FailedForward{"session broken inside RETR", "+OK message\r\nFrom: Jan <jan@example.cz>\r\nTo: ja@", false,
                      "BOX\tUpozornění\twarning\tOK\tBohužel se nepodařilo připojit na server scripted\\r"
                      "Vyskytla se chyba: Server ukončil spojení\tOK",
                      false},
        FailedForward{"send refused", "+OK message\r\n" + std::string("From: Jan <jan@example.cz>\r\nTo: ja@example.cz\r\n"
                      "Subject: Ahoj\r\n\r\nText.\r\n.\r\n+OK 1 100\r\n+OK bye\r\n"), true,
                      "BOX\tChyba\terror\tOK\tNastala chyba při odesílání pošty\tOK", true}),
    NameOfParam());

// The program closing while the check waits (the close question answered) ends the check at
// once: the socket closed, no QUIT sent, no box, no announcement; no check starts after it.
TEST_F(HostileCheckTest, ProgramClosingEndsTheWaitingCheck) {
    struct Stage {
        const char* name;
        std::string said;
        std::string endless;
        bool silent;
    };
    const Stage stages[] = {
        {"server silent after the greeting", "", "", true},
        {"header answer streaming", "+OK 2147483647 100\r\n+OK top\r\n", "X: " + std::string(60, 'x') + "\r\n", false},
        {"between headers of a huge count", "+OK 2147483647 100\r\n" + Pop3TopAnswer("a") + Pop3TopAnswer("b") + Pop3TopAnswer("c"), "",
         true},
    };
    for (const Stage& s : stages) {
        SCOPED_TRACE(s.name);
        Journal().clear();
        watcher.reset();
        script = std::make_shared<TScript>();
        script->incoming = kPop3LoggedIn + s.said;
        script->endless = s.endless;
        script->silent = s.silent;
        script->silentPumps = 1000000;  // a hang shows as a test that never ends, not as a time-out
        script->piece = 512;
        TMailWatcher& w = Watcher();
        w.Pop3.SetTransport(std::make_unique<TScriptedTransport>(script));
        settings.GetMessage = true;
        settings.MessageText = "Nová pošta";
        int pumps = 0;
        onPump = [&] {
            if (++pumps == 5) w.AbortNetwork();
        };
        w.Zkontrolovat1Click();
        EXPECT_EQ(pumps, 5);
        EXPECT_EQ(script->written.find("QUIT"), std::string::npos) << script->written;
        EXPECT_EQ(script->closes, 1);
        EXPECT_FALSE(w.Pop3.Connected());
        EXPECT_TRUE(w.Closed);
        EXPECT_TRUE(Lines("BOX").empty());
        EXPECT_TRUE(Lines("MAILNOTICE").empty());
        EXPECT_FALSE(w.NetworkBusy());
        // A check asked for afterwards (the timer, the connection handling) does nothing.
        const size_t written = script->written.size();
        w.Zkontrolovat1Click();
        EXPECT_EQ(script->written.size(), written);
    }
}

}  // namespace
}  // namespace zuvtest

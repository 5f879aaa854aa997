// The POP3 client against broken and hostile servers, scripted: answers that never end, lines
// without an end, counts and sizes out of range, and a session ended from the pump.
#include <gtest/gtest.h>

#include <string>

#include "platform/mail/pop3.h"
#include "tests/common/test_support.h"
#include "tests/mail_layer/scripted_transport.h"

using zuv::TPop3Client;
using zuvtest::kPop3LoggedIn;
using zuvtest::ResidentBytes;

namespace {

// Answers that grow without end: each must end its command with an error, the session closed,
// the client's memory bounded and the pump called while the data streams in.
TEST(HostilePop3, EndlessAnswersEndTheirCommand) {
    struct Case {
        const char* name;
        std::string said;     // after the login
        std::string endless;  // said for ever after that
        size_t piece;
        enum { Top, Retr } command;
        const char* error;
        size_t maxRead;  // the client stops reading by then
    };
    const std::string junkLine = "X-Junk: " + std::string(70, 'a') + "\r\n";
    const Case cases[] = {
        {"header answer streaming for ever", "+OK top\r\nSubject: x\r\n", junkLine, 5, Case::Top,
         "delší než 1048576 bajtů", (1u << 20) + 4096},
        {"header line without an end", "+OK top\r\nSubject: ", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 5, Case::Top,
         "řádek delší než 1 MiB", (1u << 20) + 4096},
        {"message longer than its listed size", "+OK 1 1000\r\n+OK message\r\n", junkLine, 5, Case::Retr,
         "delší než 67536 bajtů", 67536 + 4096},
        {"message line without an end, big pieces", "+OK 1 1000\r\n+OK message\r\n", std::string(65536, 'b'),
         65536, Case::Retr, "řádek delší než 1 MiB", (1u << 20) + 2 * 65536 + 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = std::make_shared<zuvtest::TScript>();
        script->incoming = kPop3LoggedIn + c.said;
        script->endless = c.endless;
        script->piece = c.piece;
        TPop3Client pop;
        pop.SetTransport(std::make_unique<zuvtest::TScriptedTransport>(script));
        int pumped = 0;
        pop.Pump = [&] { ++pumped; };
        size_t lines = 0;
        pop.OnMessageLine = [&] { ++lines; };
        const long long before = ResidentBytes();
        ASSERT_TRUE(pop.Connect());
        pop.MsgNum = 1;
        bool ok;
        if (c.command == Case::Top) {
            pop.MsgLines = 0;
            ok = pop.Top();
        } else {
            ASSERT_TRUE(pop.List());
            ok = pop.Retr();
        }
        EXPECT_FALSE(ok);
        EXPECT_NE(pop.ErrorMessage().find(c.error), std::string::npos) << pop.ErrorMessage();
        EXPECT_FALSE(pop.Connected());
        EXPECT_LE(script->handedOut, c.maxRead);
        EXPECT_LT(ResidentBytes() - before, 100LL << 20);
        // The window answers while the data arrives (the pieces never make the client wait).
        EXPECT_GE(pumped, static_cast<int>(script->handedOut / (128u << 10)));
        EXPECT_GT(pumped, 0);
    }
}

// Counts and sizes that do not fit are the server's protocol error, never a wrapped number.
TEST(HostilePop3, CountsAndSizesOutOfRangeAreAProtocolError) {
    struct Case {
        const char* name;
        std::string reply;  // to the command
        enum { Stat, ListOne, ListAll } command;
        bool ok;
        int count;
        long long size;
    };
    const Case cases[] = {
        {"STAT count past 2^31 - 1", "+OK 4294967295 100\r\n", Case::Stat, false, 0, 0},
        {"STAT count of 2^31", "+OK 2147483648 0\r\n", Case::Stat, false, 0, 0},
        {"STAT negative count", "+OK -1 0\r\n", Case::Stat, false, 0, 0},
        {"STAT size one past 2^63 - 1", "+OK 1 9223372036854775808\r\n", Case::Stat, false, 0, 0},
        {"STAT without a size", "+OK 5\r\n", Case::Stat, false, 0, 0},
        {"STAT at the largest count", "+OK 2147483647 9223372036854775807\r\n", Case::Stat, true, 2147483647,
         9223372036854775807LL},
        {"LIST n with a negative size", "+OK 1 -5\r\n", Case::ListOne, false, 0, 0},
        {"LIST n with a size past 2^63", "+OK 1 9223372036854775808\r\n", Case::ListOne, false, 0, 0},
        {"LIST with a negative size", "+OK\r\n1 10\r\n2 -5\r\n.\r\n", Case::ListAll, false, 0, 0},
        {"LIST sizes summing past 2^63", "+OK\r\n1 9223372036854775807\r\n2 1\r\n.\r\n", Case::ListAll, false, 0, 0},
        {"LIST with a number past 2^31", "+OK\r\n4294967297 10\r\n.\r\n", Case::ListAll, false, 0, 0},
        {"LIST with text after the size", "+OK\r\n1 10 extra\r\n2 20\r\n.\r\n", Case::ListAll, true, 2, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = std::make_shared<zuvtest::TScript>();
        // After the reply the session goes on: a STAT that is read correctly.
        script->incoming = kPop3LoggedIn + c.reply + "+OK 1 1\r\n";
        TPop3Client pop;
        pop.SetTransport(std::make_unique<zuvtest::TScriptedTransport>(script));
        ASSERT_TRUE(pop.Connect());
        bool ok;
        if (c.command == Case::Stat) {
            ok = pop.Stat();
        } else {
            pop.MsgNum = c.command == Case::ListOne ? 1 : 0;
            ok = pop.List();
        }
        EXPECT_EQ(ok, c.ok) << pop.ErrorMessage();
        if (!c.ok) {
            EXPECT_EQ(pop.ErrorMessage().rfind("Chyba protokolu serveru", 0), 0u) << pop.ErrorMessage();
            EXPECT_EQ(pop.MsgCount(), 0);
        } else if (c.command != Case::ListOne) {
            EXPECT_EQ(pop.MsgCount(), c.count);
            EXPECT_EQ(pop.MsgSize(), c.size);
        }
        // The answer was read to its end: the session is still in step.
        EXPECT_TRUE(pop.Stat()) << pop.ErrorMessage();
        EXPECT_EQ(pop.MsgCount(), 1);
    }
}

// Abort from the pump ends the waiting command at once: no QUIT, the connection closed.
TEST(HostilePop3, AbortFromThePumpEndsTheWait) {
    for (bool streaming : {false, true}) {
        SCOPED_TRACE(streaming ? "while an answer streams in" : "while the server is silent");
        auto script = std::make_shared<zuvtest::TScript>();
        script->incoming = kPop3LoggedIn + "+OK top\r\n";
        if (streaming) script->endless = "X: " + std::string(60, 'c') + "\r\n";
        else script->silent = true;
        script->piece = 4096;
        TPop3Client pop;
        pop.SetTransport(std::make_unique<zuvtest::TScriptedTransport>(script));
        int pumped = 0;
        pop.Pump = [&] {
            if (++pumped == 3) pop.Abort();
        };
        ASSERT_TRUE(pop.Connect());
        pop.MsgNum = 1;
        EXPECT_FALSE(pop.Top());
        EXPECT_EQ(pop.ErrorMessage(), zuv::kAbortedText);
        EXPECT_EQ(pumped, 3);
        EXPECT_FALSE(pop.Connected());
        EXPECT_EQ(script->closes, 1);
        EXPECT_TRUE(pop.Quit());  // nothing open: nothing sent
        EXPECT_EQ(script->written.find("QUIT"), std::string::npos);
    }
}

}  // namespace

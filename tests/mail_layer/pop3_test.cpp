// The POP3 client: protocol details against a scripted peer, and the real thing against the
// dovecot that scripts/test-servers.sh starts.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <sstream>
#include <stdexcept>

#include "platform/mail/codec.h"
#include "platform/mail/mime.h"
#include "platform/mail/pop3.h"
#include "tests/mail_layer/mail_servers.h"
#include "tests/mail_layer/scripted_transport.h"

using zuv::TPop3Client;

namespace {

// A client on a scripted peer that has already greeted and accepted the login.
class ScriptedPop3 : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets a fresh script; the transport takes ownership of its own object while the
        // fixture keeps the shared script to queue replies and to inspect what was written.
        script = std::make_shared<zuvtest::TScript>();
        pop.SetTransport(std::make_unique<zuvtest::TScriptedTransport>(script));
        pop.Host = "scripted";
        pop.UserName = "jan";
        pop.PassWord = "tajne";
        // transcript gathers every displayed protocol line; the tests look in it for masked
        // passwords and listing lines.
        pop.OnDisplay = [this](const std::string& l) { transcript += l + "\n"; };
        pop.OnMessageBegin = [this] { events.push_back("begin"); };
        // During a message line event, LastResponse holds that message line.
        pop.OnMessageLine = [this] { events.push_back("line " + pop.LastResponse()); };
        pop.OnMessageEnd = [this] { events.push_back("end"); };
    }
    // Appends to what the peer will send. All replies can be queued before Connect because they
    // are consumed in order.
    void Say(const std::string& text) { script->incoming += text; }
    std::shared_ptr<zuvtest::TScript> script;
    TPop3Client pop;
    std::vector<std::string> events;
    std::string transcript;
};

TEST_F(ScriptedPop3, LogsInAtTheFirstCommandAndUnstuffsDots) {
    // Greeting, then the USER, PASS and STAT replies; "+OK 2 320" gives 2 messages of 320 bytes.
    Say("+OK ready\r\n+OK user\r\n+OK pass\r\n+OK 2 320\r\n");
    // "..leading dot" is dot-stuffed and the lone "." ends the answer; the expected event shows
    // one dot removed.
    Say("+OK top\r\nSubject: x\r\n..leading dot\r\n.\r\n");
    ASSERT_TRUE(pop.Connect());
    ASSERT_TRUE(pop.Stat());
    EXPECT_EQ(pop.MsgCount(), 2);
    EXPECT_EQ(pop.MsgSize(), 320);
    pop.MsgNum = 2;
    pop.MsgLines = 0;
    ASSERT_TRUE(pop.Top());
    // Connect writes nothing: the login happens at the first command. MsgNum 2 and MsgLines 0 give
    // "TOP 2 0".
    EXPECT_EQ(script->written, "USER jan\r\nPASS tajne\r\nSTAT\r\nTOP 2 0\r\n");
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "line Subject: x", "line .leading dot", "end"}));
    // After the answer, LastResponse holds the status line again, not the last message line.
    EXPECT_EQ(pop.LastResponse(), "+OK top");
    // The password never reaches the transcript.
    EXPECT_EQ(transcript.find("tajne"), std::string::npos);
    EXPECT_NE(transcript.find("PASS ***"), std::string::npos);
}

TEST_F(ScriptedPop3, RefusedLoginGivesTheServerTextAndNoStaleCount) {
    Say("+OK ready\r\n+OK\r\n+OK\r\n+OK 5 1000\r\n");
    ASSERT_TRUE(pop.Connect());
    ASSERT_TRUE(pop.Stat());
    EXPECT_EQ(pop.MsgCount(), 5);
    Say("+OK bye\r\n");
    // The second connection's replies are queued in later; the refusal comes at PASS.
    script->later.push_back("+OK ready\r\n+OK\r\n-ERR [AUTH] Authentication failed.\r\n");
    ASSERT_TRUE(pop.Connect());
    EXPECT_FALSE(pop.Stat());
    EXPECT_EQ(pop.ErrorMessage(), "-ERR [AUTH] Authentication failed.");
    // A refused login must clear the count and size left from the first session.
    EXPECT_EQ(pop.MsgCount(), 0);
    EXPECT_EQ(pop.MsgSize(), 0);
    EXPECT_FALSE(pop.LoggedIn());
}

TEST_F(ScriptedPop3, LineBreakInCredentialsIsRefusedBeforeSending) {
    Say("+OK ready\r\n");
    ASSERT_TRUE(pop.Connect());
    // The embedded CRLF would put a DELE command on the wire; Stat fails before writing even USER,
    // so written stays empty.
    pop.UserName = "jan\r\nDELE 1";
    EXPECT_FALSE(pop.Stat());
    EXPECT_FALSE(pop.ErrorMessage().empty());
    EXPECT_EQ(script->written, "");
}

TEST_F(ScriptedPop3, ClientIsReadyBeforeTheEndEventButBusyBeforeIt) {
    Say("+OK ready\r\n+OK\r\n+OK\r\n+OK\r\nA\r\n.\r\n+OK deleted\r\n");
    bool nestedDuringLine = true, nestedAtEnd = false;
    std::string busyText;
    pop.OnMessageLine = [&] {
        // Called from inside a line handler, Stat is refused while the client is busy and sets an
        // error text; written shows no STAT.
        nestedDuringLine = pop.Stat();
        busyText = pop.ErrorMessage();
    };
    // From the end handler, Dele runs on the same session: DELE 1 follows RETR 1.
    pop.OnMessageEnd = [&] { nestedAtEnd = pop.Dele(); };
    ASSERT_TRUE(pop.Connect());
    pop.MsgNum = 1;
    ASSERT_TRUE(pop.Retr());
    EXPECT_FALSE(nestedDuringLine);
    EXPECT_FALSE(busyText.empty());
    EXPECT_TRUE(nestedAtEnd);
    EXPECT_EQ(script->written, "USER jan\r\nPASS tajne\r\nRETR 1\r\nDELE 1\r\n");
}

TEST_F(ScriptedPop3, AHandlerExceptionLeavesTheSessionUsable) {
    Say("+OK ready\r\n+OK\r\n+OK\r\n+OK\r\nA\r\nB\r\nC\r\n.\r\n+OK 1 10\r\n");
    int lines = 0;
    bool ended = false;
    pop.OnMessageLine = [&] {
        ++lines;
        // The first line event throws, and Retr lets the exception through.
        throw std::runtime_error("handler failed");
    };
    pop.OnMessageEnd = [&] { ended = true; };
    ASSERT_TRUE(pop.Connect());
    pop.MsgNum = 1;
    EXPECT_THROW(pop.Retr(), std::runtime_error);
    EXPECT_EQ(lines, 1);  // no further events after the failure
    EXPECT_FALSE(ended);
    EXPECT_FALSE(pop.Busy());
    // The next reply read being "+OK 1 10" shows that B, C and the final "." were drained before
    // the exception left Retr.
    ASSERT_TRUE(pop.Stat());  // the rest of the answer was read: the next reply is STAT's
    EXPECT_EQ(pop.MsgCount(), 1);
}

TEST_F(ScriptedPop3, ServerHangingUpMidAnswerFailsTheCommand) {
    // "and more" has no line end and the script ends, so the peer closes mid-line; only the
    // complete line fires an event and no end event comes.
    Say("+OK ready\r\n+OK\r\n+OK\r\n+OK\r\npartial line\r\nand more");
    ASSERT_TRUE(pop.Connect());
    pop.MsgNum = 1;
    EXPECT_FALSE(pop.Retr());
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "line partial line"}));
    EXPECT_FALSE(pop.ErrorMessage().empty());
    EXPECT_FALSE(pop.Connected());
    // Quit with no open session returns true and sends nothing.
    EXPECT_TRUE(pop.Quit());  // nothing open: harmless
}

TEST_F(ScriptedPop3, CommandsWithoutSessionAndBadReplies) {
    // No session yet: the command fails with an error text and nothing is written.
    EXPECT_FALSE(pop.Stat());
    EXPECT_FALSE(pop.ErrorMessage().empty());
    EXPECT_TRUE(pop.Quit());
    EXPECT_EQ(script->written, "");

    Say("-ERR go away\r\n");
    // A -ERR greeting fails Connect, returns the server's line, and closes the session.
    EXPECT_FALSE(pop.Connect());
    EXPECT_EQ(pop.ErrorMessage(), "-ERR go away");
    EXPECT_FALSE(pop.Connected());

    // "+OK many bytes" is not two numbers, so Stat fails and its error quotes the reply.
    Say("+OK ready\r\n+OK\r\n+OK\r\n+OK many bytes\r\n");  // the refused session was closed
    ASSERT_TRUE(pop.Connect());
    EXPECT_FALSE(pop.Stat());
    EXPECT_NE(pop.ErrorMessage().find("+OK many bytes"), std::string::npos);

    // refuse makes the transport's connect fail, and the error text comes from the transport.
    script->refuse = true;
    EXPECT_FALSE(pop.Connect());
    EXPECT_EQ(pop.ErrorMessage(), "refused by the script");
}

TEST_F(ScriptedPop3, ListOfOneAndOfAll) {
    // LIST 3 gets the one-line "+OK 3 1200", so the size is 1200. The full LIST gives 2 messages
    // and 100 + 250 = 350 bytes.
    Say("+OK ready\r\n+OK\r\n+OK\r\n+OK 3 1200\r\n+OK 2 messages\r\n1 100\r\n2 250\r\n.\r\n");
    ASSERT_TRUE(pop.Connect());
    pop.MsgNum = 3;
    ASSERT_TRUE(pop.List());
    EXPECT_EQ(pop.MsgSize(), 1200);
    pop.MsgNum = 0;
    ASSERT_TRUE(pop.List());
    EXPECT_EQ(pop.MsgCount(), 2);
    EXPECT_EQ(pop.MsgSize(), 350);
    EXPECT_TRUE(events.empty());  // a listing is no message
    // Listing lines reach the transcript but fire no message events.
    EXPECT_NE(transcript.find("2 250"), std::string::npos);
}

TEST_F(ScriptedPop3, UidlOfOneAndOfAllAndRefused) {
    // The full UIDL includes "bad line", which carries no number; the expected map holds only 1
    // and 3.
    Say("+OK ready\r\n+OK\r\n+OK\r\n+OK 2 QQ2\r\n+OK\r\n1 QQ1\r\n3 QQ3\r\nbad line\r\n.\r\n");
    ASSERT_TRUE(pop.Connect());
    pop.MsgNum = 2;
    ASSERT_TRUE(pop.Uidl());
    EXPECT_EQ(pop.UniqueId(), "QQ2");
    pop.MsgNum = 0;
    ASSERT_TRUE(pop.Uidl());
    EXPECT_EQ(pop.UniqueIds(), (std::map<int, std::string>{{1, "QQ1"}, {3, "QQ3"}}));
    EXPECT_TRUE(events.empty());  // a listing is no message
    // A server without the command: no ids, and the session goes on.
    Say("-ERR unknown command\r\n+OK 2 200\r\n");
    ASSERT_FALSE(pop.Uidl());
    EXPECT_TRUE(pop.UniqueIds().empty());
    EXPECT_EQ(pop.ErrorMessage(), "-ERR unknown command");
    ASSERT_TRUE(pop.Stat());
    // Two bare UIDL commands appear: the full listing, then the refused one.
    EXPECT_EQ(script->written, "USER jan\r\nPASS tajne\r\nUIDL 2\r\nUIDL\r\nUIDL\r\nSTAT\r\n");
}

// ---- against dovecot ----

class DovecotPop3 : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets a mailbox named by UniqueName, recreated empty, so parallel tests and
        // earlier runs do not interfere.
        if (!zuvtest::Pop3FromEnv(server, zuvtest::UniqueName()))
            GTEST_SKIP() << "ZUV_TEST_POP3_PORT is not set (run scripts/test-servers.sh start)";
        pop.Host = server.host;
        pop.Port = server.port;
        pop.UserName = server.user;
        pop.PassWord = server.pass;
        // lines is reset at each message begin, so it holds only the most recent message.
        pop.OnMessageBegin = [this] { lines.clear(); };
        pop.OnMessageLine = [this] { lines.push_back(pop.LastResponse()); };
    }
    // Decodes the most recent message's lines to get its subject.
    std::string Subject() {
        zuv::TMimeDecoder mime;
        mime.DecodeLines(lines);
        return mime.Subject();
    }
    zuvtest::Pop3Server server;
    TPop3Client pop;
    std::vector<std::string> lines;
};

TEST_F(DovecotPop3, CheckLikeSequence) {
    for (const char* subject : {"prvni", "druha", "treti"})
        zuvtest::Deliver(server, std::string("From: a@x.cz\nSubject: ") + subject + "\n\nbody\n.line\n");
    ASSERT_TRUE(pop.Connect()) << pop.ErrorMessage();
    ASSERT_TRUE(pop.Stat()) << pop.ErrorMessage();
    ASSERT_EQ(pop.MsgCount(), 3);
    EXPECT_GT(pop.MsgSize(), 0);
    pop.MsgLines = 0;
    std::vector<std::string> subjects;
    int toDelete = 0;
    // Message numbers are walked from the highest down. The server's order is not assumed, so the
    // subjects are sorted before comparing.
    for (int n = pop.MsgCount(); n >= 1; --n) {
        pop.MsgNum = n;
        ASSERT_TRUE(pop.Top()) << pop.ErrorMessage();
        // With MsgLines 0, TOP returns the header only.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "body"), 0);  // no body line asked for
        subjects.push_back(Subject());
        if (subjects.back() == "druha") toDelete = n;
    }
    std::sort(subjects.begin(), subjects.end());
    EXPECT_EQ(subjects, (std::vector<std::string>{"druha", "prvni", "treti"}));
    ASSERT_NE(toDelete, 0);
    pop.MsgNum = toDelete;
    ASSERT_TRUE(pop.Dele()) << pop.ErrorMessage();
    ASSERT_TRUE(pop.Stat());
    // Inside the session, a deleted message is already left out of STAT.
    EXPECT_EQ(pop.MsgCount(), 2);  // the deleted one no longer counts
    EXPECT_TRUE(pop.Quit());
    EXPECT_FALSE(pop.Connected());

    // QUIT carried the deletion out.
    ASSERT_TRUE(pop.Connect());
    ASSERT_TRUE(pop.Stat());
    EXPECT_EQ(pop.MsgCount(), 2);
    pop.MsgNum = 1;
    ASSERT_TRUE(pop.Retr());
    EXPECT_NE(std::find(lines.begin(), lines.end(), ".line"), lines.end());
    EXPECT_TRUE(pop.Quit());
}

TEST_F(DovecotPop3, WrongPasswordGivesTheFailureText) {
    zuvtest::Deliver(server, "Subject: x\n\ny\n");
    pop.PassWord = "wrong";
    ASSERT_TRUE(pop.Connect());
    EXPECT_FALSE(pop.Stat());
    // rfind with position 0 tests that the message starts with "-ERR".
    EXPECT_EQ(pop.ErrorMessage().rfind("-ERR", 0), 0u) << pop.ErrorMessage();
    // "uthentication" matches whether or not the word is capitalised.
    EXPECT_NE(pop.ErrorMessage().find("uthentication failed"), std::string::npos) << pop.ErrorMessage();
    EXPECT_EQ(pop.MsgCount(), 0);
    EXPECT_TRUE(pop.Quit());
}

TEST_F(DovecotPop3, LargeMessageWithAttachmentArrivesWhole) {
    std::string attachment;
    // 2 << 20 is 2097152 bytes.
    attachment.reserve(2 << 20);
    uint32_t x = 12345;
    for (int i = 0; i < (2 << 20); ++i) {
        // A fixed-seed linear congruential sequence, taking the top byte of each state, gives
        // reproducible data that is not all one value.
        x = x * 1103515245u + 12345u;
        attachment += static_cast<char>(x >> 24);
    }
    std::string b64 = zuv::mail::Base64Encode(attachment);
    std::string message = "From: a@x.cz\nSubject: velka\nMIME-Version: 1.0\n"
                          "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\nahoj\n"
                          "--b\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n"
                          "Content-Disposition: attachment; filename=\"data.bin\"\n\n";
    // 2097152 bytes encode to 2796204 base64 characters, which gives 36793 lines of at most 76
    // characters.
    for (size_t i = 0; i < b64.size(); i += 76) message += b64.substr(i, 76) + "\n";
    message += "--b--\n";
    zuvtest::Deliver(server, message);

    ASSERT_TRUE(pop.Connect());
    pop.MsgNum = 1;
    ASSERT_TRUE(pop.List()) << pop.ErrorMessage();
    // The listed size exceeds the raw attachment because the base64 encoding grows it.
    EXPECT_GT(pop.MsgSize(), 2 << 20);
    ASSERT_TRUE(pop.Retr()) << pop.ErrorMessage();
    EXPECT_TRUE(pop.Quit());

    zuv::TMimeDecoder mime;
    auto out = std::make_shared<std::ostringstream>();
    std::string name;
    mime.OnPartBegin = [&] {
        // Only a part with a file name gets the output stream; the text part goes nowhere.
        if (!mime.PartFileName().empty()) {
            name = mime.PartFileName();
            mime.DestStream = out;
        }
    };
    mime.OnPartEnd = [&] { mime.DestStream.reset(); };
    mime.DecodeLines(lines);
    EXPECT_EQ(name, "data.bin");
    // EXPECT_TRUE with == is used instead of EXPECT_EQ, so a failure prints only the decoded size,
    // not megabytes of data.
    EXPECT_TRUE(out->str() == attachment) << "decoded " << out->str().size() << " bytes";
}

TEST_F(DovecotPop3, CommandFromTheEndEventRunsOnTheSameSession) {
    zuvtest::Deliver(server, "Subject: forward me\n\nline 1\nline 2\n");
    std::vector<std::string> retrieved;
    bool fetchedInside = false;
    int tops = 0;
    pop.OnMessageEnd = [&] {
        // The first end event, from TOP, runs Retr; the end event of that RETR returns here, so
        // the handler does not recurse.
        if (tops++ > 0) return;  // only for the TOP answer
        fetchedInside = pop.Retr();
        // OnMessageBegin cleared lines for the RETR, so they now hold the full message.
        retrieved = lines;
    };
    ASSERT_TRUE(pop.Connect());
    pop.MsgNum = 1;
    pop.MsgLines = 0;
    ASSERT_TRUE(pop.Top());
    EXPECT_TRUE(fetchedInside) << pop.ErrorMessage();
    EXPECT_NE(std::find(retrieved.begin(), retrieved.end(), "line 2"), retrieved.end());
    EXPECT_TRUE(pop.Dele());
    EXPECT_TRUE(pop.Quit());
}

TEST(Pop3Wait, SilentServerTimesOutWhilePumping) {
    // A listener that accepts and never greets.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(fd, 1), 0);
    socklen_t len = sizeof addr;
    // Port 0 was bound, and getsockname reads back the port the kernel chose.
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);

    TPop3Client pop;
    pop.Host = "127.0.0.1";
    pop.Port = std::to_string(ntohs(addr.sin_port));
    // A one-second limit; the error text is expected to mention "1 s".
    pop.TimeOut = 1;
    int pumped = 0;
    pop.Pump = [&] { ++pumped; };
    EXPECT_FALSE(pop.Connect());
    EXPECT_NE(pop.ErrorMessage().find("1 s"), std::string::npos) << pop.ErrorMessage();
    // Pump must run while the client waits for the greeting.
    EXPECT_GT(pumped, 0);
    EXPECT_FALSE(pop.Connected());
    close(fd);
}

TEST(Pop3Wait, RefusedConnectionAndUnknownHost) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    // The socket was bound but never listened on, and it is now closed, so a connect to that port
    // is refused.
    close(fd);  // the port is now closed

    TPop3Client pop;
    pop.Host = "127.0.0.1";
    pop.Port = std::to_string(ntohs(addr.sin_port));
    EXPECT_FALSE(pop.Connect());
    EXPECT_FALSE(pop.ErrorMessage().empty());

    pop.Host = "";
    // An empty host must fail with an error text.
    EXPECT_FALSE(pop.Connect());
    EXPECT_FALSE(pop.ErrorMessage().empty());

    pop.Host = "no-such-host.invalid";
    EXPECT_FALSE(pop.Connect());
    // The error for an unresolvable host must name that host.
    EXPECT_NE(pop.ErrorMessage().find("no-such-host.invalid"), std::string::npos);
}

}  // namespace

// The SMTP client: protocol details against a scripted peer, and whole messages through the
// SMTP sink that scripts/test-servers.sh starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <fstream>
#include <sstream>

#include "platform/mail/charset.h"
#include "platform/mail/codec.h"
#include "platform/mail/mime.h"
#include "platform/mail/pop3.h"
#include "platform/mail/smtp.h"
#include "tests/common/test_support.h"
#include "tests/mail_layer/mail_servers.h"
#include "tests/mail_layer/scripted_transport.h"

using zuv::TSmtpClient;

namespace {

const std::string kCzech = "P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148 \u00fap\u011bl \u010f\u00e1belsk\u00e9 \u00f3dy";

// Each body line is fetched on demand: OnGetData is called with n counting from 1 and gets
// body[n-1]. Once n passes the end, it sets more to false and leaves line as it was. For {"a","b"}
// the calls give "a", "b", then stop at n=3; an empty vector stops at the first call. The vector
// is moved into the lambda, so it outlives this call.
void SetBody(TSmtpClient& smtp, std::vector<std::string> body) {
    smtp.OnGetData = [body = std::move(body)](int n, std::string& line, bool& more) {
        if (n > static_cast<int>(body.size())) {
            more = false;
            return;
        }
        line = body[n - 1];
    };
}

bool ValidHelo(const std::string& name) {
    // Static, so each pattern is compiled once and shared by every call.
    static const std::regex domain(R"(([A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?\.)+[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)");
    static const std::regex literal(R"(\[(IPv6:[0-9A-Fa-f:.]+|[0-9.]+)\])");
    return std::regex_match(name, domain) || std::regex_match(name, literal);
}

// Lines of the DATA section as the client wrote them, dot-stuffing undone.
std::vector<std::string> DataLines(const std::string& written) {
    // Only the first DATA command counts, and the 6 added to start skips "DATA\r\n" itself.
    // Without one the result is empty.
    size_t start = written.find("DATA\r\n");
    std::vector<std::string> lines;
    if (start == std::string::npos) return lines;
    // std::getline splits on LF alone, so the CR that ends each line is stripped by hand below.
    std::istringstream in(written.substr(start + 6));
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        // A lone dot ends the message; anything written after it, such as QUIT, is left out.
        if (l == ".") break;
        // Undoes dot-stuffing by dropping one leading dot, so "..tecka" comes back as ".tecka".
        if (!l.empty() && l[0] == '.') l.erase(0, 1);
        lines.push_back(l);
    }
    return lines;
}

// Each test gets a fresh script shared with the client's transport: the test queues what the
// server will say and afterwards reads what the client wrote. Calling SetUp again inside a test
// replaces both, which resets the client's connection for a new case.
class ScriptedSmtp : public ::testing::Test {
protected:
    void SetUp() override {
        script = std::make_shared<zuvtest::TScript>();
        smtp.SetTransport(std::make_unique<zuvtest::TScriptedTransport>(script));
        smtp.Host = "scripted";
        // This sign-on name is not a valid host name, yet the tests expect the HELO argument to
        // pass ValidHelo, so the client must not send it as it stands.
        smtp.SignOn = "cfifk gl ytimsgqcj";
        smtp.FromName = smtp.HdrFrom = "Jan <jan@x.cz>";
        smtp.HdrTo = "eva@y.cz";
        smtp.RcptName = {"eva@y.cz"};
        smtp.HdrSubject = "Pozdrav";
    }
    // Appends to what the server says on the connection now open, including one already in use.
    void Say(const std::string& text) { script->incoming += text; }
    void SayWholeSend() {
        // One reply per step of a one-recipient send, in order: greeting, HELO, MAIL FROM, RCPT
        // TO, DATA (354), and the end of the message.
        Say("220 hi\r\n250 hello\r\n250 ok\r\n250 ok\r\n354 go\r\n250 queued\r\n");
    }
    std::shared_ptr<zuvtest::TScript> script;
    TSmtpClient smtp;
};

TEST_F(ScriptedSmtp, GreetingNamesAValidHostAndSendConnectsWhenNeeded) {
    SayWholeSend();
    SetBody(smtp, {"ahoj"});
    // There is no Connect call here, so Send must open the session itself; opens being 1 shows it
    // did so exactly once.
    ASSERT_TRUE(smtp.Send()) << smtp.ErrorMessage();
    EXPECT_EQ(script->opens, 1);
    std::istringstream in(script->written);
    std::string first;
    std::getline(in, first);
    ASSERT_EQ(first.rfind("HELO ", 0), 0u);
    // Drops the CR left by getline before the name is checked.
    first.pop_back();
    EXPECT_TRUE(ValidHelo(first.substr(5))) << first;
    EXPECT_NE(script->written.find("MAIL FROM:<jan@x.cz>\r\nRCPT TO:<eva@y.cz>\r\nDATA\r\n"), std::string::npos);
    // A valid sign-on name is used as it stands.
    smtp.SignOn = "pc.example.cz";
    Say("221 bye\r\n");  // the open session is ended first
    // The new connection that Connect opens takes its greeting and HELO reply from here, not from
    // what is left of the old one.
    script->later.push_back("220 hi\r\n250 hello\r\n");
    ASSERT_TRUE(smtp.Connect());
    EXPECT_NE(script->written.find("HELO pc.example.cz\r\n"), std::string::npos);
}

TEST_F(ScriptedSmtp, LineBreaksInHeadersOrAddressesAreRefusedBeforeSending) {
    // Each case puts a CR or LF into one header or envelope address. Send must fail and report an
    // error without writing a single byte, not even HELO.
    const std::vector<std::function<void(TSmtpClient&)>> poison = {
        [](TSmtpClient& s) { s.HdrSubject = "a\r\nBcc: victim@z.cz"; },
        [](TSmtpClient& s) { s.HdrFrom = "a@x.cz\nX: y"; },
        [](TSmtpClient& s) { s.HdrTo = "a@x.cz\r"; },
        [](TSmtpClient& s) { s.FromName = "a@x.cz>\r\nRCPT TO:<victim@z.cz"; },
        [](TSmtpClient& s) { s.RcptName = {"ok@y.cz", "b@y.cz\r\nDATA"}; },
    };
    for (size_t i = 0; i < poison.size(); ++i) {
        // Resets the client and script so that each case starts unconnected with nothing written.
        SetUp();
        poison[i](smtp);
        EXPECT_FALSE(smtp.Send()) << i;
        EXPECT_FALSE(smtp.ErrorMessage().empty()) << i;
        EXPECT_EQ(script->written, "") << i;
    }
}

TEST_F(ScriptedSmtp, RefusedRecipientResetsAndReportsTheServer) {
    // The server refuses the recipient at the fourth reply, and the fifth answers the RSET. The
    // client resets instead of sending DATA, keeps the session open, and reports the refusing line
    // without its CRLF.
    Say("220 hi\r\n250 hello\r\n250 ok\r\n550 no such user\r\n250 reset\r\n");
    SetBody(smtp, {"x"});
    EXPECT_FALSE(smtp.Send());
    EXPECT_EQ(smtp.ErrorMessage(), "550 no such user");
    EXPECT_NE(script->written.find("RSET\r\n"), std::string::npos);
    EXPECT_EQ(script->written.find("DATA"), std::string::npos);
    EXPECT_TRUE(smtp.Connected());
}

TEST_F(ScriptedSmtp, MultiLineRepliesAndResetAndQuit) {
    // The greeting and the HELO reply both span several lines, each continued with '-'. Connect
    // must read every line, and LastResponse holds the final one of the HELO reply. The three
    // lines that follow answer, in order, the first Reset, the second Reset and Quit.
    Say("220-first\r\n220 second\r\n250-name\r\n250-8BITMIME\r\n250 SIZE\r\n250 reset\r\n554 refused\r\n221 bye\r\n");
    ASSERT_TRUE(smtp.Connect());
    EXPECT_EQ(smtp.LastResponse(), "250 SIZE");
    EXPECT_TRUE(smtp.Reset());
    EXPECT_FALSE(smtp.Reset());
    EXPECT_EQ(smtp.ErrorMessage(), "554 refused");
    EXPECT_TRUE(smtp.Quit());
    EXPECT_FALSE(smtp.Connected());
    // With no session, Reset fails locally and sets an error, while Quit succeeds because there is
    // nothing to end.
    EXPECT_FALSE(smtp.Reset());  // no session
    EXPECT_FALSE(smtp.ErrorMessage().empty());
    EXPECT_TRUE(smtp.Quit());    // nothing to end
}

TEST_F(ScriptedSmtp, LongLinesAreNeverCutAndDotsAreStuffed) {
    SayWholeSend();
    std::string longLine;
    // Words slovo0 to slovo299 take 7, 8 or 9 bytes with their spaces: 10·7 + 90·8 + 200·9 = 2590
    // bytes, well past SMTP's 998-byte line limit. The client must spread the line over shorter
    // ones, and decoding must join it back exactly.
    for (int i = 0; i < 300; ++i) longLine += "slovo" + std::to_string(i) + " ";
    SetBody(smtp, {".tecka", longLine, "", "konec"});
    ASSERT_TRUE(smtp.Send()) << smtp.ErrorMessage();
    EXPECT_NE(script->written.find("\r\n..tecka\r\n"), std::string::npos);
    std::vector<std::string> lines = DataLines(script->written);
    for (const std::string& l : lines) EXPECT_LE(l.size(), 998u);
    zuv::TMimeDecoder mime;
    std::vector<std::string> body;
    mime.OnPartLine = [&](std::string_view d) { body.emplace_back(d); };
    mime.DecodeLines(lines);
    EXPECT_EQ(body, (std::vector<std::string>{".tecka", longLine, "", "konec"}));
}

// The subject and the body carry the same euro sign. The decoded part must declare utf-8, and both
// must come back unchanged.
TEST_F(ScriptedSmtp, TextThatDoesNotFitTheCharsetGoesOutAsUtf8) {
    SayWholeSend();
    smtp.HdrSubject = "Cena 5 \u20ac";
    SetBody(smtp, {"k\u016f\u0148 za 5 \u20ac"});
    ASSERT_TRUE(smtp.Send()) << smtp.ErrorMessage();
    zuv::TMimeDecoder mime;
    std::vector<std::string> body;
    mime.OnPartLine = [&](std::string_view d) { body.emplace_back(d); };
    mime.DecodeLines(DataLines(script->written));
    EXPECT_EQ(mime.PartCharSet(), "utf-8");
    EXPECT_EQ(mime.Subject(), "Cena 5 \u20ac");
    EXPECT_EQ(body, (std::vector<std::string>{"k\u016f\u0148 za 5 \u20ac"}));
}

TEST_F(ScriptedSmtp, MissingAttachmentOrRecipientFailsBeforeConnecting) {
    // The attachment is checked before any connection is made, and the error names the missing
    // path.
    smtp.EmailFiles = {"/no/such/file.bin"};
    EXPECT_FALSE(smtp.Send());
    EXPECT_NE(smtp.ErrorMessage().find("/no/such/file.bin"), std::string::npos);
    smtp.EmailFiles.clear();
    // With no recipient, Send also fails. opens staying at 0 covers both failures.
    smtp.RcptName.clear();
    EXPECT_FALSE(smtp.Send());
    EXPECT_EQ(script->opens, 0);
}

// A session kept from an earlier message: when the server has dropped it, the message goes
// out once on one new session; any other failure, a fresh session, or a break after the
// message was handed over is reported without a second attempt.
TEST_F(ScriptedSmtp, KeptSessionDroppedByTheServerIsReopenedOnce) {
    const std::string greet = "220 hi\r\n250 hello\r\n";
    const std::string accepted = "250 ok\r\n250 ok\r\n354 go\r\n250 queued\r\n";
    struct Case {
        const char* name;
        bool kept;              // a message went out on the session before
        std::string reply;      // what the server says to the second message on that session
        std::vector<std::string> later;  // what it says on new sessions
        bool sent;
        int opens;              // sessions opened in all
        size_t dataCommands;    // DATA commands sent for the second message
    };
    // Worked case "421 at MAIL FROM": on the kept session the server answers MAIL FROM with 421.
    // The client opens one new session from later, which greets and accepts the message: 2 opens,
    // 1 DATA. In "break after the closing dot" the script runs out after 354, so the read after
    // the dot sees the server hang up. The message may already be delivered, so there is no retry:
    // 1 open, 1 DATA.
    const std::vector<Case> cases = {
        {"421 at MAIL FROM", true, "421 idle time-out\r\n", {greet + accepted}, true, 2, 1},
        {"closed without a word", true, "", {greet + accepted}, true, 2, 1},
        {"the new session fails too", true, "421 idle\r\n", {greet + "421 busy\r\n"}, false, 2, 0},
        {"new session refused at greeting", true, "421 idle\r\n", {"554 no\r\n"}, false, 2, 0},
        {"sender refused", true, "550 not you\r\n250 reset\r\n", {}, false, 1, 0},
        {"fresh session", false, "421 idle\r\n", {}, false, 1, 0},
        {"break after the closing dot", true, "250 ok\r\n250 ok\r\n354 go\r\n", {}, false, 1, 1},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh client and script, so opens and written count only this
        // case.
        SetUp();
        SetBody(smtp, {"ahoj"});
        if (c.kept) {
            SayWholeSend();
            ASSERT_TRUE(smtp.Send()) << c.name;
        } else {
            Say(greet);
            ASSERT_TRUE(smtp.Connect()) << c.name;
        }
        ASSERT_TRUE(smtp.KeptSession()) << c.name;
        // Everything written before this offset belongs to the first message or the bare connect,
        // and is excluded from the DATA count.
        const size_t before = script->written.size();
        Say(c.reply);
        // Queued only now, so that just reconnections made during the second Send can take these
        // answers.
        for (const std::string& l : c.later) script->later.push_back(l);
        EXPECT_EQ(smtp.Send(), c.sent) << c.name;
        if (!c.sent) {
            EXPECT_FALSE(smtp.ErrorMessage().empty()) << c.name;
        }
        EXPECT_EQ(script->opens, c.opens) << c.name;
        const std::string second = script->written.substr(before);
        size_t data = 0;
        // Matching CRLF on both sides counts only DATA as a whole command line. The search starts
        // one past the last hit to find every later one.
        for (size_t at = second.find("\r\nDATA\r\n"); at != std::string::npos; at = second.find("\r\nDATA\r\n", at + 1))
            ++data;
        EXPECT_EQ(data, c.dataCommands) << c.name << "\n" << second;
    }
}

// A session to another server is never reused for the account now chosen.
TEST_F(ScriptedSmtp, KeptSessionOnlyForTheSameServer) {
    SayWholeSend();
    SetBody(smtp, {"ahoj"});
    ASSERT_TRUE(smtp.Send());
    EXPECT_TRUE(smtp.KeptSession());
    smtp.Host = "other";
    // Changing Host alone makes the kept session unusable for the next send.
    EXPECT_FALSE(smtp.KeptSession());
    // Answers the end of the session to the previous host, which the client ends before opening
    // one to the new host.
    Say("221 bye\r\n");
    script->later.push_back("220 other\r\n250 hello\r\n" + std::string("250 ok\r\n250 ok\r\n354 go\r\n250 queued\r\n"));
    ASSERT_TRUE(smtp.Send()) << smtp.ErrorMessage();
    // A second open shows that the message went out on a new session.
    EXPECT_EQ(script->opens, 2);
}

// ---- against the SMTP sink ----

class SinkSmtp : public ::testing::Test {
protected:
    void SetUp() override {
        // Without the sink's port in the environment, the whole fixture is skipped and not failed.
        if (!zuvtest::SmtpFromEnv(server)) GTEST_SKIP() << "ZUV_TEST_SMTP_PORT is not set (run scripts/test-servers.sh start)";
        smtp.Host = server.host;
        smtp.Port = server.port;
        smtp.SignOn = "cfifk gl ytimsgqcj";  // as the compose window sets it
        // Every encoded header and the quoted-printable body checked below depend on this charset.
        smtp.CharSet = "iso-8859-2";
    }
    zuvtest::SmtpServer server;
    TSmtpClient smtp;
    zuvtest::TempDir dir;
};

TEST_F(SinkSmtp, CzechMessageWithTwoAttachmentsArrivesIntact) {
    // A unique recipient picks out this test's message among everything the sink has stored.
    const std::string rcpt = zuvtest::UniqueName() + "@example.cz";
    // Two directories let both attachments have the same file name; the decoder must keep them
    // apart by order.
    std::filesystem::create_directories(dir / "a");
    std::filesystem::create_directories(dir / "b");
    std::string binary;
    // Binary content, compared byte for byte once the attachment has been decoded at the end.
    for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 31 + i / 256) & 0xFF);
    zuvtest::WriteFile(dir / "a" / "p\u0159\u00edloha.bin", binary);
    zuvtest::WriteFile(dir / "b" / "p\u0159\u00edloha.bin", "druh\xC3\xA1 p\xC5\x99\xC3\xADloha\n");

    smtp.FromName = smtp.HdrFrom = "Jan Nov\u00e1k <jan@example.cz>";
    smtp.HdrTo = rcpt;
    smtp.RcptName = {rcpt};
    smtp.HdrSubject = "Zpr\u00e1va: " + kCzech;
    smtp.EmailFiles = {(dir / "a" / "p\u0159\u00edloha.bin").string(), (dir / "b" / "p\u0159\u00edloha.bin").string()};
    SetBody(smtp, {kCzech, "", "S pozdravem"});
    ASSERT_TRUE(smtp.Connect()) << smtp.ErrorMessage();
    ASSERT_TRUE(smtp.Send()) << smtp.ErrorMessage();
    EXPECT_TRUE(smtp.Quit());

    std::vector<zuvtest::SentMessage> sent = zuvtest::SentTo(server, rcpt);
    ASSERT_EQ(sent.size(), 1u);
    const zuvtest::SentMessage& m = sent[0];
    // The envelope should hold only HELO, MAIL FROM and one RCPT TO, with no extra command lines.
    ASSERT_EQ(m.envelope.size(), 3u);
    ASSERT_EQ(m.envelope[0].rfind("HELO ", 0), 0u);
    EXPECT_TRUE(ValidHelo(m.envelope[0].substr(5))) << m.envelope[0];
    EXPECT_EQ(m.envelope[1], "MAIL FROM:<jan@example.cz>");
    EXPECT_EQ(m.envelope[2], "RCPT TO:<" + rcpt + ">");

    // The raw text: headers in the declared charset, body quoted-printable in iso-8859-2.
    EXPECT_NE(m.data.find("\r\nSubject: =?iso-8859-2?B?"), std::string::npos);
    // The display name must go out as Base64 of its iso-8859-2 bytes, where á is the single byte
    // 0xE1, and the address must stay outside the encoded word.
    EXPECT_NE(m.data.find("From: =?iso-8859-2?B?" + zuv::mail::Base64Encode("Jan Nov\xE1k") + "?= <jan@example.cz>"),
              std::string::npos);
    EXPECT_NE(m.data.find("MIME-Version: 1.0\r\n"), std::string::npos);
    EXPECT_NE(m.data.find("\r\nDate: "), std::string::npos);
    EXPECT_NE(m.data.find("Content-Type: text/plain; charset=\"iso-8859-2\"\r\n"
                          "Content-Transfer-Encoding: quoted-printable\r\n"),
              std::string::npos);
    EXPECT_NE(m.data.find("\r\nP=F8=EDli=B9 =BElu=BBou=E8k=FD k=F9=F2 =FAp=ECl =EF=E1belsk=E9 =F3dy\r\n"),
              std::string::npos);

    zuv::TMimeDecoder mime;
    std::vector<std::string> body, names;
    std::vector<std::shared_ptr<std::ostringstream>> files;
    // Only parts with a file name get a stream of their own, and the decoder writes their decoded
    // bytes into DestStream. Parts without a file name feed their lines to body instead.
    mime.OnPartBegin = [&] {
        if (mime.PartFileName().empty()) return;
        names.push_back(mime.PartFileName());
        files.push_back(std::make_shared<std::ostringstream>());
        mime.DestStream = files.back();
    };
    mime.OnPartLine = [&](std::string_view d) {
        if (mime.PartFileName().empty()) body.emplace_back(d);
    };
    // Dropping the stream at each part's end keeps the next part's bytes out of the previous
    // attachment.
    mime.OnPartEnd = [&] { mime.DestStream.reset(); };
    std::istringstream in(m.data);
    mime.DecodeStream(in);
    EXPECT_EQ(mime.Subject(), "Zpr\u00e1va: " + kCzech);
    EXPECT_EQ(mime.From(), "Jan Nov\u00e1k <jan@example.cz>");
    EXPECT_EQ(mime.To(), rcpt);
    EXPECT_EQ(body, (std::vector<std::string>{kCzech, "", "S pozdravem"}));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "p\u0159\u00edloha.bin");
    EXPECT_EQ(names[1], "p\u0159\u00edloha.bin");
    // Compared with == inside EXPECT_TRUE, so a failure does not print both 70000-byte strings.
    EXPECT_TRUE(files[0]->str() == binary);
    EXPECT_EQ(files[1]->str(), "druh\xC3\xA1 p\xC5\x99\xC3\xADloha\n");
}

TEST_F(SinkSmtp, TwoSendsOnOneSessionCarryOnlyTheirOwnParts) {
    const std::string first = zuvtest::UniqueName() + "@example.cz";
    const std::string second = zuvtest::UniqueName() + "@example.cz";
    zuvtest::WriteFile(dir / "one.txt", "one");
    smtp.FromName = smtp.HdrFrom = "jan@example.cz";
    smtp.HdrTo = first;
    smtp.RcptName = {first};
    smtp.HdrSubject = "prvni";
    smtp.EmailFiles = {(dir / "one.txt").string()};
    SetBody(smtp, {"a"});
    ASSERT_TRUE(smtp.Connect());
    ASSERT_TRUE(smtp.Send()) << smtp.ErrorMessage();
    smtp.HdrTo = second;
    smtp.RcptName = {second};
    smtp.HdrSubject = "druha";
    smtp.EmailFiles.clear();
    // With an empty body the first OnGetData call ends it. The check below then shows that the
    // first message's attachment is not carried over.
    SetBody(smtp, {});
    ASSERT_TRUE(smtp.Send()) << smtp.ErrorMessage();
    EXPECT_TRUE(smtp.Quit());

    ASSERT_EQ(zuvtest::SentTo(server, first).size(), 1u);
    std::vector<zuvtest::SentMessage> two = zuvtest::SentTo(server, second);
    ASSERT_EQ(two.size(), 1u);
    // The second message on the same session should have the same three envelope lines as a lone
    // message.
    EXPECT_EQ(two[0].envelope.size(), 3u);
    EXPECT_EQ(two[0].data.find("one.txt"), std::string::npos);
    EXPECT_NE(two[0].data.find("Subject: druha"), std::string::npos);
}

TEST_F(SinkSmtp, ForwardFromInsideThePop3EndEvent) {
    zuvtest::Pop3Server pop3;
    if (!zuvtest::Pop3FromEnv(pop3, zuvtest::UniqueName())) GTEST_SKIP() << "ZUV_TEST_POP3_PORT is not set";
    zuvtest::Deliver(pop3, "From: a@x.cz\nTo: Me <me@example.cz>\nSubject: hlidana\n\nobsah\n");
    const std::string rcpt = zuvtest::UniqueName() + "@example.cz";

    zuv::TPop3Client pop;
    pop.Host = pop3.host;
    pop.Port = pop3.port;
    pop.UserName = pop3.user;
    pop.PassWord = pop3.pass;
    std::vector<std::string> lines;
    bool forwarding = false, sent = false;
    pop.OnMessageBegin = [&] { lines.clear(); };
    pop.OnMessageLine = [&] { lines.push_back(pop.LastResponse()); };
    // TOP's end calls this. Retr then runs the same message events again, so the forwarding flag
    // makes the nested end return at once. After Retr, lines holds the whole message, not just the
    // header from TOP.
    pop.OnMessageEnd = [&] {
        if (forwarding) return;
        forwarding = true;
        ASSERT_TRUE(pop.Retr());  // the whole message, from inside the TOP answer's end
        forwarding = false;
        std::filesystem::path file = dir / "fwd.eml";
        std::ofstream out(file);
        // Lines are written with LF only, as the message was delivered.
        for (const std::string& l : lines) out << l << "\n";
        out.close();
        smtp.FromName = smtp.HdrFrom = "me@example.cz";
        smtp.HdrTo = rcpt;
        smtp.RcptName = {rcpt};
        smtp.HdrSubject = "Re: hlidana";
        smtp.EmailFiles = {file.string()};
        SetBody(smtp, {"preposlano"});
        // If Connect fails, Send is not tried and sent stays false.
        sent = smtp.Connect() && smtp.Send();
    };
    ASSERT_TRUE(pop.Connect());
    pop.MsgNum = 1;
    ASSERT_TRUE(pop.Top());
    EXPECT_TRUE(sent) << smtp.ErrorMessage();
    // Dele after the nested Retr and SMTP send shows that the POP3 session is still usable.
    EXPECT_TRUE(pop.Dele());
    EXPECT_TRUE(pop.Quit());
    smtp.Quit();
    std::vector<zuvtest::SentMessage> got = zuvtest::SentTo(server, rcpt);
    ASSERT_EQ(got.size(), 1u);
    // The 8 Base64 characters encode exactly the 6 bytes "From: ". Because 6 bytes fill whole
    // 3-byte groups, this prefix is the same however the rest of the attachment encodes, and it
    // shows that the forwarded file starts with the original header.
    EXPECT_NE(got[0].data.find(zuv::mail::Base64Encode("From: a@x.cz\n").substr(0, 8)), std::string::npos);
}

}  // namespace

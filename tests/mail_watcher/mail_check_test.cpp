// The mail check against dovecot and the SMTP sink: listing, announcing, sender rules with
// forwarding and deletion, failed logins, and a check asked for while one waits.
#include <algorithm>
#include <set>
#include <sstream>

#include "platform/mail/codec.h"
#include "platform/mail/mime.h"
#include "tests/mail_watcher/watcher_fixture.h"

using namespace zuv;

namespace zuvtest {
namespace {

// The subject every check expects back after decoding; messages carry it only in encoded form, so
// a match proves the watcher decoded it.
const std::string kCzechSubject = "Příliš žluťoučký kůň";

// Wraps the subject as a base64 encoded word with the utf-8 charset, so the watcher must
// base64-decode and convert it to get kCzechSubject back.
std::string EncodedCzechSubject() { return "=?utf-8?B?" + mail::Base64Encode(kCzechSubject) + "?="; }

// The visible text of one listed row plus its image; the defaulted == compares all five fields,
// while < orders by sender alone.
struct RowText {
    std::string server, from, subject, date;
    int image;
    // Ordering by sender alone is enough here because the delivered senders all differ; std::sort
    // is not stable, so rows with equal senders would come out in no fixed order.
    bool operator<(const RowText& o) const { return from < o.from; }
    bool operator==(const RowText& o) const = default;
};

// Copies and sorts the rows so the comparison does not depend on listing order; for the three
// messages '"' (0x22) sorts before 'J' (0x4A), and uppercase before lowercase, giving Petr, Jan,
// eva.
std::vector<RowText> SortedRows(const TMailWatcher& w) {
    std::vector<RowText> rows;
    for (const auto& r : w.Rows) rows.push_back({r.Server, r.From, r.Subject, r.Date, r.Image});
    std::sort(rows.begin(), rows.end());
    return rows;
}

class MailCheckTest : public WatcherFixture {
protected:
    // Three messages: a Czech display name and subject in encoded words, raw UTF-8, a quoted
    // display name with an empty subject.
    std::vector<std::string> DeliverThree() {
        // The first message also Q-encodes its To display name in utf-8; the texts are returned so
        // a caller can sum their sizes.
        std::vector<std::string> messages = {
            Message("=?iso-8859-2?Q?Jan_Nov=E1k?= <jan@example.cz>", "=?utf-8?Q?J=C3=A1?= <ja@example.cz>",
                    EncodedCzechSubject(), "Mon, 14 Dec 2026 08:00:00 +0100"),
            Message("eva@example.org", "ja@example.cz", "Schůzka v úterý", "Mon, 14 Dec 2026 09:15:00 +0100"),
            Message("\"Petr\" <petr@example.com>", "ja@example.cz", "", "Mon, 14 Dec 2026 09:30:00 +0100"),
        };
        // Delivered in this order, so on the server they are messages 1, 2 and 3.
        for (const auto& m : messages) Deliver(pop3, m);
        return messages;
    }
};

TEST_F(MailCheckTest, ThreeWaitingMessagesAreListedAndAnnouncedOnce) {
    Connect();
    StoreAccount("Seznam");
    WriteFile(program / "posta.wav", "RIFF");
    settings.GetSound = true;
    settings.SoundName = (program / "posta.wav").string();
    settings.GetMessage = true;
    settings.MessageText = "Máte novou poštu";
    settings.GetIcon = true;
    const auto messages = DeliverThree();
    // Edit1 is expected to show this sum, so the server's reported sizes must equal the delivered
    // texts byte for byte.
    int64_t bytes = 0;
    for (const auto& m : messages) bytes += static_cast<int64_t>(m.size());

    TMailWatcher& w = Watcher();
    w.Zkontrolovat1Click();

    const std::vector<RowText> expected = {
        {"Seznam", "\"Petr\" <petr@example.com>", "", "Mon, 14 Dec 2026 09:30:00 +0100", siNew},
        {"Seznam", "Jan Novák <jan@example.cz>", kCzechSubject, "Mon, 14 Dec 2026 08:00:00 +0100", siNew},
        {"Seznam", "eva@example.org", "Schůzka v úterý", "Mon, 14 Dec 2026 09:15:00 +0100", siNew},
    };
    EXPECT_EQ(SortedRows(w), expected);
    // Listed from the last message down, each row keeps the number it was fetched by and the
    // server's unique id of its message.
    ASSERT_EQ(w.Rows.size(), 3u);
    std::set<std::string> ids;
    // Row i holds message 3 - i: row 0 is message 3, row 2 is message 1, matching the
    // last-to-first header fetch.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(w.Rows[static_cast<size_t>(i)].Item);
        EXPECT_EQ(w.Rows[static_cast<size_t>(i)].Item->AccountName, "Seznam");
        EXPECT_EQ(w.Rows[static_cast<size_t>(i)].Item->MessageNumber, 3 - i);
        ids.insert(w.Rows[static_cast<size_t>(i)].Item->UniqueId);
    }
    // Three distinct, non-empty ids show that each row took its own id from the UIDL answer.
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_FALSE(ids.count(""));
    EXPECT_EQ(w.Status, "Nečinný - Celkem je 3 nových zpráv");
    EXPECT_EQ(w.ItemIndex, 0);
    EXPECT_EQ(w.Edit4, "3");
    EXPECT_EQ(w.Edit1, std::to_string(bytes));
    EXPECT_EQ(w.Servers[1].MessageCount, 3);
    EXPECT_EQ(Lines("SOUND"), (std::vector<std::string>{"SOUND\t" + settings.SoundName}));
    EXPECT_EQ(Lines("MAILNOTICE"), (std::vector<std::string>{"MAILNOTICE\tMáte novou poštu"}));
    EXPECT_EQ(w.TrayIcon, siNew);

    // The same messages again: listed as known, nothing announced.
    w.SetTrayIcon(siOld);
    w.Zkontrolovat1Click();
    for (const auto& r : w.Rows) EXPECT_EQ(r.Image, siOld) << r.From;
    EXPECT_EQ(Lines("SOUND").size(), 1u);
    EXPECT_EQ(Lines("MAILNOTICE").size(), 1u);
    EXPECT_EQ(w.TrayIcon, siOld);
    EXPECT_EQ(w.Status, "Nečinný - Celkem je 3 nových zpráv");
}

TEST_F(MailCheckTest, CheckSendsExactlyThisCommandSequence) {
    Connect();
    StoreAccount("Seznam");
    Deliver(pop3, Message("a@example.cz", "ja@example.cz", "Jedna", "Mon, 14 Dec 2026 08:00:00 +0100"));
    Deliver(pop3, Message("b@example.cz", "ja@example.cz", "Dvě", "Mon, 14 Dec 2026 08:01:00 +0100"));
    Watcher().Zkontrolovat1Click();
    // The password is masked in the transcript; TOP n 0 asks for the header without body lines,
    // highest number first, and the second STAT recounts after the pass.
    EXPECT_EQ(Pop3Commands(), (std::vector<std::string>{"USER " + pop3.user, "PASS ********", "STAT", "UIDL", "TOP 2 0",
                                                         "TOP 1 0", "STAT", "QUIT"}));
}

TEST_F(MailCheckTest, RuleForwardsThenDeletesOnlyAfterTheForwardWasAccepted) {
    Connect();
    StoreAccount("Seznam");
    const std::string forwardTo = UniqueName() + "@example.net";
    TMailEntries().StoreSmtpAccount({"Odchozí", smtp.host});
    settings.SmtpServer = "odchozí";
    settings.MenuInsert = true;
    // The third field is the notice shown for a match (it appears as MAILNOTICE below); the last
    // two make the rule forward to forwardTo and delete.
    TMailEntries().StoreSenderRule({"JAN@example.cz", "", "Píše Jan", forwardTo, true});
    DeliverThree();

    TMailWatcher& w = Watcher();
    w.Zkontrolovat1Click();

    // Arrived once, from the address that received the message, to the rule's address.
    const auto sent = SentTo(smtp, forwardTo);
    ASSERT_EQ(sent.size(), 1u);
    // The envelope sender is the address the original message was sent to, not its author.
    EXPECT_EQ(sent[0].envelope[1], "MAIL FROM:<ja@example.cz>");
    EXPECT_EQ(sent[0].envelope[2], "RCPT TO:<" + forwardTo + ">");
    TMimeDecoder forwarded;
    std::vector<std::string> body;
    // Every decoded line of the forwarded body is collected, to check the text arrives whole and
    // alone.
    forwarded.OnPartLine = [&](std::string_view line) { body.emplace_back(line); };
    std::istringstream data(sent[0].data);
    forwarded.DecodeStream(data);
    EXPECT_EQ(forwarded.From(), "ja@example.cz");
    EXPECT_EQ(forwarded.To(), forwardTo);
    EXPECT_EQ(forwarded.Subject(), "Re: " + kCzechSubject);
    // This header naming the target is what marks a message as already forwarded; a message
    // carrying it is not fetched again in the skip test below.
    EXPECT_EQ(forwarded.HeaderValue("X-Zuv-Forwarded"), forwardTo);
    EXPECT_EQ(body, (std::vector<std::string>{"Text zprávy."}));

    // RETR, the server's acceptance of the forward, and only then DELE of the same message.
    auto at = [&](const std::string& prefix) {
        // Index of the first transcript line starting with prefix, or transcript.size() when there
        // is none, so a missing line sorts after everything.
        return std::find_if(transcript.begin(), transcript.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }) -
               transcript.begin();
    };
    const auto retr = at("RETR "), accepted = at("SMTP 250 OK stored"), dele = at("DELE ");
    // Fails when no DELE was sent at all, since the lambda then returns the transcript's size.
    ASSERT_LT(dele, static_cast<long>(transcript.size()));
    // Dropping the five-character "RETR " or "DELE " leaves the message number, so both commands
    // name the same message.
    EXPECT_EQ(transcript[static_cast<size_t>(retr)].substr(5), transcript[static_cast<size_t>(dele)].substr(5));
    EXPECT_LT(retr, accepted);
    EXPECT_LT(accepted, dele);

    // The row is gone, the count is the server's after the deletion, the rule's notice shown.
    EXPECT_EQ(w.Rows.size(), 2u);
    for (const auto& r : w.Rows) EXPECT_EQ(r.From.find("jan@"), std::string::npos);
    EXPECT_EQ(w.Edit4, "2");
    EXPECT_EQ(Lines("MAILNOTICE"), (std::vector<std::string>{"MAILNOTICE\tPíše Jan"}));
    // Any file the forward used is removed by the end of the check.
    EXPECT_TRUE(std::filesystem::is_empty(program / "Temp"));

    // The deletion was carried out on the server.
    w.Zkontrolovat1Click();
    EXPECT_EQ(w.Rows.size(), 2u);
    EXPECT_EQ(SentTo(smtp, forwardTo).size(), 1u);
}

TEST_F(MailCheckTest, ForwardThatFailsKeepsTheMessageOnTheServer) {
    Connect();
    StoreAccount("Seznam");
    WriteServices("1");  // nothing listens there
    const std::string forwardTo = UniqueName() + "@example.net";
    TMailEntries().StoreSmtpAccount({"Odchozí", smtp.host});
    settings.SmtpServer = "Odchozí";
    TMailEntries().StoreSenderRule({"jan@example.cz", "", "", forwardTo, true});
    DeliverThree();

    TMailWatcher& w = Watcher();
    w.Zkontrolovat1Click();

    // Exactly one box, the send's error; a failed forward adds no connection box.
    EXPECT_EQ(Lines("BOX"),
              (std::vector<std::string>{"BOX\tChyba\terror\tOK\tNastala chyba při odesílání pošty\tOK"}));
    for (const auto& c : Pop3Commands()) EXPECT_NE(c.rfind("DELE", 0), 0u) << c;
    EXPECT_EQ(w.Rows.size(), 3u);
    EXPECT_EQ(w.Edit4, "3");
    const auto jan = std::find_if(w.Rows.begin(), w.Rows.end(), [](const TMessageRow& r) { return r.From.find("jan@") != std::string::npos; });
    ASSERT_NE(jan, w.Rows.end());
    // siForward marks the row whose forward was tried, even when it failed.
    EXPECT_EQ(jan->Image, siForward);
}

// A message this watcher forwarded is not forwarded again. A message whose To header gives
// no single sender address is fetched for the forward, which then fails with the send's error
// box. Either way the message stays on the server, though the rule says delete.
TEST_F(MailCheckTest, ForwardIsSkippedForItsOwnForwardsAndFailsVisiblyForUnclearSenders) {
    Connect();
    const std::string forwardTo = UniqueName() + "@example.net";
    TMailEntries().StoreSmtpAccount({"Odchozí", smtp.host});
    settings.SmtpServer = "Odchozí";
    TMailEntries().StoreSenderRule({"jan@example.cz", "", "", forwardTo, true});
    const std::string failureBox = "BOX\tChyba\terror\tOK\tNastala chyba při odesílání pošty\tOK";
    struct Case {
        const char* name;
        std::string toHeader;  // the whole header line, or nothing
        std::string extra;
        bool fetched;
        int image;
    } cases[] = {
        {"forwarded by this watcher before", "To: ja@example.cz\r\n", "X-Zuv-Forwarded: x@example.net\r\n", false, siSelect},
        {"two receiving addresses", "To: ja@example.cz, ty@example.cz\r\n", "", true, siForward},
        {"an empty To", "To: \r\n", "", true, siForward},
        {"no To at all", "", "", true, siForward},
        {"no address", "To: Nikdo\r\n", "", true, siForward},
        {"the > before the <", "To: a>b <ja@example.cz>\r\n", "", true, siForward},
        {"a line break smuggled into the address", "To: =?utf-8?Q?ja@example.cz=0D=0ARCPT_TO:x@y.cz?=\r\n", "", true,
         siForward},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh mailbox stored under the same account name, and one row is
        // expected, so only this case's message is seen.
        Pop3Server box;
        ASSERT_TRUE(Pop3FromEnv(box, UniqueName()));
        TMailEntries().StorePop3Account({"Schranka", box.host, box.user, box.pass});
        Deliver(box, "From: Jan <jan@example.cz>\r\n" + c.toHeader +
                         "Subject: Ahoj\r\nDate: Mon, 14 Dec 2026 08:00:00 +0100\r\n" + c.extra + "\r\nText.\r\n");
        // Remade, with transcript and journal cleared, so the RETR count and boxes below belong to
        // this case alone.
        watcher.reset();
        transcript.clear();
        Journal().clear();
        TMailWatcher& w = Watcher();
        w.Zkontrolovat1Click();
        int retr = 0;
        for (const auto& cmd : Pop3Commands()) {
            retr += cmd.rfind("RETR", 0) == 0;
            EXPECT_NE(cmd.rfind("DELE", 0), 0u) << cmd;
        }
        EXPECT_EQ(retr, c.fetched ? 1 : 0);
        EXPECT_EQ(Lines("BOX"), c.fetched ? std::vector<std::string>{failureBox} : std::vector<std::string>{});
        ASSERT_EQ(w.Rows.size(), 1u);
        EXPECT_EQ(w.Rows[0].Image, c.image);
        EXPECT_EQ(w.Edit4, "1");
        // Temp may not exist at all when nothing was fetched.
        EXPECT_TRUE(!std::filesystem::exists(program / "Temp") || std::filesystem::is_empty(program / "Temp"));
    }
    // Across every case nothing reached the forward address.
    EXPECT_TRUE(SentTo(smtp, forwardTo).empty());
}

// A refused login is a failed connection, not an empty mailbox; the other accounts are checked.
TEST_F(MailCheckTest, WrongPasswordIsReportedLikeAFailedConnect) {
    Connect();
    Pop3Server good;
    ASSERT_TRUE(Pop3FromEnv(good, UniqueName()));
    Deliver(good, Message("a@example.cz", "ja@example.cz", "Jedna", "Mon, 14 Dec 2026 08:00:00 +0100"));
    Deliver(pop3, Message("b@example.cz", "ja@example.cz", "Dvě", "Mon, 14 Dec 2026 08:01:00 +0100"));
    StoreAccount("A-zle", "spatne-heslo");
    TMailEntries().StorePop3Account({"B-dobre", good.host, good.user, good.pass});
    settings.GetDetailedMessage = true;
    settings.MessageText = "Nová pošta";

    // The check runs twice; ErrorIgnore only decides whether the box appears, the counts below
    // hold either way.
    for (bool ignore : {false, true}) {
        SCOPED_TRACE(ignore ? "ErrorIgnore on" : "ErrorIgnore off");
        Journal().clear();
        settings.ErrorIgnore = ignore;
        watcher.reset();
        TMailWatcher& w = Watcher();
        w.Zkontrolovat1Click();
        const auto boxes = Lines("BOX");
        if (ignore) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].rfind("BOX\tUpozornění\twarning\tOK\tBohužel se nepodařilo připojit na server " + pop3.host +
                                         "\\rVyskytla se chyba: -ERR",
                                     0),
                      0u)
                << boxes[0];
            // The box carries the server's own reason after its -ERR.
            EXPECT_NE(boxes[0].find("Authentication failed"), std::string::npos) << boxes[0];
        }
        // Accounts are numbered from 1: A-zle at 1, B-dobre at 2; the failed one keeps a count and
        // size of zero.
        EXPECT_EQ(w.Servers[1].AccountName, "A-zle");
        EXPECT_EQ(w.Servers[1].MessageCount, 0);
        EXPECT_EQ(w.Servers[1].TotalSize, 0);
        EXPECT_EQ(w.Servers[2].MessageCount, 1);
        EXPECT_EQ(w.Status, "Nečinný - Celkem je 1 nových zpráv");
        // The detailed notice lists each account with its count, the failed one included as 0,
        // joined by a literal \r.
        EXPECT_EQ(Lines("MAILNOTICE"), (std::vector<std::string>{"MAILNOTICE\tNová pošta\\rA-zle - 0\\rB-dobre - 1"}));
    }
}

// A check asked for while one waits is refused with a note and does not disturb the running one.
TEST_F(MailCheckTest, CheckAskedForWhileOneWaitsIsRefused) {
    Connect();
    StoreAccount("Seznam");
    Deliver(pop3, Message("a@example.cz", "ja@example.cz", "Jedna", "Mon, 14 Dec 2026 08:00:00 +0100"));
    Deliver(pop3, Message("b@example.cz", "ja@example.cz", "Dvě", "Mon, 14 Dec 2026 08:01:00 +0100"));
    TMailWatcher& w = Watcher();
    std::vector<std::string> notes;
    // Clicks again only while the first check is busy and only once; the non-empty notes stop
    // further clicks from later pumps.
    onPump = [&] {
        if (!w.NetworkBusy() || !notes.empty()) return;
        w.Zkontrolovat1Click();
        notes.push_back(w.Status);
    };
    w.Zkontrolovat1Click();
    EXPECT_EQ(notes, (std::vector<std::string>{kBusyNote}));
    EXPECT_EQ(Lines("MAILBUSY").size(), 1u);
    // The same sequence as an undisturbed check, so the refused click sent nothing and did not cut
    // the running session.
    EXPECT_EQ(Pop3Commands(), (std::vector<std::string>{"USER " + pop3.user, "PASS ********", "STAT", "UIDL", "TOP 2 0",
                                                         "TOP 1 0", "STAT", "QUIT"}));
    EXPECT_EQ(w.Rows.size(), 2u);
    EXPECT_EQ(w.Status, "Nečinný - Celkem je 2 nových zpráv");
    EXPECT_FALSE(w.NetworkBusy());
}

}  // namespace
}  // namespace zuvtest

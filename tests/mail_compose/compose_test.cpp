// Composing and sending against the SMTP sink: the message as it arrives (envelope, headers,
// charset, attachments byte for byte), the boxes of a refused sender, a refused recipient and
// an unreachable server, and the compose window itself.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <map>
#include <sstream>

#include "mail/accounts/accounts.h"
#include "mail/compose/reply_form.h"
#include "monitor/layout/form_settings.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/mail/mime.h"
#include "tests/common/test_support.h"
#include "tests/mail_layer/mail_servers.h"

using namespace zuv;

namespace zuvtest {
namespace {

class ComposeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char arg0[] = "compose_tests";
        static char* argv[] = {arg0, nullptr};
        if (!qApp) new QApplication(argc, argv);
    }
    ComposeTest() {
        SetProgramDir(program.str());
        SetPlatformRoot(platform.str());
        prompts = std::make_shared<TScriptedPrompts>();
        SetPromptService(prompts);
        Journal().setCapture(true);
        Journal().clear();
        haveSmtp = SmtpFromEnv(smtp);
        if (haveSmtp) {
            WriteFile(platform / "services", "smtp " + smtp.port + "\n");
            TMailEntries().StoreSmtpAccount({"Odchozí", smtp.host});
            TMailEntries().StoreSmtpAccount({"Mrtvý", "127.0.0.1"});
        }
    }
    ~ComposeTest() override {
        delete ReplyForm;
        SetPromptService(nullptr);
        Journal().setCapture(false);
        Journal().clear();
        SetPlatformRoot("");
        SetProgramDir("");
    }
    void SetUp() override {
        if (!haveSmtp) GTEST_SKIP() << "the test mail servers are not running";
    }
    std::vector<std::string> Boxes() const {
        std::vector<std::string> out;
        for (const auto& l : Journal().lines())
            if (l.rfind("BOX\t", 0) == 0) out.push_back(l);
        return out;
    }
    TempDir program, platform;
    std::shared_ptr<TScriptedPrompts> prompts;
    SmtpServer smtp;
    bool haveSmtp = false;
};

TEST_F(ComposeTest, CzechMessageWithTwoAttachmentsOfOneNameArrivesWhole) {
    TempDir a, b;
    std::string first(3000, '\0'), second = "druhá příloha\r\n\x00\xff";
    for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<char>(i * 7 + 3);
    WriteFile(a / "data.bin", first);
    WriteFile(b / "data.bin", second);
    const std::string to = UniqueName() + "@example.net";

    TComposeEngine engine;
    engine.ChooseDefaultAccount("odchozí");
    engine.Sender = "Jiří Černý <jiri@example.cz>";
    engine.Recipient = to;
    engine.Subject = "Žádost o schůzku";
    engine.Body = {"Dobrý den,", "", "pošlete prosím podklady.", ".tečka na začátku"};
    engine.AttachmentPaths = {(a / "data.bin").string(), (b / "data.bin").string()};
    ASSERT_TRUE(engine.Send());
    // The kept session is used again: the second message arrives once as well.
    ASSERT_TRUE(engine.Send());
    engine.Close();

    const auto sent = SentTo(smtp, to);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].envelope[1], "MAIL FROM:<jiri@example.cz>");
    EXPECT_EQ(sent[0].envelope[2], "RCPT TO:<" + to + ">");
    TMimeDecoder mime;
    std::vector<std::string> body, charsets;
    std::vector<std::pair<std::string, std::shared_ptr<std::ostringstream>>> files;
    mime.OnPartBegin = [&] {
        if (!mime.PartFileName().empty()) {
            files.emplace_back(mime.PartFileName(), std::make_shared<std::ostringstream>());
            mime.DestStream = files.back().second;
        } else {
            charsets.push_back(mime.PartCharSet());
        }
    };
    mime.OnPartLine = [&](std::string_view line) {
        if (mime.PartFileName().empty()) body.emplace_back(line);
    };
    mime.OnPartEnd = [&] { mime.DestStream.reset(); };
    std::istringstream data(sent[0].data);
    mime.DecodeStream(data);
    EXPECT_EQ(mime.From(), "Jiří Černý <jiri@example.cz>");
    EXPECT_EQ(mime.To(), to);
    EXPECT_EQ(mime.Subject(), "Žádost o schůzku");
    EXPECT_EQ(charsets, (std::vector<std::string>{"iso-8859-2"}));
    EXPECT_EQ(body, engine.Body);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].first, "data.bin");
    EXPECT_EQ(files[1].first, "data.bin");
    EXPECT_EQ(files[0].second->str(), first);
    EXPECT_EQ(files[1].second->str(), second);
}

// The boxes of the window: a sender that is no single address, a refused recipient and an
// unreachable server give the error box, and a window on the screen then asks whether to write
// another message.
TEST_F(ComposeTest, BoxesOfARefusedSenderRecipientAndServer) {
    const std::string to = UniqueName() + "@example.net";
    const struct {
        const char* name;
        const char* account;
        std::string sender, recipient;
        bool visible;
        std::vector<std::string> boxes;
    } cases[] = {
        {"sender with two addresses", "Odchozí", "a@example.cz, b@example.cz", to, true,
         {"BOX\tChyba\terror\tOK\tNastala chyba při odesílání pošty\tOK",
          "BOX\tDotaz\tquestion\tYes,No\tChcete napsat další zprávu?\tNo"}},
        {"recipient the server refuses", "Odchozí", "ja@example.cz", "nikdo@", false,
         {"BOX\tChyba\terror\tOK\tNastala chyba při odesílání pošty\tOK"}},
        {"unreachable server, window shown", "Mrtvý", "ja@example.cz", to, true,
         {"BOX\tChyba\terror\tOK\tNastala chyba při odesílání pošty\tOK",
          "BOX\tDotaz\tquestion\tYes,No\tChcete napsat další zprávu?\tNo"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.account == std::string("Mrtvý")) WriteFile(platform / "services", "smtp 1\n");
        Journal().clear();
        prompts->addAnswer("Chcete napsat", "No");
        OpenReplyForm(nullptr, c.account, {});
        TReplyForm* form = ReplyForm;
        if (!c.visible) form->hide();
        form->Edit1->setText(QString::fromStdString(c.sender));
        form->Edit2->setText(QString::fromStdString(c.recipient));
        form->Edit3->setText("Pokus");
        form->Memo1->setPlainText("Text");
        EXPECT_FALSE(form->Button1Click());
        EXPECT_EQ(Boxes(), c.boxes);
        delete ReplyForm;
    }
    EXPECT_TRUE(SentTo(smtp, to).empty());
}

// A sender typed into the window that is not one plain address fails the send as any failed
// send does: the error box, then the question; nothing reaches the server. Declining the dial
// comes first and shows nothing.
TEST_F(ComposeTest, SenderNotOneAddressFailsTheSendBeforeTheServer) {
    const std::string to = UniqueName() + "@example.net";
    const struct {
        const char* name;
        const char* sender;
        bool dial;            // what the offer to dial gives
        const char* another;  // the answer to "Chcete napsat další zprávu?"
        std::vector<std::string> boxes;
        bool cleared;         // Yes cleared the window for a new message
    } cases[] = {
        {"two addresses, No", "a@example.cz, b@example.cz", true, "No",
         {"BOX\tChyba\terror\tOK\tNastala chyba při odesílání pošty\tOK",
          "BOX\tDotaz\tquestion\tYes,No\tChcete napsat další zprávu?\tNo"},
         false},
        {"a name without an address, Yes", "Jan Novak", true, "Yes",
         {"BOX\tChyba\terror\tOK\tNastala chyba při odesílání pošty\tOK",
          "BOX\tDotaz\tquestion\tYes,No\tChcete napsat další zprávu?\tYes"},
         true},
        {"two addresses without a blank", "ja@example.cz;ty@example.cz", true, "No",
         {"BOX\tChyba\terror\tOK\tNastala chyba při odesílání pošty\tOK",
          "BOX\tDotaz\tquestion\tYes,No\tChcete napsat další zprávu?\tNo"},
         false},
        {"dial declined", "a@example.cz, b@example.cz", false, nullptr, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Journal().clear();
        if (c.another) prompts->addAnswer("Chcete napsat", c.another);
        int offers = 0;
        OpenReplyForm(nullptr, "Odchozí", [&] {
            ++offers;
            return c.dial;
        });
        QPointer<TReplyForm> form = ReplyForm;
        QTest::keyClicks(form->Edit1, QString::fromUtf8(c.sender));
        QTest::keyClicks(form->Edit2, QString::fromStdString(to));
        QTest::keyClicks(form->Edit3, "Pokus");
        QTest::keyClicks(form->Memo1, "Text");
        int smtpLines = 0;
        form->Engine.Smtp.OnDisplay = [&smtpLines](const std::string&) { ++smtpLines; };
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(offers, 1);
        EXPECT_EQ(Boxes(), c.boxes);
        EXPECT_EQ(smtpLines, 0) << "no session was opened";
        if (c.cleared) {
            ASSERT_FALSE(form.isNull());
            EXPECT_TRUE(form->Edit1->text().isEmpty());
            EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
        } else if (!c.boxes.empty()) {
            EXPECT_TRUE(form.isNull()) << "No closed the window";
        } else {
            ASSERT_FALSE(form.isNull());
            EXPECT_EQ(form->Edit1->text().toStdString(), c.sender) << "the message stays in the window";
        }
        delete ReplyForm;
    }
    EXPECT_TRUE(SentTo(smtp, to).empty());
}

// The window after Yes to another message: only the new fields and attachments are sent.
TEST_F(ComposeTest, SecondMessageFromTheWindowCarriesOnlyItsOwnFields) {
    TempDir dir;
    WriteFile(dir / "prvni.txt", "jedna");
    const std::string to1 = UniqueName() + "@example.net", to2 = UniqueName() + "@example.net";
    OpenReplyForm(nullptr, "ODCHOZÍ", {});
    TReplyForm* form = ReplyForm;
    EXPECT_EQ(form->ComboBox1->currentText().toStdString(), "Odchozí");
    form->Edit1->setText("ja@example.cz");
    form->Edit2->setText(QString::fromStdString(to1));
    form->Edit3->setText("První");
    form->AddAttachment((dir / "prvni.txt").string());
    EXPECT_EQ(form->ListView->count(), 1);
    prompts->addAnswer("Chcete napsat", "Yes");
    EXPECT_TRUE(form->Button1Click());
    EXPECT_EQ(form->ListView->count(), 0);
    EXPECT_TRUE(form->Edit2->text().isEmpty());
    form->Edit1->setText("ja@example.cz");
    form->Edit2->setText(QString::fromStdString(to2));
    form->Edit3->setText("Druhá");
    prompts->addAnswer("Chcete napsat", "No");
    EXPECT_TRUE(form->Button1Click());
    ASSERT_EQ(SentTo(smtp, to1).size(), 1u);
    const auto second = SentTo(smtp, to2);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].envelope.size(), 3u);  // HELO, MAIL FROM, one RCPT TO
    EXPECT_EQ(second[0].data.find("prvni.txt"), std::string::npos);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ReplyForm, nullptr);  // No closed the window
}

// The window keeps its session between messages; the sink ends it after the first message
// as an idle time-out would. The second message goes out on a new session, exactly once,
// and no error box shows.
TEST_F(ComposeTest, SendAfterTheServerDroppedTheIdleSessionArrivesOnce) {
    const std::string base = UniqueName();
    const std::string to1 = base + "+drop-session@example.net", to2 = base + "@example.net";
    OpenReplyForm(nullptr, "Odchozí", {});
    TReplyForm* form = ReplyForm;
    std::vector<std::string> transcript;
    form->Engine.Smtp.OnDisplay = [&](const std::string& line) { transcript.push_back(line); };
    auto send = [&](const std::string& to, const char* subject) {
        form->Edit1->setText("ja@example.cz");
        form->Edit2->setText(QString::fromStdString(to));
        form->Edit3->setText(subject);
        form->Memo1->setPlainText("Dobrý den");
        prompts->addAnswer("Chcete napsat", "Yes");
        return form->Button1Click();
    };
    ASSERT_TRUE(send(to1, "První"));
    EXPECT_TRUE(form->Engine.Smtp.Connected());  // the session stays open for the next message
    ASSERT_TRUE(send(to2, "Druhá"));
    EXPECT_EQ(SentTo(smtp, to1).size(), 1u);
    const auto second = SentTo(smtp, to2);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0].data.find("Subject: =?iso-8859-2?"), std::string::npos);
    EXPECT_EQ(std::count(transcript.begin(), transcript.end(), "Server ukončil nečinné spojení, nové připojení"), 1);
    // Each send: its success and the question, never the error box.
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 4u);
    for (size_t i = 0; i < boxes.size(); ++i)
        EXPECT_NE(boxes[i].find(i % 2 ? "Chcete napsat další zprávu?" : "Zpráva byla odeslána"), std::string::npos)
            << boxes[i];
}

// Several files chosen in one attachment dialog (one a line, as the journal writes them) are
// all listed and all sent, each with its own content.
TEST_F(ComposeTest, SeveralAttachmentsChosenInOneDialogArrive) {
    TempDir files;
    WriteFile(files / "první.txt", "jedna");
    WriteFile(files / "druhá.bin", std::string("\x00\xff\x01", 3));
    WriteFile(files / "třetí.pdf", "%PDF-1.4");
    OpenReplyForm(nullptr, "Odchozí", {});
    TReplyForm* form = ReplyForm;
    prompts->addAnswer("Přílohy", (files / "první.txt").string() + "\\n" + (files / "druhá.bin").string() + "\\n" +
                                      (files / "třetí.pdf").string());
    form->Button3Click();
    ASSERT_EQ(form->ListView->count(), 3);
    EXPECT_EQ(form->ListView->item(1)->text().toStdString(), "druhá.bin");
    const std::string to = UniqueName() + "@example.net";
    form->Edit1->setText("ja@example.cz");
    form->Edit2->setText(QString::fromStdString(to));
    form->Edit3->setText("Přílohy");
    prompts->addAnswer("Chcete napsat", "No");
    ASSERT_TRUE(form->Button1Click());

    const auto sent = SentTo(smtp, to);
    ASSERT_EQ(sent.size(), 1u);
    TMimeDecoder mime;
    std::vector<std::pair<std::string, std::shared_ptr<std::ostringstream>>> got;
    mime.OnPartBegin = [&] {
        if (mime.PartFileName().empty()) return;
        got.emplace_back(mime.PartFileName(), std::make_shared<std::ostringstream>());
        mime.DestStream = got.back().second;
    };
    mime.OnPartEnd = [&] { mime.DestStream.reset(); };
    std::istringstream data(sent[0].data);
    mime.DecodeStream(data);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].first, "první.txt");
    EXPECT_EQ(got[0].second->str(), "jedna");
    EXPECT_EQ(got[1].first, "druhá.bin");
    EXPECT_EQ(got[1].second->str(), std::string("\x00\xff\x01", 3));
    EXPECT_EQ(got[2].first, "třetí.pdf");
    EXPECT_EQ(got[2].second->str(), "%PDF-1.4");
}

// An answer opened into a window holding a draft: the fields are the answer's, its quoted lines
// come below the draft's text, and the draft's attachment goes out with it.
TEST_F(ComposeTest, AnswerIsAppendedToTheDraftInTheOpenWindow) {
    TempDir files;
    WriteFile(files / "koncept.txt", "příloha konceptu");
    OpenReplyForm(nullptr, "Odchozí", {});
    TReplyForm* form = ReplyForm;
    form->Edit1->setText("stary@example.cz");
    form->Edit3->setText("Koncept");
    form->Memo1->setPlainText("Rozepsaný text\n\nDruhý odstavec");
    form->AddAttachment((files / "koncept.txt").string());

    const std::string to = UniqueName() + "@example.net";
    const TReplyFill answer{"ja@example.cz", to, "Re: Dotaz", {"> Dobrý den,", "> ", "> máte čas?"}};
    OpenReplyForm(nullptr, "Odchozí", {}, &answer);
    ASSERT_EQ(ReplyForm, form);
    EXPECT_EQ(form->Edit1->text().toStdString(), "ja@example.cz");
    EXPECT_EQ(form->Edit2->text().toStdString(), to);
    EXPECT_EQ(form->Edit3->text().toStdString(), "Re: Dotaz");
    EXPECT_EQ(form->Memo1->toPlainText().toStdString(),
              "Rozepsaný text\n\nDruhý odstavec\n> Dobrý den,\n> \n> máte čas?");
    ASSERT_EQ(form->ListView->count(), 1);
    EXPECT_EQ(form->Engine.AttachmentPaths, std::vector<std::string>{(files / "koncept.txt").string()});

    prompts->addAnswer("Chcete napsat", "No");
    EXPECT_TRUE(form->Button1Click());
    const auto sent = SentTo(smtp, to);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].data.find("koncept.txt"), std::string::npos);

    // Into a new window the answer's lines are the whole text.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(ReplyForm, nullptr);
    OpenReplyForm(nullptr, "Odchozí", {}, &answer);
    EXPECT_EQ(ReplyForm->Memo1->toPlainText().toStdString(), "> Dobrý den,\n> \n> máte čas?");
}

// The window keeps its restored width and always opens 403 pixels high; without a saved size it
// opens at its designed 470 × 403.
TEST_F(ComposeTest, RestoredWidthStaysAndTheHeightIsAlways403) {
    SetSaveFormsPositionSource([] { return true; });
    struct Case {
        const char* ini;
        QSize size;
    };
    for (const Case& c : {Case{"", QSize(470, 403)}, Case{"[ReplyForm]\r\nPX=10\r\nPY=20\r\nDX=600\r\nDY=250\r\n", QSize(600, 403)},
                          Case{"[ReplyForm]\r\nDX=520\r\n", QSize(520, 403)}}) {
        WriteFile(program / "Zuv.ini", c.ini);
        auto* form = new TReplyForm(nullptr, "", [] { return true; });
        EXPECT_EQ(form->size(), c.size) << c.ini;
        delete form;
    }
    SetSaveFormsPositionSource(nullptr);
}

// With ZUV_SCREENSHOT_DIR set, the window with two attachments is saved as a picture.
TEST_F(ComposeTest, WindowPicture) {
    const char* dir = std::getenv("ZUV_SCREENSHOT_DIR");
    if (!dir || !*dir) GTEST_SKIP() << "no picture asked for";
    TempDir files;
    WriteFile(files / "faktura.pdf", "%PDF");
    WriteFile(files / "rozpočet.xlsx", "PK");
    OpenReplyForm(nullptr, "Odchozí", {});
    ReplyForm->Edit1->setText("Jiří Černý <jiri@example.cz>");
    ReplyForm->Edit2->setText("eva@example.org");
    ReplyForm->Edit3->setText("Re: Žádost o schůzku");
    ReplyForm->Memo1->setPlainText("Dobrý den,\n\nv příloze posílám fakturu a rozpočet.\n\nJiří");
    ReplyForm->AddAttachment((files / "faktura.pdf").string());
    ReplyForm->AddAttachment((files / "rozpočet.xlsx").string());
    QApplication::processEvents();
    ReplyForm->grab().save(QString::fromUtf8(dir) + "/compose.png");
}

}  // namespace
}  // namespace zuvtest

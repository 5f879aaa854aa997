/*
 * Exercises the message window end to end. A MIME decoder attached to the actions' decoding state
 * feeds a fixture's parts into a shown TShowMessageForm, and scripted prompts answer dialogs by
 * matching text in them. The journal records message boxes, shell opens and opened windows, and
 * each test reads back the kinds it needs. The tests cover the pages and drawn HTML labels, which
 * link targets may be opened, save formats chosen by extension or by the dialog's type, reply
 * quoting, the source and header windows with their lifetimes, and re-fetching ticked attachments
 * from a POP3 server given by the environment.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <filesystem>

#include "mail/accounts/accounts.h"
#include "mail/windows/message_windows.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/mail/pop3.h"
#include "tests/common/test_support.h"
#include "tests/mail_layer/mail_servers.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;
// ZUV_SOURCE_DIR comes from the build, so fixtures are found wherever the tests run.
const fs::path kFixtures = fs::path(ZUV_SOURCE_DIR) / "tests/mail_message/fixtures";

class MessageWindowsTest : public ::testing::Test {
protected:
    // The journal is cleared before the form exists, so lines from earlier tests cannot mix in.
    // Pointing the decoding state at the form makes decoded output land in this window.
    void SetUp() override {
        SetProgramDir(dir.str() + "/");
        prompts = std::make_shared<TScriptedPrompts>();
        SetPromptService(prompts);
        Journal().setCapture(true);
        Journal().clear();
        form = new TShowMessageForm(nullptr, &actions);
        form->resize(400, 420);
        form->show();
        actions.Decoding.MessageWindow = form;
    }
    void TearDown() override {
        // Tests that delete the form themselves set it to nullptr, which makes this delete a
        // no-op.
        delete form;
        SetProgramDir("");
    }
    // Decodes a fixture into the window as the content view does.
    void Show(const std::string& fixture) {
        TMimeDecoder mime;
        // The decoder must be attached before DecodeFile so its parts reach the window. HtmlLines
        // is cleared so a previous fixture's HTML does not carry over.
        actions.Decoding.Attach(mime);
        actions.Decoding.HtmlLines.clear();
        mime.DecodeFile((kFixtures / (fixture + ".eml")).string());
        // 1234 is the size the window shows in its first panel as "1234 B".
        TShownMessage shown{1234, mime.From(), mime.To(), mime.ReturnPath(), mime.Subject(), {}};
        std::istringstream in(zuvtest::ReadFile(kFixtures / (fixture + ".eml")));
        // The raw file is kept line by line for the source window and for saving as .eml; getline
        // drops the '\n'.
        for (std::string l; std::getline(in, l);) shown.SourceLines.push_back(l);
        form->SetMessage(shown, {"Test", 1, "", "", "", ""});
        form->HtmlLines = &actions.Decoding.HtmlLines;
    }
    std::vector<std::string> Lines(const std::string& kind) const {
        std::vector<std::string> out;
        for (const auto& l : Journal().lines())
            if (l.rfind(kind + "\t", 0) == 0) out.push_back(l);
        return out;
    }
    QLabel* LinkLabel() const {
        // A drawn link label carries its target as its tooltip, so the first control with a
        // tooltip is the first link.
        for (QWidget* w : form->DrawnControls())
            if (!w->toolTip().isEmpty()) return qobject_cast<QLabel*>(w);
        return nullptr;
    }
    // Press and release at (2, 2) are sent directly, so the label's click handling has finished
    // before Click returns.
    void Click(QWidget* w) {
        const QPointF at(2, 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }

    zuvtest::TempDir dir;
    std::shared_ptr<TScriptedPrompts> prompts;
    // pop3 is declared before actions because actions is built from it, and members are
    // constructed in declaration order.
    TPop3Client pop3;
    TMessageActions actions{pop3};
    TShowMessageForm* form = nullptr;
};

TEST_F(MessageWindowsTest, DecodedMessageFillsThePagesAndDrawsItsHtmlAsPlainLabels) {
    EXPECT_EQ(form->windowTitle().toStdString(), "Zobrazení obsahu zprávy");
    // The three pages stay hidden until a message is shown.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(form->PageControl1->isTabVisible(i));
    Show("nested_multipart");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(form->PageControl1->isTabVisible(i));
    EXPECT_EQ(form->RichEdit->toPlainText().toStdString(), "Dobrý den,\ntohle je dlouhý řádek.");
    EXPECT_EQ(form->LabelCaptions(), (std::vector<std::string>{"Dobrý", " den & ", "odkaz"}));
    // The HTML runs are drawn again at the last part end, so there are still three controls, not
    // six.
    EXPECT_EQ(form->DrawnControls().size(), 3u) << "drawn again at the last part end, not added";
    // Plain text format keeps markup inside a run from being interpreted by the label.
    for (QWidget* w : form->DrawnControls()) EXPECT_EQ(qobject_cast<QLabel*>(w)->textFormat(), Qt::PlainText);
    ASSERT_EQ(form->CheckListBox->count(), 1);
    EXPECT_EQ(form->CheckListBox->item(0)->text().toStdString(), "pozn.txt");
    EXPECT_EQ(form->Panels[0]->text().toStdString(), "1234 B");
    EXPECT_EQ(form->Progress->maximum(), 10) << "the attachment's bytes";
    form->ResetProgress(true);
    // A QProgressBar with a 0..0 range shows as busy, so a reset sets the maximum to 1.
    EXPECT_EQ(form->Progress->maximum(), 1) << "never 0 to 0, which shows a busy bar";
    EXPECT_EQ(form->Panels[1]->text().toStdString(), "1 příloh");
    QLabel* link = LinkLabel();
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->font().underline());
    EXPECT_FALSE(link->font().bold());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
}

// A target other than http, https or mailto gets a warning box and no shell open. An allowed
// target is opened only after a Yes to the question, and it is passed whole as one entry. The
// final mailto with extra text gets No, so the shell-open count stays at one.
TEST_F(MessageWindowsTest, LinksOpenOnlyWebAndMailTargetsAsOneArgument) {
    Show("html_only");  // its one link is "/bin/rm x"
    QLabel* evil = LinkLabel();
    ASSERT_NE(evil, nullptr);
    EXPECT_EQ(evil->toolTip().toStdString(), "/bin/rm x");
    Click(evil);
    EXPECT_EQ(Lines("BOX"), std::vector<std::string>{"BOX\tUpozornění\twarning\tOK\tOdkaz \"/bin/rm x\" nelze otevřít: "
                                                     "otevírají se jen odkazy http, https a mailto.\tOK"});
    EXPECT_TRUE(Lines("SHELLOPEN").empty());

    Show("nested_multipart");
    Journal().clear();
    prompts->addAnswer("Linking to", "Yes");
    Click(LinkLabel());
    EXPECT_EQ(Lines("BOX"), std::vector<std::string>{"BOX\tZuv\tquestion\tYes,No\tLinking to \"https://example.cz/a\"\tYes"});
    EXPECT_EQ(Lines("SHELLOPEN"), std::vector<std::string>{"SHELLOPEN\thttps://example.cz/a"});
    prompts->addAnswer("Linking to", "No");
    form->LinkClick("mailto:jana@example.cz; rm -rf ~");
    EXPECT_EQ(Lines("SHELLOPEN").size(), 1u);
}

// On the text page the extension picks the format, and the match is case-sensitive: ".txt" and
// ".EML" save the text with a closing newline, while ".eml" saves the raw message. The raw file is
// compared without '\r'.
TEST_F(MessageWindowsTest, SavingTheTextPageAsTextRtfOrRawMessage) {
    Show("nested_multipart");
    form->PageControl1->setCurrentIndex(0);
    const struct {
        const char* name;
        std::string expected;
    } cases[] = {
        {"a.txt", "Dobrý den,\ntohle je dlouhý řádek.\n"},
        {"a.eml", zuvtest::ReadFile(kFixtures / "nested_multipart.eml")},
        {"a.EML", "Dobrý den,\ntohle je dlouhý řádek.\n"},
    };
    for (const auto& c : cases) {
        prompts->addAnswer("Uložit e-mail", (dir / c.name).string());
        form->Button2Click();
        std::string got = zuvtest::ReadFile(dir / c.name);
        if (std::string(c.name) == "a.eml") std::erase(got, '\r');
        EXPECT_EQ(got, c.expected) << c.name;
    }
    form->RichEdit->setPlainText("C:\\cesta {x}");
    prompts->addAnswer("Uložit e-mail", (dir / "b.rtf").string());
    form->Button2Click();
    // RTF output escapes backslashes and braces and ends each paragraph with \par.
    EXPECT_NE(zuvtest::ReadFile(dir / "b.rtf").find("C:\\\\cesta \\{x\\}\\par"), std::string::npos);

    // Saving onto a symbolic link throws, and the link's target is never created.
    fs::create_symlink(dir / "victim", dir / "link.txt");
    prompts->addAnswer("Uložit e-mail", (dir / "link.txt").string());
    EXPECT_THROW(form->Button2Click(), std::exception);
    EXPECT_FALSE(fs::exists(dir / "victim"));

    // Page 1 saves the message's HTML as a whole document.
    form->PageControl1->setCurrentIndex(1);
    prompts->addAnswer("Uložit e-mail", (dir / "m.htm").string());
    form->Button2Click();
    EXPECT_EQ(zuvtest::ReadFile(dir / "m.htm"),
              "<html><head><title>Nic</title></head>\n<body><b>Dobrý</b> den &amp; <a "
              "href=\"https://example.cz/a\">odkaz</a>\n</body></html>\n");
}

// The RTF type chosen in the save dialog holds for every later save of the window until
// another type is chosen; the dialog opens with the type chosen last.
TEST_F(MessageWindowsTest, RtfTypeChosenOnceHoldsForTheLaterSaves) {
    Show("nested_multipart");
    form->PageControl1->setCurrentIndex(0);
    const struct {
        const char* answer;  // the name typed; the type is the one naming its extension
        const char* saved;   // the file written
        bool rtf;
    } cases[] = {
        {"a.log", "a.log", false},  // no type chosen yet: plain text
        {"b.rtf", "b.rtf", true},   // the RTF type chosen
        {"c.log", "c.log", true},   // the type stays RTF
        {"d", "d.rtf", true},       // a name without extension takes the type's
        {"e.txt", "e.txt", false},  // the text type chosen again
        {"f.log", "f.log", false},
    };
    for (const auto& c : cases) {
        prompts->addAnswer("Uložit e-mail", (dir / c.answer).string());
        form->Button2Click();
        const std::string got = zuvtest::ReadFile(dir / c.saved);
        // The check is true only when the saved file starts with the RTF header "{\rtf".
        EXPECT_EQ(got.rfind("{\\rtf", 0) == 0, c.rtf) << c.answer << ": " << got;
        if (!c.rtf) {
            EXPECT_EQ(got, "Dobrý den,\ntohle je dlouhý řádek.\n") << c.answer;
        }
    }
}

// With no reply opener set, Button3Click journals a WINDOW line holding the reply fields, with the
// quoted lines joined by an escaped "\r". The second message gets a fresh window, so the decoding
// state is pointed at it again. With an opener set, the fields go to the opener instead: each
// drawn run is quoted on its own line and entities stay as text.
TEST_F(MessageWindowsTest, AnswerQuotesTheTextOrTheDrawnRuns) {
    Show("plain_no_type");
    form->Button3Click();
    EXPECT_EQ(Lines("WINDOW"),
              std::vector<std::string>{"WINDOW\tReplyForm\topen\treply\tjiri@example.cz\tbounce@example.cz\tRe: Žluťoučký "
                                       "kůň\t> Bez hlavičky typu.\\r> \\r> Druhý odstavec & konec."});
    delete form;
    form = new TShowMessageForm(nullptr, &actions);
    actions.Decoding.MessageWindow = form;
    Journal().clear();
    Show("fragment");
    TReplyFields got;
    SetReplyOpener([&got](QWidget*, const TReplyFields& r) { got = r; });
    form->Button3Click();
    SetReplyOpener(nullptr);
    EXPECT_EQ(got.Quoted, (std::vector<std::string>{"> Jen ", "> kus", ">  textu", "> a dal&scaron;í "}));
    EXPECT_EQ(got.Recipient, "a@example.com");
    EXPECT_TRUE(Lines("WINDOW").empty());
}

// The source window is created on the first click and only shown on the second, so new SourceLines
// do not appear in it. Deleting the header window clears both the global pointer and the decoding
// state's pointer, so the next Show writes nowhere. The source window is freed with the message
// window; form is set to nullptr so TearDown does not delete it twice.
TEST_F(MessageWindowsTest, SourceAndHeaderWindows) {
    Show("fragment");
    form->Button4Click();
    ASSERT_NE(OriginalForm, nullptr);
    EXPECT_EQ(OriginalForm->windowTitle().toStdString(), "Zdroj zprávy");
    const QString first = OriginalForm->RichEdit1->toPlainText();
    EXPECT_TRUE(first.startsWith("From: a@example.com\nSubject: fragment"));
    form->SourceLines = {"jiné"};
    form->Button4Click();  // shown again, not refreshed
    EXPECT_EQ(OriginalForm->RichEdit1->toPlainText(), first);

    auto* header = new TShowHeaderForm(nullptr);
    actions.Decoding.HeaderWindow = header;
    Show("fragment");
    EXPECT_EQ(header->RichEdit->toPlainText().toStdString(),
              "From: a@example.com\nSubject: fragment\nContent-Type: text/html");
    header->ZalamovatClick();
    EXPECT_EQ(header->RichEdit->lineWrapMode(), QPlainTextEdit::NoWrap);
    delete header;
    EXPECT_EQ(ShowHeaderForm, nullptr);
    EXPECT_EQ(actions.Decoding.HeaderWindow, nullptr) << "a closed window gets no more lines";
    Show("fragment");
    delete form;
    form = nullptr;
    EXPECT_EQ(OriginalForm, nullptr) << "the source window belongs to the message window";
}

// Runs only when the environment names a POP3 test server. The fixture has two attachments that
// save as data.txt, and CheckBox1 ticks both. A data.txt already exists in the target, and two
// answers are queued for the "already exists" question. The first attachment replaces the old file
// and the second gets " (2)", and the POP3 connection is closed when saving ends.
TEST_F(MessageWindowsTest, TickedAttachmentsAreFetchedAgainAndSaved) {
    zuvtest::Pop3Server server;
    if (!zuvtest::Pop3FromEnv(server, zuvtest::UniqueName())) GTEST_SKIP() << "no POP3 test server";
    zuvtest::Deliver(server, zuvtest::ReadFile(kFixtures / "same_name.eml"));
    TMailEntries().StorePop3Account({"Test", server.host, server.user, server.pass});
    pop3.Port = server.port;
    TShownMessage shown;
    form->MessageItem = {"Test", 1, "", "", "", ""};
    ASSERT_EQ(actions.ContentView(form->MessageItem, shown), TActionResult::Done);
    ASSERT_EQ(form->CheckListBox->count(), 2);
    form->CheckBox1->setChecked(true);
    form->CheckBox1Click();
    const fs::path target = dir / "prilohy";
    fs::create_directory(target);
    zuvtest::WriteFile(target / "data.txt", "old");
    form->SetSaveFolder(target.string());
    form->PageControl1->setCurrentIndex(2);
    prompts->addAnswer("již existuje", "Yes");
    prompts->addAnswer("již existuje", "Yes");
    form->Button2Click();
    EXPECT_EQ(zuvtest::ReadFile(target / "data.txt"), "první");
    EXPECT_EQ(zuvtest::ReadFile(target / "data (2).txt"), "druhé");
    EXPECT_EQ(form->Panels[1]->text().toStdString(), "2 příloh");
    EXPECT_FALSE(pop3.Connected());
}

}  // namespace
}  // namespace zuv

// The header and content views of the watcher window against a scripted POP3 server, started
// from the window's own menu and list: nothing is made, emptied or marked before the connection
// check passed, and a command the client fails ends the view with the application error box
// after the closing steps.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <utility>

#include "mail/accounts/accounts.h"
#include "mail/message/message_actions.h"
#include "mail/watcher/mail_form.h"
#include "mail/watcher/mail_notice.h"
#include "mail/windows/message_windows.h"
#include "monitor/desk/desk_windows.h"
#include "platform/base/timer.h"
#include "tests/bar/desk_fixture.h"
#include "tests/common/test_support.h"
#include "tests/mail_layer/scripted_transport.h"

using namespace zuv;

namespace zuvtest {
namespace {

// A message with a text and an HTML part, as RETR brings it.
const std::string kMessage =
    "+OK message\r\nFrom: a@example.cz\r\nTo: ja@example.cz\r\nSubject: první\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/alternative; boundary=\"b1\"\r\n\r\n--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
    "Dobrý den.\r\n--b1\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>Dobrý den.</p>\r\n--b1--\r\n.\r\n";

// The watcher window opened from the main window, its account on a scripted server that
// listed two messages ("druhá" in row 0, "první" in row 1).
class MessageViewsTest : public DeskFixture {
protected:
    MessageViewsTest() { zuv::CloseMemoryMailNotice(); }
    ~MessageViewsTest() override { zuv::CloseMemoryMailNotice(); }
    void SetUp() override {
        // The program's error box, as the program installs it.
        SetApplicationErrorHandler([](const std::string& text) { ShowApplicationError(text); });
        AddEntries({"Připojení"});
        Start("[Setting]\r\nOneTarif=0\r\n[SettingMail]\r\nKontrola=0\r\n");
        TMailEntries().StorePop3Account({"Skript", "scripted", "jan", "tajne"});
        SetState("Připojení", RASCS_Connected);
        Poll();
        OpenMailForm();
        ASSERT_NE(MailForm, nullptr);
        form = MailForm;
        script = std::make_shared<TScript>();
        form->Watcher.Pop3.SetTransport(std::make_unique<TScriptedTransport>(script));
        script->incoming = kPop3LoggedIn + "+OK 2 400\r\n-ERR no UIDL\r\n" + Pop3TopAnswer("druhá") + Pop3TopAnswer("první") +
                           "+OK 2 400\r\n+OK bye\r\n";
        QTest::mouseClick(form->Button5, Qt::LeftButton);  // "&Obnovit"
        form->Refresh();
        ASSERT_EQ(form->ListView1->topLevelItemCount(), 2);
        ASSERT_EQ(form->Watcher.Rows[1].Subject, "první");
        Journal().clear();
    }
    // The session an action opens next.
    void NextSession(const std::string& said) {
        script->later.push_back(said);
        Mark();
    }
    void Mark() { written = script->written.size(); }
    // A check ("&Obnovit") that lists "tri" (number 3), "dva" (2) and "jedna" (1) with the ids
    // of the UIDL answer `listedIds`.
    void CheckListingThree(const std::string& listedIds) {
        NextSession(kPop3LoggedIn + "+OK 3 600\r\n" + listedIds + Pop3TopAnswer("tri") + Pop3TopAnswer("dva") +
                    Pop3TopAnswer("jedna") + "+OK 3 600\r\n+OK bye\r\n");
        QTest::mouseClick(form->Button5, Qt::LeftButton);  // "&Obnovit"
        form->Refresh();
        ASSERT_EQ(form->ListView1->topLevelItemCount(), 3);
    }
    // What the client sent since NextSession.
    std::string Sent() const { return script->written.substr(written); }
    QAction* Action(const char* text) const {
        for (QAction* a : form->findChildren<QAction*>())
            if (a->text() == QString::fromUtf8(text)) return a;
        ADD_FAILURE() << "no action " << text;
        return nullptr;
    }
    // Selects the row with a click, then: the View menu's header view, or a double click.
    void ShowHeaderOf(int row) {
        ClickRow(row);
        Action("&Záhlaví zprávy")->trigger();
    }
    void ShowContentOf(int row) {
        // A double click: the press and release of the first click, then the second.
        ClickRow(row);
        QTreeWidget* list = form->ListView1;
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(row)).center());
    }
    void ClickRow(int row) {
        form->Refresh();
        QTreeWidget* list = form->ListView1;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(row)).center());
        ASSERT_EQ(form->Watcher.Selected, row);
    }
    // Opens the page "Přílohy" of the message window and ticks every attachment.
    void TickAllAttachments() {
        ASSERT_NE(ShowMessageForm, nullptr);
        ASSERT_TRUE(ShowMessageForm->isVisible());
        QTabBar* tabs = ShowMessageForm->PageControl1->tabBar();
        ASSERT_TRUE(tabs->isTabVisible(2));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
        ASSERT_EQ(ShowMessageForm->PageControl1->currentIndex(), 2);
        ShowMessageForm->CheckBox1->click();  // "Vybrat všechny přílohy"
        ShowMessageForm->SetSaveFolder(saved.str());
    }
    TMailForm* form = nullptr;
    std::shared_ptr<TScript> script;
    size_t written = 0;
    TempDir saved;  // where attachments are saved
};

// A message as RETR brings it: the text "Text <name>." and the attachment "<name>.txt".
std::string RetrAnswer(const std::string& name) {
    return "+OK message\r\nFrom: a@example.cz\r\nTo: ja@example.cz\r\nSubject: " + name +
           "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\n"
           "Content-Type: text/plain; charset=utf-8\r\n\r\nText " + name + ".\r\n--b1\r\n"
           "Content-Type: text/plain; name=\"" + name + ".txt\"\r\nContent-Disposition: attachment; filename=\"" + name +
           ".txt\"\r\n\r\nPříloha " + name + ".\r\n--b1--\r\n.\r\n";
}

// Declining the dial leaves the windows, the HTML lines and the row's image as they were, with
// no window yet and with windows that show a message.
TEST_F(MessageViewsTest, DecliningTheDialLeavesEverythingAsItWas) {
    Drop("Připojení");
    Poll();
    Mark();
    prompts->addAnswer("Není aktivní", "No");
    prompts->addAnswer("Není aktivní", "No");
    ShowHeaderOf(1);
    ShowContentOf(1);
    EXPECT_EQ(Lines("BOX").size(), 2u);
    EXPECT_EQ(ShowHeaderForm, nullptr);
    EXPECT_EQ(ShowMessageForm, nullptr);
    EXPECT_EQ(form->Watcher.Rows[1].Image, siNew);
    EXPECT_EQ(Sent(), "");

    // Connected again: both views show message 1 ("první").
    SetState("Připojení", RASCS_Connected);
    Poll();
    NextSession(kPop3LoggedIn + Pop3TopAnswer("první") + "+OK bye\r\n");
    script->later.push_back(kPop3LoggedIn + "+OK 1 400\r\n" + kMessage + "+OK bye\r\n");
    ShowHeaderOf(1);
    ShowContentOf(1);
    ASSERT_NE(ShowHeaderForm, nullptr);
    ASSERT_NE(ShowMessageForm, nullptr);
    EXPECT_TRUE(ShowMessageForm->isVisible());
    const QString header = ShowHeaderForm->RichEdit->toPlainText();
    const QString text = ShowMessageForm->RichEdit->toPlainText();
    const std::vector<std::string> html = form->Actions().Decoding.HtmlLines;
    EXPECT_TRUE(header.contains("Subject: první")) << header.toStdString();
    EXPECT_EQ(text.toStdString(), "Dobrý den.");
    EXPECT_EQ(html, std::vector<std::string>{"<p>Dobrý den.</p>"});
    EXPECT_EQ(form->Watcher.Rows[1].Image, siReaded);

    // Down again: viewing the other row and declining changes nothing.
    Drop("Připojení");
    Poll();
    Mark();
    Journal().clear();
    prompts->addAnswer("Není aktivní", "No");
    prompts->addAnswer("Není aktivní", "No");
    ShowHeaderOf(0);
    ShowContentOf(0);
    EXPECT_EQ(Lines("BOX").size(), 2u);
    EXPECT_EQ(ShowHeaderForm->RichEdit->toPlainText(), header);
    EXPECT_EQ(ShowMessageForm->RichEdit->toPlainText(), text);
    EXPECT_EQ(form->Actions().Decoding.HtmlLines, html);
    EXPECT_EQ(ShowMessageForm->HtmlLines, &form->Actions().Decoding.HtmlLines);
    EXPECT_EQ(form->Watcher.Rows[0].Image, siNew);
    EXPECT_EQ(Sent(), "");
    EXPECT_FALSE(form->Watcher.NetworkBusy());
}

// A LIST, TOP or RETR that the client fails ends the view: QUIT while the session is open, the
// mode off, the idle status, and then the error in the application error box. The window is
// not shown; a content view has marked its row.
struct FailedCommand {
    const char* name;
    bool content;            // content view (else the header view)
    std::string said;        // the session after the log-in
    std::string endless;     // then said for ever
    const char* error;       // the client's error
    bool quit;               // the session was still open at the end
};

void PrintTo(const FailedCommand& c, std::ostream* out) { *out << c.name; }

class FailedCommands : public MessageViewsTest, public ::testing::WithParamInterface<FailedCommand> {};

TEST_P(FailedCommands, ErrorBoxAfterTheClosingSteps) {
    const FailedCommand& c = GetParam();
    NextSession(kPop3LoggedIn + c.said);
    if (!c.endless.empty()) script->endless = c.endless;
    if (c.content) ShowContentOf(1);
    else ShowHeaderOf(1);
    EXPECT_EQ(Lines("BOX"), std::vector<std::string>{"BOX\tZuv\terror\tOK\t" + std::string(c.error) + ".\tOK"});
    EXPECT_EQ(Sent().find("QUIT") != std::string::npos, c.quit) << Sent();
    EXPECT_FALSE(form->Watcher.Pop3.Connected());
    EXPECT_FALSE(form->Watcher.HeaderViewMode);
    EXPECT_FALSE(form->Watcher.ContentViewMode);
    EXPECT_EQ(form->Watcher.Status, "Nečinný - Celkem je 2 nových zpráv");
    EXPECT_FALSE(form->Watcher.NetworkBusy());
    EXPECT_EQ(form->Watcher.Rows[1].Image, c.content ? siReaded : siNew);
    QWidget* window = c.content ? static_cast<QWidget*>(ShowMessageForm) : static_cast<QWidget*>(ShowHeaderForm);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Scripted, FailedCommands,
    ::testing::Values(
        FailedCommand{"RETR refused", true, "+OK 1 400\r\n-ERR no such message\r\n+OK bye\r\n", "",
                      "-ERR no such message", true},
        FailedCommand{"LIST refused", true, "-ERR no such message\r\n+OK bye\r\n", "", "-ERR no such message", true},
        FailedCommand{"TOP refused", false, "-ERR no such message\r\n+OK bye\r\n", "", "-ERR no such message", true},
        FailedCommand{"session broken inside RETR", true, "+OK 1 400\r\n+OK message\r\nFrom: a@example.cz\r\nSubj", "",
                      "Server ukončil spojení", false},
        FailedCommand{"RETR answer over its bound", true, "+OK 1 10\r\n+OK message\r\n",
                      "X-Junk: " + std::string(70, 'j') + "\r\n", "Odpověď serveru je delší než 65556 bajtů, kolik příkaz připouští", false}),
    NameOfParam());

// Saving the attachments fetches the message again; a RETR the server refuses ends the save with
// the watcher's state restored (QUIT, the mode off, the idle status) and then the error box.
TEST_F(MessageViewsTest, AttachmentSaveRefusedByTheServerShowsTheErrorBox) {
    const std::string withAttachment =
        "+OK message\r\nFrom: a@example.cz\r\nSubject: první\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
        "Dobrý den.\r\n--b1\r\nContent-Type: text/plain; name=\"a.txt\"\r\n"
        "Content-Disposition: attachment; filename=\"a.txt\"\r\n\r\npříloha\r\n--b1--\r\n.\r\n";
    NextSession(kPop3LoggedIn + "+OK 1 400\r\n" + withAttachment + "+OK bye\r\n");
    ShowContentOf(1);
    ASSERT_NE(ShowMessageForm, nullptr);
    ASSERT_TRUE(ShowMessageForm->isVisible());
    QTabBar* tabs = ShowMessageForm->PageControl1->tabBar();
    ASSERT_TRUE(tabs->isTabVisible(2));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());  // "Přílohy"
    ASSERT_EQ(ShowMessageForm->PageControl1->currentIndex(), 2);
    Journal().clear();
    NextSession(kPop3LoggedIn + "+OK 1 400\r\n-ERR no such message\r\n+OK bye\r\n");
    QTest::mouseClick(ShowMessageForm->Button2, Qt::LeftButton);  // "&Uložit"
    EXPECT_EQ(Lines("BOX"), std::vector<std::string>{"BOX\tZuv\terror\tOK\t-ERR no such message.\tOK"});
    EXPECT_NE(Sent().find("RETR 1\r\nQUIT"), std::string::npos) << Sent();
    EXPECT_FALSE(form->Watcher.Pop3.Connected());
    EXPECT_FALSE(form->Watcher.ContentViewMode);
    EXPECT_FALSE(form->Actions().Decoding.SaveAttachmentsMode);
    EXPECT_EQ(form->Watcher.Status, "Nečinný - Celkem je 2 nových zpráv");
    EXPECT_FALSE(form->Watcher.NetworkBusy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A check that listed the server's ids: "tri" (number 3), "dva" (2), "jedna" (1). Since then
// "dva" was deleted and "ctyri" arrived: "tri" is number 2 now, and number 3 is "ctyri". The
// views and the attachment save find "tri" by its id; when it is gone they say so.
class RenumberedMailbox : public MessageViewsTest {
protected:
    void SetUp() override {
        MessageViewsTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(CheckListingThree(kListedIds));
        ASSERT_EQ(form->Watcher.Rows[0].Subject, "tri");
        ASSERT_EQ(form->Watcher.Rows[0].Item->UniqueId, "u3");
        Journal().clear();
    }
    static inline const std::string kListedIds = "+OK\r\n1 u1\r\n2 u2\r\n3 u3\r\n.\r\n";
};

enum class Action { Header, Content, Save };

struct Renumbered {
    const char* name;
    Action action;
    std::string uidl;      // the server's ids now
    std::string answers;   // its answers after UIDL
    std::string commands;  // what the action sends after the log-in
    bool gone;
};

void PrintTo(const Renumbered& c, std::ostream* out) { *out << c.name; }

class RenumberedViews : public RenumberedMailbox, public ::testing::WithParamInterface<Renumbered> {};

TEST_P(RenumberedViews, FindTheListedMessageByItsId) {
    const Renumbered& c = GetParam();
    if (c.action == Action::Save) {
        // The message window shows "tri" as it was listed, then the mailbox changes.
        NextSession(kPop3LoggedIn + kListedIds + "+OK 3 300\r\n" + RetrAnswer("tri") + "+OK bye\r\n");
        ShowContentOf(0);
        ASSERT_EQ(ShowMessageForm->RichEdit->toPlainText().toStdString(), "Text tri.");
        TickAllAttachments();
        Journal().clear();
    }
    NextSession(kPop3LoggedIn + c.uidl + c.answers + "+OK bye\r\n");
    switch (c.action) {
    case Action::Header: ShowHeaderOf(0); break;
    case Action::Content: ShowContentOf(0); break;
    case Action::Save: QTest::mouseClick(ShowMessageForm->Button2, Qt::LeftButton); break;  // "&Uložit"
    }
    EXPECT_EQ(Sent(), "USER jan\r\nPASS tajne\r\nUIDL\r\n" + c.commands + "QUIT\r\n");
    const std::vector<std::string> goneBox = {"BOX\tUpozornění\twarning\tOK\tZpráva se již na serveru nenachází!\tOK"};
    EXPECT_EQ(Lines("BOX"), c.gone ? goneBox : std::vector<std::string>{});
    EXPECT_EQ(form->Watcher.Status, "Nečinný - Celkem je 3 nových zpráv");
    EXPECT_FALSE(form->Watcher.NetworkBusy());
    switch (c.action) {
    case Action::Header:
        ASSERT_NE(ShowHeaderForm, nullptr);
        EXPECT_EQ(ShowHeaderForm->isVisible(), !c.gone);
        EXPECT_EQ(ShowHeaderForm->RichEdit->toPlainText().contains("Subject: tri"), !c.gone);
        break;
    case Action::Content:
        ASSERT_NE(ShowMessageForm, nullptr);
        EXPECT_EQ(ShowMessageForm->isVisible(), !c.gone);
        EXPECT_EQ(ShowMessageForm->RichEdit->toPlainText().toStdString(), c.gone ? "" : "Text tri.");
        break;
    case Action::Save:
        EXPECT_EQ(ReadFile(saved / "tri.txt"), c.gone ? "" : "Příloha tri.");
        EXPECT_FALSE(std::filesystem::exists(saved / "ctyri.txt"));
        EXPECT_EQ(ShowMessageForm->Panels[2]->text().toStdString(), "Nečinný");
        break;
    }
}

const std::string kRenumberedIds = "+OK\r\n1 u1\r\n2 u3\r\n3 u4\r\n.\r\n";
const std::string kGoneIds = "+OK\r\n1 u1\r\n2 u4\r\n.\r\n";

INSTANTIATE_TEST_SUITE_P(
    Scripted, RenumberedViews,
    ::testing::Values(
        Renumbered{"header view", Action::Header, kRenumberedIds, Pop3TopAnswer("tri"), "TOP 2 0\r\n", false},
        Renumbered{"content view", Action::Content, kRenumberedIds, "+OK 2 300\r\n" + RetrAnswer("tri"),
                   "LIST 2\r\nRETR 2\r\n", false},
        Renumbered{"attachment save", Action::Save, kRenumberedIds, "+OK 2 300\r\n" + RetrAnswer("tri"),
                   "LIST 2\r\nRETR 2\r\n", false},
        Renumbered{"header view of a message gone", Action::Header, kGoneIds, "", "", true},
        Renumbered{"content view of a message gone", Action::Content, kGoneIds, "", "", true},
        Renumbered{"attachment save of a message gone", Action::Save, kGoneIds, "", "", true}),
    NameOfParam());

// The message window with "první" shown and its attachment ticked.
class AttachmentSave : public MessageViewsTest {
protected:
    void SetUp() override {
        MessageViewsTest::SetUp();
        if (HasFatalFailure()) return;
        NextSession(kPop3LoggedIn + "+OK 1 400\r\n" + RetrAnswer("první") + "+OK bye\r\n");
        ShowContentOf(1);
        TickAllAttachments();
        Journal().clear();
    }
};

// While the save waits for the server's RETR, "&Obnovit", "&Uložit" again and a content view
// (double click) are each refused with the busy note; the list stays. The save then ends with
// the client's error.
TEST_F(AttachmentSave, OtherOperationsAskedForWhileTheSaveWaitsAreRefused) {
    NextSession(kPop3LoggedIn + "+OK 1 400\r\n");
    script->silent = true;  // RETR is never answered
    const std::vector<std::pair<const char*, std::function<void()>>> asked = {
        {"Obnovit", [&] { QTest::mouseClick(form->Button5, Qt::LeftButton); }},
        {"Uložit again", [&] { QTest::mouseClick(ShowMessageForm->Button2, Qt::LeftButton); }},
        {"content view", [&] { ShowContentOf(0); }},
    };
    std::vector<std::string> statuses;
    std::vector<int> rows;
    QTimer::singleShot(0, form, [&] {
        for (const auto& [name, action] : asked) {
            SCOPED_TRACE(name);
            action();
            statuses.push_back(form->Watcher.Status);
            form->Refresh();
            rows.push_back(form->ListView1->topLevelItemCount());
        }
    });
    QTest::mouseClick(ShowMessageForm->Button2, Qt::LeftButton);  // "&Uložit"
    EXPECT_EQ(statuses, std::vector<std::string>(asked.size(), kBusyNote));
    EXPECT_EQ(rows, std::vector<int>(asked.size(), 2));
    EXPECT_EQ(Lines("MAILBUSY").size(), asked.size());
    EXPECT_EQ(Sent(), "USER jan\r\nPASS tajne\r\nLIST 1\r\nRETR 1\r\n");
    EXPECT_EQ(Lines("BOX"), std::vector<std::string>{"BOX\tZuv\terror\tOK\ttime-out of the script.\tOK"});
    form->Refresh();
    EXPECT_EQ(form->ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(form->Watcher.Rows[0].Image, siNew);
    EXPECT_EQ(form->Watcher.Edit4, "2");
    EXPECT_EQ(form->Watcher.Status, "Nečinný - Celkem je 2 nových zpráv");
    EXPECT_FALSE(form->Watcher.NetworkBusy());
}

// Declining the dial before a save changes nothing: the progress and the state panel stay as
// the last save left them, no question about a file saved before, no cursor, nothing sent.
TEST_F(AttachmentSave, DecliningTheDialChangesNothing) {
    NextSession(kPop3LoggedIn + "+OK 1 400\r\n" + RetrAnswer("první") + "+OK bye\r\n");
    QTest::mouseClick(ShowMessageForm->Button2, Qt::LeftButton);  // "&Uložit"
    ASSERT_EQ(ReadFile(saved / "první.txt"), "Příloha první.");
    const int progress = ShowMessageForm->Progress->value();
    ASSERT_GT(progress, 0);
    ShowMessageForm->SetState("Ukládání");
    Drop("Připojení");
    Poll();
    for (const bool fileThere : {false, true}) {
        SCOPED_TRACE(fileThere ? "the attachment's file is there" : "no file of the attachment");
        if (!fileThere) std::filesystem::remove(saved / "první.txt");
        else WriteFile(saved / "první.txt", "Příloha první.");
        Mark();
        Journal().clear();
        prompts->addAnswer("Není aktivní", "No");
        QTest::mouseClick(ShowMessageForm->Button2, Qt::LeftButton);
        const auto boxes = Lines("BOX");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("Není aktivní žádné připojení"), std::string::npos) << boxes[0];
        EXPECT_EQ(ShowMessageForm->Progress->value(), progress);
        EXPECT_EQ(ShowMessageForm->Panels[2]->text().toStdString(), "Ukládání");
        EXPECT_EQ(ShowMessageForm->CheckListBox->item(0)->checkState(), Qt::Checked);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(Sent(), "");
        EXPECT_FALSE(form->Watcher.NetworkBusy());
    }
}

// The message window closed while its save waits for RETR: hidden at once, freed only once the
// save has returned.
TEST_F(AttachmentSave, WindowClosedWhileTheSaveWaitsIsFreedAfterIt) {
    NextSession(kPop3LoggedIn + "+OK 1 400\r\n");
    script->silent = true;  // RETR is never answered
    QPointer<TShowMessageForm> window = ShowMessageForm;
    bool hidden = false;
    QTimer::singleShot(0, form, [&] {
        QTest::mouseClick(window->Button1, Qt::LeftButton);  // "&Zavřít"
        hidden = !window->isVisible();
    });
    QTest::mouseClick(window->Button2, Qt::LeftButton);  // "&Uložit"
    EXPECT_TRUE(hidden);
    ASSERT_FALSE(window.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(ShowMessageForm, nullptr);
    EXPECT_EQ(Sent(), "USER jan\r\nPASS tajne\r\nLIST 1\r\nRETR 1\r\n");
    EXPECT_EQ(form->Watcher.Status, "Nečinný - Celkem je 2 nových zpráv");
    EXPECT_FALSE(form->Watcher.NetworkBusy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Scripted prompts whose file dialog is answered late: before it answers, the program runs on.
class LateFileDialog : public TScriptedPrompts {
public:
    std::function<void()> meanwhile;
    bool fileDialog(FileDialogRequest& request, std::string& path) override {
        if (meanwhile) std::exchange(meanwhile, nullptr)();
        return TScriptedPrompts::fileDialog(request, path);
    }
};

// The message window closed while its save dialog waits, and shown again meanwhile by a
// content view of the other row, which reuses it: the window stays open with the message the
// view showed, and the save writes the text the window showed when "Uložit" was pressed.
TEST_F(MessageViewsTest, WindowReusedWhileItsSaveDialogWaitsStaysOpenAndSavesWhatWasAsked) {
    auto late = std::make_shared<LateFileDialog>();
    prompts = late;
    SetPromptService(late);
    NextSession(kPop3LoggedIn + "+OK 1 400\r\n" + RetrAnswer("první") + "+OK bye\r\n");
    ShowContentOf(1);
    QPointer<TShowMessageForm> window = ShowMessageForm;
    ASSERT_FALSE(window.isNull());
    ASSERT_EQ(window->PageControl1->currentIndex(), 0);  // "Text"
    ASSERT_EQ(window->RichEdit->toPlainText().toStdString(), "Text první.");
    late->meanwhile = [&] {
        QTest::mouseClick(window->Button1, Qt::LeftButton);  // "&Zavřít"
        EXPECT_FALSE(window->isVisible());
        NextSession(kPop3LoggedIn + "+OK 2 400\r\n" + RetrAnswer("druhá") + "+OK bye\r\n");
        ShowContentOf(0);
        EXPECT_EQ(ShowMessageForm, window.data());
    };
    late->addAnswer("Uložit e-mail", (saved / "zprava.txt").string());
    QTest::mouseClick(window->Button2, Qt::LeftButton);  // "&Uložit"
    EXPECT_EQ(ReadFile(saved / "zprava.txt"), "Text první.\n");
    Settle();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(ShowMessageForm, window.data());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->RichEdit->toPlainText().toStdString(), "Text druhá.");
}

// A server that breaks POP3 and lists one id twice: "tri" (3, "u3"), "dva" (2, "same"), "jedna"
// (1, "same"). An id given to several messages identifies none: an action on "dva" takes its
// listed number only while that number carries the id, and otherwise does nothing and says so.
class RepeatedIds : public MessageViewsTest {
protected:
    void SetUp() override {
        MessageViewsTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(CheckListingThree(kListedIds));
        ASSERT_EQ(form->Watcher.Rows[1].Subject, "dva");
        ASSERT_EQ(form->Watcher.Rows[1].Item->MessageNumber, 2);
        ASSERT_EQ(form->Watcher.Rows[1].Item->UniqueId, "same");
        Journal().clear();
    }
    static inline const std::string kListedIds = "+OK\r\n1 same\r\n2 same\r\n3 u3\r\n.\r\n";
};

struct RepeatedId {
    const char* name;
    bool deletion;         // else the header view
    std::string uidl;      // the server's ids now
    std::string answers;   // its answers after UIDL
    std::string commands;  // what the action sends after UIDL
    std::string box;       // the box that says nothing was done, if any
};

void PrintTo(const RepeatedId& c, std::ostream* out) { *out << c.name; }

class ActionsOnARepeatedId : public RepeatedIds, public ::testing::WithParamInterface<RepeatedId> {};

TEST_P(ActionsOnARepeatedId, TakeTheListedNumberOnlyWhileItCarriesTheId) {
    const RepeatedId& c = GetParam();
    NextSession(kPop3LoggedIn + c.uidl + c.answers + "+OK bye\r\n");
    // A deletion's check lists an empty mailbox.
    script->later.push_back(kPop3LoggedIn + "+OK 0 0\r\n+OK 0 0\r\n+OK bye\r\n");
    if (c.deletion) {
        prompts->addAnswer("Opravdu chcete smazat", "Yes");
        ClickRow(1);
        Action("Smazat zprávu")->trigger();
    } else {
        ShowHeaderOf(1);
    }
    const std::string expected = "USER jan\r\nPASS tajne\r\nUIDL\r\n" + c.commands + "QUIT\r\n";
    EXPECT_EQ(Sent().substr(0, expected.size()), expected);
    const std::vector<std::string> boxes = Lines("BOX");
    EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(), [&c](const std::string& l) { return l.find("\t" + c.box + "\t") != std::string::npos; }),
              c.box.empty() ? 0 : 1);
    EXPECT_EQ(Sent().find("DELE 1"), std::string::npos) << Sent();
    EXPECT_EQ(Sent().find("TOP 1"), std::string::npos) << Sent();
    if (!c.deletion) {
        ASSERT_NE(ShowHeaderForm, nullptr);
        EXPECT_EQ(ShowHeaderForm->RichEdit->toPlainText().contains("Subject: dva"), c.box.empty());
    }
}

const std::string kStillRepeated = "+OK\r\n1 same\r\n2 same\r\n3 u3\r\n.\r\n";
const std::string kNumberLost = "+OK\r\n1 same\r\n2 u9\r\n3 same\r\n.\r\n";

INSTANTIATE_TEST_SUITE_P(
    Scripted, ActionsOnARepeatedId,
    ::testing::Values(
        RepeatedId{"header view at the listed number", false, kStillRepeated, Pop3TopAnswer("dva"), "TOP 2 0\r\n", ""},
        RepeatedId{"deletion at the listed number", true, kStillRepeated, "+OK deleted\r\n", "DELE 2\r\n", ""},
        RepeatedId{"header view when the number lost the id", false, kNumberLost, "", "",
                   "Zpráva se již na serveru nenachází!"},
        RepeatedId{"deletion when the number lost the id", true, kNumberLost, "", "", "Zprávu se nepodařilo smazat!"}),
    NameOfParam());

}  // namespace
}  // namespace zuvtest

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
#include <set>
#include <sstream>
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

// A mailbox that answers as a POP3 server does: its messages by number, each with its id
// (UIDL) and subject; DELE marks a message and the session's QUIT removes the marked ones.
struct TMailbox {
    struct TMessage {
        std::string id, subject;
    };
    std::vector<TMessage> messages;
    std::set<int> marked;  // numbers deleted in the session

    std::string Answer(const std::string& line) {
        if (line.empty()) {  // a new session
            marked.clear();
            return "+OK ready\r\n";
        }
        std::istringstream words(line);
        std::string command;
        int n = 0;
        words >> command >> n;
        const bool there = n >= 1 && n <= static_cast<int>(messages.size()) && marked.count(n) == 0;
        const std::string subject = there ? messages[static_cast<size_t>(n - 1)].subject : "";
        const std::string refused = "-ERR no such message\r\n";
        if (command == "STAT") return "+OK " + std::to_string(messages.size() - marked.size()) + " 900\r\n";
        if (command == "UIDL") {
            std::string listing = "+OK\r\n";
            for (size_t i = 0; i < messages.size(); ++i)
                if (marked.count(static_cast<int>(i + 1)) == 0) listing += std::to_string(i + 1) + " " + messages[i].id + "\r\n";
            return listing + ".\r\n";
        }
        if (command == "TOP") return there ? Pop3TopAnswer(subject) : refused;
        if (command == "LIST") return there ? "+OK " + std::to_string(n) + " 300\r\n" : refused;
        if (command == "RETR") return there ? RetrAnswer(subject) : refused;
        if (command == "DELE") return there && marked.insert(n).second ? "+OK deleted\r\n" : refused;
        if (command == "QUIT") {
            for (auto it = marked.rbegin(); it != marked.rend(); ++it) messages.erase(messages.begin() + (*it - 1));
            marked.clear();
            return "+OK bye\r\n";
        }
        return "+OK\r\n";  // USER, PASS
    }
    std::string Subjects() const {
        std::string out;
        for (const TMessage& m : messages) out += (out.empty() ? "" : " ") + m.subject;
        return out;
    }
};

using Messages = std::vector<TMailbox::TMessage>;

// A server that breaks POP3 by giving one id to two messages at the check: A (number 1) and B
// (2) carry "x", C (3) carries "z". Since then the mailbox changed.
const Messages kListedWithRepeatedId = {{"x", "A"}, {"x", "B"}, {"z", "C"}};
const Messages kRenumbered = {{"x", "B"}, {"x", "A"}, {"z", "C"}};
const Messages kARemoved = {{"x", "B"}, {"z", "C"}};
// A server whose ids were unique at the check and that gives A's id to the others since.
const Messages kListedUnique = {{"x", "A"}, {"y", "B"}, {"z", "C"}};
const Messages kIdOfARepeated = {{"x", "B"}, {"x", "C"}};
// A and B carry "x" at the check, and D (3) its own id and B's headers; then A is removed.
const Messages kListedWithATwinOfB = {{"x", "A"}, {"x", "B"}, {"d", "B"}};
const Messages kTwinAtBsNumber = {{"x", "B"}, {"d", "B"}};

enum class UserAction { HeaderView, ContentView, Deletion };

struct RepeatedId {
    const char* name;
    Messages listed;       // the mailbox at the check
    Messages now;          // the mailbox when the user acts
    const char* row;       // the subject of the row acted on
    UserAction action;
    const char* commands;  // what the action sent between its log-in and its QUIT
    const char* message;   // the message shown or deleted; empty: the action's box instead
};

void PrintTo(const RepeatedId& c, std::ostream* out) { *out << c.name; }

class ActionsOnARepeatedId : public MessageViewsTest, public ::testing::WithParamInterface<RepeatedId> {
protected:
    // The commands sent since Mark between the log-in and the first QUIT, comma-separated.
    std::string ActionCommands() const {
        std::istringstream lines(Sent());
        std::string line, commands;
        while (std::getline(lines, line) && line != "QUIT\r") {
            if (line.rfind("USER ", 0) == 0 || line.rfind("PASS ", 0) == 0) continue;
            commands += (commands.empty() ? "" : ", ") + line.substr(0, line.size() - 1);
        }
        return commands;
    }
    // The row of the first message listed with this subject.
    int RowOf(const std::string& subject) const {
        int row = -1;
        const auto& rows = form->Watcher.Rows;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].Subject == subject &&
                (row < 0 || rows[i].Item->MessageNumber < rows[static_cast<size_t>(row)].Item->MessageNumber))
                row = static_cast<int>(i);
        if (row < 0) ADD_FAILURE() << "no row " << subject;
        return std::max(row, 0);
    }
    TMailbox mailbox;
};

// An id that named more than one message at the check (or names more than one now) identifies
// none alone: the message at the row's listed number must still carry that id and have the
// row's headers, and the action is refused with its box otherwise. Never another message is
// shown or deleted, not even one with the row's headers; a row with an id of its own is found
// by it.
TEST_P(ActionsOnARepeatedId, MatchTheRowByItsHeaders) {
    const RepeatedId& c = GetParam();
    script->answer = [this](const std::string& line) { return mailbox.Answer(line); };
    mailbox.messages = c.listed;
    QTest::mouseClick(form->Button5, Qt::LeftButton);  // "&Obnovit"
    form->Refresh();
    ASSERT_EQ(form->ListView1->topLevelItemCount(), static_cast<int>(c.listed.size()));
    const int row = RowOf(c.row);
    const int listedNumber = form->Watcher.Rows[static_cast<size_t>(row)].Item->MessageNumber;
    ASSERT_EQ(c.listed.at(static_cast<size_t>(listedNumber - 1)).subject, c.row);
    mailbox.messages = c.now;
    Journal().clear();
    Mark();
    switch (c.action) {
    case UserAction::HeaderView: ShowHeaderOf(row); break;
    case UserAction::ContentView: ShowContentOf(row); break;
    case UserAction::Deletion:
        prompts->addAnswer("Opravdu chcete smazat", "Yes");
        ClickRow(row);
        Action("Smazat zprávu")->trigger();
        break;
    }
    EXPECT_EQ(Sent().rfind("USER jan\r\nPASS tajne\r\n", 0), 0u) << Sent();
    EXPECT_EQ(ActionCommands(), c.commands);
    const bool done = *c.message != '\0';
    std::vector<std::string> boxes;
    for (const std::string& box : Lines("BOX"))
        if (box.find("Opravdu chcete smazat") == std::string::npos) boxes.push_back(box);
    const std::string refusal = c.action == UserAction::Deletion ? "Zprávu se nepodařilo smazat!"
                                                                 : "Zpráva se již na serveru nenachází!";
    EXPECT_EQ(boxes, done ? std::vector<std::string>{}
                          : std::vector<std::string>{"BOX\tUpozornění\twarning\tOK\t" + refusal + "\tOK"});
    switch (c.action) {
    case UserAction::HeaderView: {
        const bool shown = ShowHeaderForm && ShowHeaderForm->isVisible();
        EXPECT_EQ(shown ? ShowHeaderForm->RichEdit->toPlainText().toStdString() : "",
                  done ? "From: a@example.cz\nSubject: " + std::string(c.message) + "\nDate: Mon, 14 Dec 2026 08:00:00 +0100" : "");
        break;
    }
    case UserAction::ContentView: {
        const bool shown = ShowMessageForm && ShowMessageForm->isVisible();
        EXPECT_EQ(shown ? ShowMessageForm->RichEdit->toPlainText().toStdString() : "",
                  done ? "Text " + std::string(c.message) + "." : "");
        break;
    }
    case UserAction::Deletion: {
        // Carried out by the check that follows a deletion; nothing deleted otherwise.
        TMailbox expected{c.now, {}};
        std::erase_if(expected.messages, [&c](const TMailbox::TMessage& m) { return m.subject == c.message; });
        EXPECT_EQ(mailbox.Subjects(), expected.Subjects());
        form->Refresh();
        EXPECT_EQ(form->ListView1->topLevelItemCount(), static_cast<int>((done ? expected : TMailbox{c.listed, {}}).messages.size()));
        break;
    }
    }
    EXPECT_FALSE(form->Watcher.NetworkBusy());
}

constexpr UserAction kHeader = UserAction::HeaderView, kView = UserAction::ContentView, kDelete = UserAction::Deletion;

INSTANTIATE_TEST_SUITE_P(
    Scripted, ActionsOnARepeatedId,
    ::testing::Values(
        // Numbers unchanged: A and B are where they were listed, and their headers say so.
        RepeatedId{"unchanged, A viewed", kListedWithRepeatedId, kListedWithRepeatedId, "A", kView, "UIDL, TOP 1 0, LIST 1, RETR 1", "A"},
        RepeatedId{"unchanged, A header", kListedWithRepeatedId, kListedWithRepeatedId, "A", kHeader, "UIDL, TOP 1 0, TOP 1 0", "A"},
        RepeatedId{"unchanged, A deleted", kListedWithRepeatedId, kListedWithRepeatedId, "A", kDelete, "UIDL, TOP 1 0, DELE 1", "A"},
        RepeatedId{"unchanged, B viewed", kListedWithRepeatedId, kListedWithRepeatedId, "B", kView, "UIDL, TOP 2 0, LIST 2, RETR 2", "B"},
        RepeatedId{"unchanged, B header", kListedWithRepeatedId, kListedWithRepeatedId, "B", kHeader, "UIDL, TOP 2 0, TOP 2 0", "B"},
        RepeatedId{"unchanged, B deleted", kListedWithRepeatedId, kListedWithRepeatedId, "B", kDelete, "UIDL, TOP 2 0, DELE 2", "B"},
        RepeatedId{"unchanged, C viewed", kListedWithRepeatedId, kListedWithRepeatedId, "C", kView, "UIDL, LIST 3, RETR 3", "C"},
        RepeatedId{"unchanged, C header", kListedWithRepeatedId, kListedWithRepeatedId, "C", kHeader, "UIDL, TOP 3 0", "C"},
        RepeatedId{"unchanged, C deleted", kListedWithRepeatedId, kListedWithRepeatedId, "C", kDelete, "UIDL, DELE 3", "C"},
        // Renumbered (1=B, 2=A): each listed number holds the other message.
        RepeatedId{"renumbered, A viewed", kListedWithRepeatedId, kRenumbered, "A", kView, "UIDL, TOP 1 0", ""},
        RepeatedId{"renumbered, A header", kListedWithRepeatedId, kRenumbered, "A", kHeader, "UIDL, TOP 1 0", ""},
        RepeatedId{"renumbered, A deleted", kListedWithRepeatedId, kRenumbered, "A", kDelete, "UIDL, TOP 1 0", ""},
        RepeatedId{"renumbered, B viewed", kListedWithRepeatedId, kRenumbered, "B", kView, "UIDL, TOP 2 0", ""},
        RepeatedId{"renumbered, B header", kListedWithRepeatedId, kRenumbered, "B", kHeader, "UIDL, TOP 2 0", ""},
        RepeatedId{"renumbered, B deleted", kListedWithRepeatedId, kRenumbered, "B", kDelete, "UIDL, TOP 2 0", ""},
        RepeatedId{"renumbered, C viewed", kListedWithRepeatedId, kRenumbered, "C", kView, "UIDL, LIST 3, RETR 3", "C"},
        RepeatedId{"renumbered, C header", kListedWithRepeatedId, kRenumbered, "C", kHeader, "UIDL, TOP 3 0", "C"},
        RepeatedId{"renumbered, C deleted", kListedWithRepeatedId, kRenumbered, "C", kDelete, "UIDL, DELE 3", "C"},
        // Another client removed A: B is number 1, C number 2.
        RepeatedId{"A removed, A viewed", kListedWithRepeatedId, kARemoved, "A", kView, "UIDL, TOP 1 0", ""},
        RepeatedId{"A removed, A header", kListedWithRepeatedId, kARemoved, "A", kHeader, "UIDL, TOP 1 0", ""},
        RepeatedId{"A removed, A deleted", kListedWithRepeatedId, kARemoved, "A", kDelete, "UIDL, TOP 1 0", ""},
        RepeatedId{"A removed, B viewed", kListedWithRepeatedId, kARemoved, "B", kView, "UIDL", ""},
        RepeatedId{"A removed, B header", kListedWithRepeatedId, kARemoved, "B", kHeader, "UIDL", ""},
        RepeatedId{"A removed, B deleted", kListedWithRepeatedId, kARemoved, "B", kDelete, "UIDL", ""},
        RepeatedId{"A removed, C viewed", kListedWithRepeatedId, kARemoved, "C", kView, "UIDL, LIST 2, RETR 2", "C"},
        RepeatedId{"A removed, C header", kListedWithRepeatedId, kARemoved, "C", kHeader, "UIDL, TOP 2 0", "C"},
        RepeatedId{"A removed, C deleted", kListedWithRepeatedId, kARemoved, "C", kDelete, "UIDL, DELE 2", "C"},
        // Unique at the check; A removed since and its id given to B and C.
        RepeatedId{"repeated since, A viewed", kListedUnique, kIdOfARepeated, "A", kView, "UIDL, TOP 1 0", ""},
        RepeatedId{"repeated since, A deleted", kListedUnique, kIdOfARepeated, "A", kDelete, "UIDL, TOP 1 0", ""},
        // A removed, and D, with an id of its own and B's headers, now at B's listed number.
        RepeatedId{"a twin at B's number, B viewed", kListedWithATwinOfB, kTwinAtBsNumber, "B", kView, "UIDL", ""},
        RepeatedId{"a twin at B's number, B header", kListedWithATwinOfB, kTwinAtBsNumber, "B", kHeader, "UIDL", ""},
        RepeatedId{"a twin at B's number, B deleted", kListedWithATwinOfB, kTwinAtBsNumber, "B", kDelete, "UIDL", ""}),
    NameOfParam());

}  // namespace
}  // namespace zuvtest

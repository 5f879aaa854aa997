// What the user does while the watcher waits for its POP3 server: the program's windows, the
// watcher on a scripted server that answers a command late, and the user's action fired inside
// that wait through the window's own controls. The mail settings window changing the accounts
// under a check, the watcher closed while a deletion waits, the watcher closed and opened again
// during a check, and a check falling due while a failed view shows its error box.
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <utility>

#include "mail/accounts/accounts.h"
#include "mail/compose/reply_form.h"
#include "mail/settings/setting_mail_form.h"
#include "mail/watcher/mail_form.h"
#include "mail/watcher/mail_notice.h"
#include "monitor/desk/desk_windows.h"
#include "platform/mail/transport.h"
#include "tests/bar/desk_fixture.h"
#include "tests/mail_layer/mail_servers.h"
#include "tests/mail_layer/scripted_transport.h"

using namespace zuv;

namespace zuvtest {
namespace {

// The answer to the UIDL that follows a STAT counting messages: a server without the command.
const std::string kNoUidl = "-ERR UIDL not supported\r\n";

// Scripted prompts that, before answering the first box or input box whose caption is
// `lateCaption`, let the program run on (`meanwhile`), as a box the user answers late does.
class LatePrompts : public TScriptedPrompts {
public:
    std::string lateCaption;
    std::function<void()> meanwhile;
    MsgResult messageBox(const MsgBoxRequest& r) override {
        Late(r.caption);
        return TScriptedPrompts::messageBox(r);
    }
    bool inputBox(const InputRequest& r, std::string& value) override {
        Late(r.caption);
        return TScriptedPrompts::inputBox(r, value);
    }

private:
    void Late(const std::string& caption) {
        if (caption == lateCaption && meanwhile) std::exchange(meanwhile, nullptr)();
    }
};

// The session of one account in a check: `count` messages, each with the account's name as its
// subject. Split where the server stalls: what it says before the TOP of the first header
// (the last message) and what it says after it.
struct Session {
    std::string beforeTop, rest;
    std::string whole() const { return beforeTop + rest; }
};
Session CheckSession(const std::string& account, int count) {
    const std::string stat = "+OK " + std::to_string(count) + " " + std::to_string(count * 100) + "\r\n";
    Session s{kPop3LoggedIn + stat + kNoUidl, ""};
    for (int i = 0; i < count; ++i) s.rest += Pop3TopAnswer(account);
    s.rest += stat + "+OK bye\r\n";
    return s;
}

class UserDuringWaitsTest : public DeskFixture {
protected:
    UserDuringWaitsTest() {
        CloseMemoryMailNotice();
        previousPump_ = MailPumpHook();
    }
    ~UserDuringWaitsTest() override {
        SetMailPumpHook(previousPump_);
        CloseMemoryMailNotice();
    }

    // The program with these phonebook entries and this "Zuv.ini", its boxes answered by late
    // prompts, its application errors shown as boxes.
    void StartProgram(const std::vector<std::string>& entries, const std::string& ini) {
        SetApplicationErrorHandler([](const std::string& text) { ShowApplicationError(text); });
        late = std::make_shared<LatePrompts>();
        prompts = late;
        SetPromptService(late);
        AddEntries(entries);
        Start(ini);
    }
    // The program with these POP3 accounts (each logs in with its name in small letters), a
    // connection up, and the watcher opened from the main window on a scripted server.
    void OpenWatcher(const std::vector<std::string>& accounts) {
        StartProgram({"Připojení"}, "[Setting]\r\nOneTarif=0\r\n[SettingMail]\r\nKontrola=0\r\nCheckMail=5\r\n");
        for (const std::string& a : accounts) TMailEntries().StorePop3Account({a, "scripted", Lower(a), "tajne"});
        SetState("Připojení", RASCS_Connected);
        Poll();
        OpenScriptedWatcher();
    }
    // The watcher opened from the main window, on a new scripted server.
    void OpenScriptedWatcher() {
        OpenMailForm();
        ASSERT_NE(MailForm, nullptr);
        form = MailForm;
        script = std::make_shared<TScript>();
        script->silent = true;
        script->silentPumps = 1000000;  // a wait that never ends shows as a hang, not a time-out
        form->Watcher.Pop3.SetTransport(std::make_unique<TScriptedTransport>(script));
        // The client's waits run the window messages, as in the program; the test's server
        // answers late once the client sent `stallAfter_`, after the user's action.
        SetMailPumpHook([this] {
            QCoreApplication::processEvents();
            if (!user_ || !script->incoming.empty()) return;
            const std::string& w = script->written;
            if (w.size() < stallAfter_.size() || w.compare(w.size() - stallAfter_.size(), stallAfter_.size(), stallAfter_) != 0)
                return;
            auto user = std::move(user_);
            user_ = nullptr;
            user();
            script->incoming += lateAnswer_;
        });
    }
    static std::string Lower(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    // Once the client has sent `sent` and waits for the answer, the user's action runs; then the
    // server says `answer`.
    void WhileWaitingAfter(const std::string& sent, std::function<void()> user, const std::string& answer) {
        stallAfter_ = sent;
        user_ = std::move(user);
        lateAnswer_ = answer;
    }
    bool UserActed() const { return !user_; }
    void Mark() { written = script->written.size(); }
    std::string Sent() const { return script->written.substr(written); }
    size_t Count(const std::string& what) const {
        size_t n = 0;
        for (size_t at = Sent().find(what); at != std::string::npos; at = Sent().find(what, at + 1)) ++n;
        return n;
    }
    // The user names the client logged in with since Mark, in order.
    std::vector<std::string> LoggedIn() const {
        std::vector<std::string> users;
        const std::string sent = Sent();
        for (size_t at = sent.find("USER "); at != std::string::npos; at = sent.find("USER ", at + 1))
            users.push_back(sent.substr(at + 5, sent.find("\r\n", at) - at - 5));
        return users;
    }
    // A check with "&Obnovit" that lists two messages of the account "Skript" ("druhá", "první").
    void ListTwo() {
        script->later.push_back(kPop3LoggedIn + "+OK 2 400\r\n" + kNoUidl + Pop3TopAnswer("druhá") +
                                Pop3TopAnswer("první") + "+OK 2 400\r\n+OK bye\r\n");
        QTest::mouseClick(form->Button5, Qt::LeftButton);
        form->Refresh();
        ASSERT_EQ(form->ListView1->topLevelItemCount(), 2);
        ASSERT_EQ(form->Watcher.Rows[1].Subject, "první");
        Journal().clear();
    }
    void ClickRow(int row) {
        form->Refresh();
        QTreeWidget* list = form->ListView1;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(row)).center());
        ASSERT_EQ(form->Watcher.Selected, row);
    }
    QAction* Action(const char* text) const {
        for (QAction* a : form->findChildren<QAction*>())
            if (a->text() == QString::fromUtf8(text)) return a;
        ADD_FAILURE() << "no action " << text;
        return nullptr;
    }
    // The chooser: each entry's name and count.
    std::vector<std::pair<std::string, int>> Chooser() const {
        std::vector<std::pair<std::string, int>> out;
        for (const TPopServer& s : form->Watcher.Servers) out.emplace_back(s.AccountName, s.MessageCount);
        return out;
    }

    // With "Připojení" up, the watcher opened on the scripted server and closed with "Zavřít"
    // while its check of `account` waits for its TOP; meanwhile the connect-time check is asked
    // for, "Druhé" comes up, and the watcher is opened again from the main window when
    // `openAgain`. Returns the watcher, once its check has returned and the events are settled.
    QPointer<TMailForm> CloseTheWatcherInItsCheckWhileALineComesUp(const std::string& account, bool openAgain) {
        SetState("Připojení", RASCS_Connected);
        Poll();
        OpenScriptedWatcher();
        const Session s = CheckSession(account, 1);
        script->later.push_back(s.beforeTop);
        WhileWaitingAfter("TOP 1 0\r\n", [this, openAgain] {
            QTest::mouseClick(form->Button3, Qt::LeftButton);  // "&Zavřít"
            desk->SettingMail.Kontrola = true;
            SetState("Druhé", RASCS_Connected);
            Poll();
            if (openAgain) OpenMailForm();  // "Soubor > Zprávy"
        }, s.rest);
        QPointer<TMailForm> watcher(form);
        QTest::mouseClick(form->Button5, Qt::LeftButton);  // "&Obnovit"
        EXPECT_TRUE(UserActed());
        Settle();
        return watcher;
    }

    std::shared_ptr<LatePrompts> late;
    TMailForm* form = nullptr;
    std::shared_ptr<TScript> script;
    size_t written = 0;

private:
    TPumpHook previousPump_;
    std::string stallAfter_, lateAnswer_;
    std::function<void()> user_;
};

// ---- the settings window changes the accounts while a check waits --------------------------------

struct AccountChange {
    const char* name;
    std::vector<std::string> accounts;  // stored before the check; the n-th holds n messages
    std::string waiting;                // the account whose TOP waits
    bool store;                         // "&Přidat/Upravit" the account `changed`, else "S&mazat" it
    std::string changed;
    std::vector<std::pair<std::string, int>> chooser;  // after the check
};

void PrintTo(const AccountChange& c, std::ostream* out) { *out << c.name; }

class AccountsChangedDuringACheck : public UserDuringWaitsTest, public ::testing::WithParamInterface<AccountChange> {};

// The check walks the accounts it started with: each is logged in once, its rows carry its
// name and its count goes to its own entry. What the settings window stored or removed shows
// in the chooser at once and is checked from the next check on.
TEST_P(AccountsChangedDuringACheck, EveryAccountIsCheckedOnceAndCountedToItself) {
    const AccountChange& c = GetParam();
    OpenWatcher(c.accounts);
    int total = 0;
    std::vector<std::pair<std::string, std::string>> rows;  // the rows listed: server and subject
    std::vector<std::string> users;                         // the log-ins of the check
    bool waited = false;
    for (size_t i = 0; i < c.accounts.size(); ++i) {
        const std::string& a = c.accounts[i];
        // An account removed before its turn is not checked.
        if (waited && !c.store && a == c.changed) continue;
        waited = waited || a == c.waiting;
        users.push_back(Lower(a));
        const int count = static_cast<int>(i) + 1;
        total += count;
        for (int n = 0; n < count; ++n) rows.emplace_back(a, a);
        const Session s = CheckSession(a, count);
        if (a != c.waiting) {
            script->later.push_back(s.whole());
            continue;
        }
        script->later.push_back(s.beforeTop);
        WhileWaitingAfter("TOP " + std::to_string(count) + " 0\r\n", [this, &c] {
            TSettingMailForm* settings = SettingMailForm;
            ASSERT_NE(settings, nullptr);
            settings->ComboBox3->setEditText(QString::fromStdString(c.changed));
            if (c.store) {
                settings->ComboBox2->setEditText("scripted");
                settings->Edit4->setText(QString::fromStdString(Lower(c.changed)));
                settings->Edit3->setText("tajne");
                QTest::mouseClick(settings->Button12, Qt::LeftButton);
            } else {
                prompts->addAnswer("Opravdu mám smazat", "Yes");
                prompts->addAnswer("Mám smazat i pop3 server", "No");
                QTest::mouseClick(settings->Button13, Qt::LeftButton);
            }
        }, s.rest);
    }
    Action("&Nastavení")->trigger();
    ASSERT_NE(SettingMailForm, nullptr);
    Mark();
    const int opens = script->opens;
    QTest::mouseClick(form->Button5, Qt::LeftButton);  // "&Obnovit"
    EXPECT_TRUE(UserActed());
    EXPECT_EQ(LoggedIn(), users);
    EXPECT_EQ(script->opens - opens, static_cast<int>(users.size()));
    std::vector<std::pair<std::string, std::string>> listed;
    for (const TMessageRow& r : form->Watcher.Rows) listed.emplace_back(r.Server, r.Subject);
    EXPECT_EQ(listed, rows);
    for (const TMessageRow& r : form->Watcher.Rows) {
        ASSERT_TRUE(r.Item);
        EXPECT_EQ(r.Item->AccountName, r.Server);
    }
    EXPECT_EQ(Chooser(), c.chooser);
    EXPECT_EQ(form->Watcher.Edit4, std::to_string(total));
    EXPECT_EQ(form->Watcher.Status, "Nečinný - Celkem je " + std::to_string(total) + " nových zpráv");
    EXPECT_FALSE(form->Watcher.NetworkBusy());

    // The next check checks the accounts as the settings window left them.
    std::vector<std::string> next;
    for (size_t i = 1; i < form->Watcher.Servers.size(); ++i) {
        const std::string& a = form->Watcher.Servers[i].AccountName;
        next.push_back(Lower(a));
        script->later.push_back(CheckSession(a, 1).whole());
    }
    Mark();
    QTest::mouseClick(form->Button5, Qt::LeftButton);
    EXPECT_EQ(LoggedIn(), next);
    for (size_t i = 1; i < form->Watcher.Servers.size(); ++i) EXPECT_EQ(form->Watcher.Servers[i].MessageCount, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Scripted, AccountsChangedDuringACheck,
    ::testing::Values(
        AccountChange{"B stored while the only account A waits", {"A"}, "A", true, "B", {{" Všechny", 1}, {"A", 1}, {"B", 0}}},
        AccountChange{"C stored before the waiting D", {"B", "D"}, "D", true, "C",
                      {{" Všechny", 3}, {"B", 1}, {"C", 0}, {"D", 2}}},
        AccountChange{"the waiting D removed", {"B", "D", "F"}, "D", false, "D", {{" Všechny", 6}, {"B", 1}, {"F", 3}}},
        AccountChange{"B removed while the later D waits", {"B", "D", "F"}, "D", false, "B",
                      {{" Všechny", 6}, {"D", 2}, {"F", 3}}},
        AccountChange{"F removed while the earlier D waits", {"B", "D", "F"}, "D", false, "F",
                      {{" Všechny", 3}, {"B", 1}, {"D", 2}}}),
    NameOfParam());

// ---- the watcher closed while the user's deletion waits ----------------------------------------------

// A deletion the user confirmed is carried out when the watcher is closed while the server has
// not answered DELE yet: the session ends with QUIT, no check follows, and the window goes
// once the deletion has returned.
TEST_F(UserDuringWaitsTest, DeletionWaitingWhenTheWatcherClosesEndsWithQuit) {
    const std::function<void(TMailForm*)> closings[] = {
        [](TMailForm* f) { QTest::mouseClick(f->Button3, Qt::LeftButton); },  // "&Zavřít"
        [](TMailForm* f) { f->close(); },                                   // the title bar
    };
    OpenWatcher({"Skript"});
    for (const auto& closeIt : closings) {
        if (!MailForm) OpenScriptedWatcher();
        ListTwo();
        // The message at the listed number is still the listed one; then DELE waits.
        script->later.push_back(kPop3LoggedIn + Pop3TopAnswer("první"));
        WhileWaitingAfter("DELE 1\r\n", [this, &closeIt] { closeIt(form); }, "+OK deleted\r\n+OK bye\r\n");
        prompts->addAnswer("Opravdu chcete smazat", "Yes");
        ClickRow(1);
        Mark();
        const int closes = script->closes;
        QPointer<TMailForm> watcher(form);
        Action("Smazat zprávu")->trigger();
        EXPECT_TRUE(UserActed());
        EXPECT_NE(Sent().find("DELE 1\r\nQUIT\r\n"), std::string::npos) << Sent();
        EXPECT_EQ(Count("STAT"), 0u) << Sent();
        EXPECT_EQ(script->closes, closes + 1);
        Settle();
        EXPECT_TRUE(watcher.isNull());
        EXPECT_EQ(MailForm, nullptr);
    }
}

// ---- the watcher closed and opened again while a check waits --------------------------------------

// Opened again from the main window while its check waits, the watcher stays, and its timer
// runs as a newly opened watcher's does while a connection is up: the next check comes on time.
TEST_F(UserDuringWaitsTest, WatcherReopenedDuringACheckKeepsCheckingOnItsTimer) {
    enum Start { ByButton, ByTimer };
    OpenWatcher({"Skript"});
    for (const Start start : {ByButton, ByTimer}) {
        SCOPED_TRACE(start == ByButton ? "check by the button" : "check by the timer");
        ASSERT_TRUE(form->Watcher.Timer.Enabled());
        const Session s = CheckSession("Skript", 1);
        script->later.push_back(s.beforeTop);
        WhileWaitingAfter("TOP 1 0\r\n", [this] {
            QTest::mouseClick(form->Button3, Qt::LeftButton);  // "&Zavřít"
            EXPECT_FALSE(form->isVisible());
            OpenMailForm();
        }, s.rest);
        Mark();
        if (start == ByButton) QTest::mouseClick(form->Button5, Qt::LeftButton);
        else clock.advance(5 * 60000);
        EXPECT_TRUE(UserActed());
        Settle();
        ASSERT_EQ(MailForm, form);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->Watcher.Status, "Nečinný - Celkem je 1 nových zpráv");
        EXPECT_TRUE(form->Watcher.Timer.Enabled());

        // The next period checks again.
        script->later.push_back(CheckSession("Skript", 2).whole());
        Mark();
        clock.advance(5 * 60000);
        EXPECT_EQ(LoggedIn(), std::vector<std::string>{"skript"});
        EXPECT_EQ(form->Watcher.Edit4, "2");
    }
}

// "Zavřít" with a session open hides the watcher at once and closes it once the QUIT has
// returned; opened again from the main window while the QUIT waits, it stays, and its next
// "Zavřít" closes it.
TEST_F(UserDuringWaitsTest, WatcherReopenedWhileItsQuitWaitsStays) {
    OpenWatcher({"Skript"});
    script->later.push_back("+OK ready\r\n");
    ASSERT_TRUE(form->Watcher.Pop3.Connect());
    QPointer<TMailForm> watcher(form);
    WhileWaitingAfter("QUIT\r\n", [this] {
        EXPECT_FALSE(form->isVisible());
        OpenMailForm();
    }, "+OK bye\r\n");
    QTest::mouseClick(form->Button3, Qt::LeftButton);  // "&Zavřít"
    EXPECT_TRUE(UserActed());
    Settle();
    ASSERT_FALSE(watcher.isNull());
    EXPECT_TRUE(watcher->isVisible());
    EXPECT_TRUE(watcher->Watcher.Timer.Enabled());
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    Settle();
    EXPECT_TRUE(watcher.isNull());
    EXPECT_EQ(MailForm, nullptr);
}

// ---- the watcher closed while its compose window's dial question is open -----------------------

// Closed while the question of its compose window's send waits, and opened again before it is
// answered, the watcher is the same window with its sender rules: the next check marks the
// watched sender's message, and closed once more the window is freed.
TEST_F(UserDuringWaitsTest, WatcherClosedAndReopenedDuringItsComposeWindowsQuestionKeepsItsRules) {
    std::vector<std::string> rules = {"a@example.cz"};
    OpenWatcher({});
    TMailEntries().StorePop3Account({"Skript", "scripted", "skript", "tajne"});
    TMailEntries().StoreSenderRule({"a@example.cz", "", "", "", false});
    // The watcher opened anew, reading the account and its rule.
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    Settle();
    OpenScriptedWatcher();
    ASSERT_EQ(form->Watcher.WatchedAddresses, rules);
    QPointer<TMailForm> watcher(form);
    Drop("Připojení");
    Poll();
    Action("&Nová zpráva")->trigger();
    ASSERT_NE(ReplyForm, nullptr);
    QPointer<TReplyForm> compose = ReplyForm;
    late->lateCaption = "Upozornění";
    late->meanwhile = [this] {
        QTest::mouseClick(form->Button3, Qt::LeftButton);  // "&Zavřít"
        EXPECT_FALSE(form->isVisible());
        OpenMailForm();
    };
    prompts->addAnswer("Není aktivní žádné připojení", "No");
    compose->Button1->click();
    Settle();
    ASSERT_FALSE(watcher.isNull());
    EXPECT_EQ(MailForm, watcher.data());
    EXPECT_TRUE(watcher->isVisible());
    EXPECT_EQ(watcher->Watcher.WatchedAddresses, rules);

    SetState("Připojení", RASCS_Connected);
    Poll();
    script->later.push_back(CheckSession("Skript", 1).whole());
    QTest::mouseClick(form->Button5, Qt::LeftButton);  // "&Obnovit"
    ASSERT_EQ(form->Watcher.Rows.size(), 1u);
    EXPECT_EQ(form->Watcher.Rows[0].Image, siSelect);

    script->later.push_back("+OK ready\r\n+OK bye\r\n");
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    Settle();
    EXPECT_TRUE(watcher.isNull());
    EXPECT_EQ(MailForm, nullptr);
    EXPECT_TRUE(compose.isNull());  // freed with its owner
}

// ---- a check falling due while a failed view shows its error box ------------------------------------

struct FailedView {
    const char* name;
    bool content;       // the content view (else the header view)
    std::string said;   // the view's session after the log-in
};

void PrintTo(const FailedView& c, std::ostream* out) { *out << c.name; }

class CheckDuringAFailedViewsBox : public UserDuringWaitsTest, public ::testing::WithParamInterface<FailedView> {};

// The view has ended when its error box shows: the watcher's client is free, so the timer's
// check that falls due while the box is open runs, and the status tells its total.
TEST_P(CheckDuringAFailedViewsBox, CheckRuns) {
    const FailedView& c = GetParam();
    OpenWatcher({"Skript"});
    ListTwo();
    ASSERT_TRUE(form->Watcher.Timer.Enabled());
    script->later.push_back(kPop3LoggedIn + c.said);
    script->later.push_back(CheckSession("Skript", 3).whole());
    late->lateCaption = "Zuv";
    late->meanwhile = [this] { clock.advance(5 * 60000); };
    ClickRow(1);
    Mark();
    Action(c.content ? "&Obsah zprávy" : "&Záhlaví zprávy")->trigger();
    EXPECT_EQ(Lines("BOX"), std::vector<std::string>{"BOX\tZuv\terror\tOK\t-ERR no such message.\tOK"});
    EXPECT_EQ(Lines("MAILBUSY"), std::vector<std::string>{});
    EXPECT_EQ(LoggedIn(), (std::vector<std::string>{"skript", "skript"}));  // the view, then the check
    EXPECT_EQ(Count("STAT"), 2u) << Sent();
    EXPECT_EQ(form->Watcher.Rows.size(), 3u);
    EXPECT_EQ(form->Watcher.Status, "Nečinný - Celkem je 3 nových zpráv");
    EXPECT_TRUE(form->Watcher.Timer.Enabled());
    EXPECT_FALSE(form->Watcher.NetworkBusy());
}

INSTANTIATE_TEST_SUITE_P(
    Scripted, CheckDuringAFailedViewsBox,
    ::testing::Values(FailedView{"RETR refused", true, "+OK 1 400\r\n-ERR no such message\r\n+OK bye\r\n"},
                      FailedView{"TOP refused", false, "-ERR no such message\r\n+OK bye\r\n"}),
    NameOfParam());

// ---- a watcher closed during a wait is not shown again by it ------------------------------------

// Counts the times a window is shown.
class ShowCounter : public QObject {
public:
    int shown = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) ++shown;
        return false;
    }
};

enum class ClosedBy { UserTwiceInACheck, LineDropDuringAViewsBox };
struct ClosedDuringAWait {
    const char* name;
    ClosedBy how;
};

void PrintTo(const ClosedDuringAWait& c, std::ostream* out) { *out << c.name; }

class WatcherClosedDuringAWait : public UserDuringWaitsTest, public ::testing::WithParamInterface<ClosedDuringAWait> {};

// The watcher on the screen, announcing new mail with a notice and by showing itself, is closed
// inside a wait: by the user with "Zavřít", opened from the main window and closed again while
// its check waits for TOP; or by the line's drop while a failed view's error box waits (the
// chosen account counting no message), after which a line comes up again and the main window
// asks for its connect-time check. The rest of the wait shows neither the watcher nor a notice
// and starts no check; the window is freed once the wait has returned.
TEST_P(WatcherClosedDuringAWait, IsNotShownAgainByIt) {
    const ClosedDuringAWait& c = GetParam();
    ShowCounter counter;
    auto closed = [this, &counter] {
        EXPECT_FALSE(form->isVisible());
        form->installEventFilter(&counter);
    };
    std::function<void()> start;
    if (c.how == ClosedBy::UserTwiceInACheck) {
        OpenWatcher({"Skript"});
        const Session s = CheckSession("Skript", 1);
        script->later.push_back(s.beforeTop);
        WhileWaitingAfter("TOP 1 0\r\n", [this, closed] {
            QTest::mouseClick(form->Button3, Qt::LeftButton);  // "&Zavřít"
            OpenMailForm();
            ASSERT_TRUE(form->isVisible());
            QTest::mouseClick(form->Button3, Qt::LeftButton);
            closed();
        }, s.rest);
        start = [this] { QTest::mouseClick(form->Button5, Qt::LeftButton); };  // "&Obnovit"
    } else {
        OpenWatcher({"Prázdná", "Skript"});
        script->later.push_back(kPop3LoggedIn + "+OK 0 0\r\n+OK 0 0\r\n+OK bye\r\n");
        script->later.push_back(CheckSession("Skript", 2).whole());
        QTest::mouseClick(form->Button5, Qt::LeftButton);
        ASSERT_EQ(form->Watcher.Rows.size(), 2u);
        QTest::keyClick(form->ComboBox1, Qt::Key_Down);  // the account "Prázdná"
        ASSERT_EQ(form->Watcher.Edit4, "0");
        ClickRow(0);
        script->later.push_back(kPop3LoggedIn + "+OK 2 200\r\n-ERR no such message\r\n+OK bye\r\n");
        // The check a line coming up would start, on both accounts.
        script->later.push_back(kPop3LoggedIn + "+OK 0 0\r\n+OK 0 0\r\n+OK bye\r\n");
        script->later.push_back(CheckSession("Skript", 3).whole());
        desk->SettingMail.Kontrola = true;
        late->lateCaption = "Zuv";
        late->meanwhile = [this, closed] {
            Drop("Připojení");
            Poll();
            closed();
            SetState("Připojení", RASCS_Connected);
            Poll();
        };
        start = [this] { Action("&Obsah zprávy")->trigger(); };
    }
    desk->SettingMail.GetMessage = true;
    desk->SettingMail.MessageText = "Máte novou poštu";
    desk->SettingMail.GetHeaders = true;
    QPointer<TMailForm> watcher(form);
    Journal().clear();
    Mark();
    start();
    EXPECT_TRUE(UserActed() && !late->meanwhile);
    EXPECT_EQ(counter.shown, 0);
    EXPECT_EQ(Lines("MAILNOTICE"), std::vector<std::string>{});
    EXPECT_EQ(LoggedIn(), std::vector<std::string>{"skript"});
    Settle();
    EXPECT_TRUE(watcher.isNull());
    EXPECT_EQ(MailForm, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Scripted, WatcherClosedDuringAWait,
    ::testing::Values(ClosedDuringAWait{"closed reopened and closed again during a check", ClosedBy::UserTwiceInACheck},
                      ClosedDuringAWait{"closed by a line drop during a failed view's box", ClosedBy::LineDropDuringAViewsBox}),
    NameOfParam());

// ---- a line that comes up while a closed watcher's wait runs ----------------------------------

// A second line comes up, with the connect-time check asked for, while the watcher closed with
// "Zavřít" still waits for its check's TOP: the closed watcher checks nothing more. Once its
// close is carried out, the call gets what a connection gets: the next poll makes a new
// watcher, which checks at once (on the loopback POP3 server) and runs its timer.
TEST_F(UserDuringWaitsTest, ALineUpWhileAClosedWatcherWaitsGetsItsCheckOnceTheWatcherIsGone) {
    Pop3Server server;
    if (!Pop3FromEnv(server, UniqueName())) GTEST_SKIP() << "the test mail servers are not running";
    Deliver(server, "From: a@example.cz\r\nSubject: Ahoj\r\nDate: Mon, 14 Dec 2026 08:00:00 +0100\r\n\r\nText.\r\n");
    StartProgram({"Připojení", "Druhé"}, "[Setting]\r\nOneTarif=0\r\n[SettingMail]\r\nKontrola=0\r\nCheckMail=5\r\n");
    WriteFile(platform / "services", "pop3 " + server.port + "\n");
    TMailEntries().StorePop3Account({"Pošta", server.host, server.user, server.pass});
    const QPointer<TMailForm> closed = CloseTheWatcherInItsCheckWhileALineComesUp("Pošta", false);
    ASSERT_TRUE(closed.isNull());
    EXPECT_EQ(MailForm, nullptr);
    Poll();
    ASSERT_NE(MailForm, nullptr);
    EXPECT_TRUE(MailForm->Watcher.Timer.Enabled());
    EXPECT_EQ(MailForm->Watcher.Servers.front().MessageCount, 1);
}

// The same with the watcher opened again ("Soubor > Zprávy") before its check returned: the
// watcher stays, and the next poll gives the call its check from it at once, not a whole mail
// period later on its timer.
TEST_F(UserDuringWaitsTest, ALineUpWhileAClosedWatcherWaitsGetsItsCheckWhenTheWatcherIsOpenedAgain) {
    StartProgram({"Připojení", "Druhé"}, "[Setting]\r\nOneTarif=0\r\n[SettingMail]\r\nKontrola=0\r\nCheckMail=5\r\n");
    TMailEntries().StorePop3Account({"Skript", "scripted", "skript", "tajne"});
    const QPointer<TMailForm> reopened = CloseTheWatcherInItsCheckWhileALineComesUp("Skript", true);
    ASSERT_FALSE(reopened.isNull());
    ASSERT_EQ(MailForm, form);
    EXPECT_EQ(form->Watcher.Edit4, "1");
    script->later.push_back(CheckSession("Skript", 2).whole());
    Mark();
    Poll();
    EXPECT_EQ(LoggedIn(), std::vector<std::string>{"skript"});
    EXPECT_EQ(form->Watcher.Edit4, "2");
}

// ---- quitting while the watcher waits -----------------------------------------------------------

// Counts idle turns of the event loop down to 0, then leaves it with -1, while `turns` lives: a
// quit that did not end the loop shows as -1, not as a hang.
void IdleTurns(QObject* turns, int left) {
    if (left == 0) QCoreApplication::exit(-1);
    else QTimer::singleShot(0, turns, [turns, left] { IdleTurns(turns, left - 1); });
}

// Runs the program's event loop as main() does, `start` fired from it as a click would be; the
// loop's exit code. The count of idle turns ends with the loop, so no later loop is left by it.
int RunEventLoop(std::function<void()> start) {
    QObject turns;
    QTimer::singleShot(0, &turns, [&turns, start = std::move(start)] {
        start();
        IdleTurns(&turns, 100);
    });
    return QCoreApplication::exec();
}

// A window that ignores its close and stays on the screen, as the docked bar does under a
// window manager (giving its strip back, it shows itself again): Qt's quit() is called off by
// it, the program's end is not.
class StubbornWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

class QuittingWhileTheWatcherWaits : public UserDuringWaitsTest {
protected:
    // "Soubor > Konec" of the main window.
    void Quit() { desk->findChild<QAction*>("mDone")->trigger(); }
    // The boxes since the close question, which is the first of them.
    std::vector<std::string> BoxesAfterTheQuestion() const {
        std::vector<std::string> boxes = Lines("BOX");
        const auto question = std::find_if(boxes.begin(), boxes.end(), [](const std::string& l) {
            return l.find("Opravdu chcete skončit?") != std::string::npos;
        });
        EXPECT_NE(question, boxes.end());
        return question == boxes.end() ? boxes : std::vector<std::string>(question + 1, boxes.end());
    }
};

enum class TheWait { Check, Forward, Deletion };
struct QuitCase {
    const char* name;
    TheWait wait;
    std::vector<std::string> skipped;  // the boxes left out after the quit
};

void PrintTo(const QuitCase& c, std::ostream* out) { *out << c.name; }

class QuittingDuringAWait : public QuittingWhileTheWatcherWaits, public ::testing::WithParamInterface<QuitCase> {};

// "Soubor > Konec", answered Yes, while the shown watcher's POP3 client waits: on a check
// started by "Zkontrolovat" (TOP unanswered), on a rule's forward inside a check (the SMTP
// server silent), or on the user's deletion (DELE unanswered). The wait ends at once, the
// program's event loop returns with 0, and no box shows after the question; the deletion's
// failure box is left out.
TEST_P(QuittingDuringAWait, TheProgramEnds) {
    const QuitCase& c = GetParam();
    SilentServer smtp;
    ASSERT_FALSE(smtp.Port().empty());
    WriteFile(platform / "services", "smtp " + smtp.Port() + "\n");
    OpenWatcher({"Skript"});
    if (c.wait == TheWait::Forward) {
        TMailEntries().StoreSmtpAccount({"Odchozí", "127.0.0.1"});
        desk->SettingMail.SmtpServer = "Odchozí";
        TMailEntries().StoreSenderRule({"a@example.cz", "", "", "dal@example.net", true});
    }
    // The rules as a newly opened watcher reads them.
    form->Watcher.WatchedAddresses = TMailEntries().SenderAddresses();
    // The windows on the screen, as the user has them: the main window, the bar, the watcher
    // and its mail settings window.
    desk->show();
    bar->show();
    form->show();
    Action("&Nastavení")->trigger();
    ASSERT_NE(SettingMailForm, nullptr);
    StubbornWindow stubborn;
    stubborn.show();
    std::function<void()> start;
    auto quit = [this] {
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->Watcher.NetworkBusy());
        Quit();
    };
    switch (c.wait) {
    case TheWait::Check: {
        const Session s = CheckSession("Skript", 1);
        script->later.push_back(s.beforeTop);
        WhileWaitingAfter("TOP 1 0\r\n", quit, s.rest);
        start = [this] { Action("Zk&ontrolovat")->trigger(); };
        break;
    }
    case TheWait::Forward:
        script->later.push_back(kPop3LoggedIn + "+OK 1 100\r\n" + kNoUidl + Pop3TopAnswer("Ahoj") +
                                "+OK message\r\nFrom: a@example.cz\r\nTo: ja@example.cz\r\nSubject: Ahoj\r\n\r\n"
                                "Text.\r\n.\r\n");
        // Once the message was fetched, the forward waits for the silent SMTP server.
        WhileWaitingAfter("RETR 1\r\n", quit, "");
        start = [this] { Action("Zk&ontrolovat")->trigger(); };
        break;
    case TheWait::Deletion:
        ListTwo();
        script->later.push_back(kPop3LoggedIn + Pop3TopAnswer("první"));
        WhileWaitingAfter("DELE 1\r\n", quit, "");
        prompts->addAnswer("Opravdu chcete smazat", "Yes");
        ClickRow(1);
        start = [this] { Action("Smazat zprávu")->trigger(); };
        break;
    }
    prompts->addAnswer("Máte aktivní připojení", "Yes");
    Mark();
    EXPECT_EQ(RunEventLoop(start), 0);
    EXPECT_TRUE(UserActed());
    EXPECT_EQ(Count("QUIT"), 0u) << Sent();
    EXPECT_EQ(Count("DELE"), c.wait == TheWait::Deletion ? 1u : 0u) << Sent();
    EXPECT_EQ(BoxesAfterTheQuestion(), std::vector<std::string>{});
    EXPECT_EQ(Lines("BOXSKIPPED"), c.skipped);
    EXPECT_EQ(std::count(Journal().lines().begin(), Journal().lines().end(), "MAILABORT"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Scripted, QuittingDuringAWait,
    ::testing::Values(QuitCase{"a check waiting for TOP", TheWait::Check, {}},
                      QuitCase{"a forward waiting for the SMTP server", TheWait::Forward, {}},
                      QuitCase{"the user's deletion waiting for DELE", TheWait::Deletion,
                               {"BOXSKIPPED\tUpozornění\tZprávu se nepodařilo smazat!"}}),
    NameOfParam());

// A dial question still open when the user quits (here by a second way in, as a logout would)
// counts as not answered: nothing is dialled and no question follows it.
TEST_F(QuittingWhileTheWatcherWaits, DialQuestionOpenAtTheQuitDialsNothing) {
    StartProgram({"První", "Druhé"}, "[Setting]\r\nOneTarif=0\r\n[SettingMail]\r\nKontrola=0\r\n");
    TMailEntries().StorePop3Account({"Skript", "scripted", "skript", "tajne"});
    Poll();
    OpenScriptedWatcher();
    form->show();
    late->lateCaption = "Upozornění";
    late->meanwhile = [this] {
        Quit();
    };
    prompts->addAnswer("Není aktivní žádné připojení", "Yes");
    prompts->addAnswer("Chcete se připojit pomocí", "Yes");
    EXPECT_EQ(RunEventLoop([this] { Action("Zk&ontrolovat")->trigger(); }), 0);
    for (const std::string& l : Lines("BOX")) EXPECT_EQ(l.find("Chcete se připojit pomocí"), std::string::npos) << l;
    EXPECT_FALSE(LineUp("První"));
    EXPECT_FALSE(LineUp("Druhé"));
    EXPECT_EQ(script->opens, 0);
}

// ---- quitting while a dial asks for the user name or the password -----------------------------

// Where the user dials from: the watcher's "Zkontrolovat", its compose window's "Odeslat", the
// mail settings window's POP3 test, or the main window's menu of entries.
enum class DialFrom { Watcher, Compose, MailSettings, MainWindow };
struct DialQuit {
    const char* name;
    DialFrom from;
    std::string openAtTheQuit;          // the caption of the box the quit comes in
    bool bySignal;                      // the main window closed as a logout's signal closes it
    std::vector<std::string> inputs;    // the input boxes answered before the quit
    std::vector<std::string> skipped;   // the boxes left out after it
};

void PrintTo(const DialQuit& c, std::ostream* out) { *out << c.name; }

const std::string kUserBox = "Zadání přístupového jména\tZadejte přístupové jméno";
const std::string kPasswordBox = "Zadání přístupového hesla\tZadejte přístupové heslo";

class DialToQuit : public QuittingWhileTheWatcherWaits {
protected:
    // An entry without a stored user name or password, no line up, the watcher shown; the dial's
    // boxes answered, the one captioned `openAtTheQuit` late: the program is quit inside it
    // ("Soubor > Konec", or the main window's close that a logout's SIGTERM makes), after
    // `meanwhile`.
    void StartToQuitIn(const std::string& openAtTheQuit, bool bySignal, std::function<void()> meanwhile = {}) {
        StartProgram({"Připojení"}, "[Setting]\r\nOneTarif=0\r\n[SettingMail]\r\nKontrola=0\r\n");
        TMailEntries().StorePop3Account({"Skript", "scripted", "skript", "tajne"});
        Poll();
        OpenScriptedWatcher();
        form->show();
        prompts->addAnswer("Není aktivní žádné připojení", "Yes");
        prompts->addAnswer("Zadejte přístupové jméno", "jan");
        prompts->addAnswer("Zadejte přístupové heslo", "tajne");
        prompts->addAnswer("Uložit parametry pro připojení", "Yes");
        late->lateCaption = openAtTheQuit;
        late->meanwhile = [this, bySignal, meanwhile = std::move(meanwhile)] {
            if (meanwhile) meanwhile();
            if (bySignal) desk->close();
            else Quit();
        };
    }
    static std::vector<std::string> Prefixed(const std::string& kind, const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (const std::string& l : lines) out.push_back(kind + "\t" + l);
        return out;
    }
};

class QuittingDuringADialsBox : public DialToQuit, public ::testing::WithParamInterface<DialQuit> {};

// The user dials; a box of the dial is open when the program is quit. Nothing is dialled,
// nothing is stored in the phonebook, the box open at the quit and every box the dial asks
// after it are journalled as skipped, and an input box is journalled with its answer only when
// it was answered before the quit.
TEST_P(QuittingDuringADialsBox, NothingIsDialled) {
    const DialQuit& c = GetParam();
    StartToQuitIn(c.openAtTheQuit, c.bySignal);
    std::function<void()> dial;
    switch (c.from) {
    case DialFrom::Watcher:
        dial = [this] { Action("Zk&ontrolovat")->trigger(); };
        break;
    case DialFrom::Compose:
        Action("&Nová zpráva")->trigger();
        ASSERT_NE(ReplyForm, nullptr);
        dial = [] { ReplyForm->Button1->click(); };
        break;
    case DialFrom::MailSettings:
        Action("&Nastavení")->trigger();
        ASSERT_NE(SettingMailForm, nullptr);
        dial = [] { SettingMailForm->Button14->click(); };
        break;
    case DialFrom::MainWindow:
        desk->PMRingPopup();
        dial = [this] {
            for (QAction* a : desk->PMRing->actions())
                if (a->text() == "Připojení") a->trigger();
        };
        break;
    }
    Journal().clear();
    EXPECT_EQ(RunEventLoop(dial), 0);
    EXPECT_FALSE(late->meanwhile) << "the quit came";
    EXPECT_FALSE(LineUp("Připojení"));
    EXPECT_EQ(ras::ReadState()->FindEntry("Připojení")->dial, ras::DialParams{});
    // The only box answered is the dial question before the quit; the main window's menu asks none.
    std::vector<std::string> answered;
    if (c.from != DialFrom::MainWindow)
        answered.push_back("BOX\tUpozornění\twarning\tYes,No,Cancel\tNení aktivní žádné připojení. Chcete se připojit?\tYes");
    EXPECT_EQ(Lines("BOX"), answered);
    EXPECT_EQ(Lines("INPUT"), Prefixed("INPUT", c.inputs));
    EXPECT_EQ(Lines("BOXSKIPPED"), Prefixed("BOXSKIPPED", c.skipped));
    EXPECT_EQ(script->opens, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scripted, QuittingDuringADialsBox,
    ::testing::Values(
        DialQuit{"the watcher's check, the user name box", DialFrom::Watcher, "Zadání přístupového jména", false, {},
                 {kUserBox, kPasswordBox}},
        DialQuit{"the watcher's check, the password box", DialFrom::Watcher, "Zadání přístupového hesla", false,
                 {kUserBox + "\t\tjan"}, {kPasswordBox}},
        DialQuit{"the watcher's check, the save question", DialFrom::Watcher, "Varování", false,
                 {kUserBox + "\t\tjan", kPasswordBox + "\t\t***"},
                 {"Varování\tUložit parametry pro připojení Připojení?", "Upozornění\tNepodařilo se uložit nastavení"}},
        DialQuit{"the compose window's send, the user name box", DialFrom::Compose, "Zadání přístupového jména", false,
                 {}, {kUserBox, kPasswordBox}},
        DialQuit{"the mail settings window's test, the password box", DialFrom::MailSettings,
                 "Zadání přístupového hesla", false, {kUserBox + "\t\tjan"}, {kPasswordBox}},
        DialQuit{"the main window's entry menu, the user name box", DialFrom::MainWindow, "Zadání přístupového jména",
                 true, {}, {kUserBox, kPasswordBox}}),
    NameOfParam());

// Quit while the dial's user name box is open, with "Suma.dat" damaged meanwhile: the dial's
// boxes are skipped, and the end's own warning that the damaged file was kept before the sums
// were written over it shows when the main window goes after the event loop, as main() frees it.
TEST_F(DialToQuit, TheEndsOwnReportShowsAfterTheWaitsBoxesWereSkipped) {
    StartToQuitIn("Zadání přístupového jména", false, [this] { WriteFile(program / "Suma.dat", "poškozeno"); });
    Journal().clear();
    EXPECT_EQ(RunEventLoop([this] { Action("Zk&ontrolovat")->trigger(); }), 0);
    EXPECT_FALSE(LineUp("Připojení"));
    desk.reset();
    EXPECT_EQ(Lines("BOXSKIPPED"), Prefixed("BOXSKIPPED", {kUserBox, kPasswordBox}));
    EXPECT_EQ(Lines("BOX").back(), "BOX\tUpozornění\twarning\tOK\tSoubor \"Suma.dat\" je poškozený. Před jeho "
                                   "přepsáním byl uschován jako \"Suma.dat.damaged\".\tOK");
    EXPECT_EQ(ReadFile(program / "Suma.dat.damaged"), "poškozeno");
}

}  // namespace
}  // namespace zuvtest

/*
 * Exercises the dial-up entry operations (dialling, hanging up, renaming, deleting, creating,
 * editing, and reading and writing entry properties) against a phonebook kept in a temporary
 * store. Each test seeds entries through ras::Update. It then drives either the
 * TRasConnectionsList and TRasConnection items or the free functions such as DialEntry,
 * HangUpConnection, RenameEntry and DeleteEntry. Afterwards it checks the store, the prompts that
 * were shown and the captured journal. Single service calls are made to fail by name and code with
 * RasSetFailure, and the tests expect each failure to surface as an ERasConnectionError with a
 * fixed text. Time passes only on the fixture's virtual clock, so waits and polls are measured
 * exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "monitor/connections/entryops.h"
#include "monitor/connections/rasconnections.h"
#include "platform/base/clock.h"
#include "platform/base/datetime.h"
#include "platform/base/prompts.h"
#include "platform/base/timer.h"
#include "platform/ras/ras.h"
#include "platform/ras/store.h"
#include "tests/common/test_support.h"

using namespace zuv;

namespace {

// The call raises ERasConnectionError with exactly this text.
template <class F>
void ExpectRasError(F&& call, const char* text) {
    // If call() returns normally, ADD_FAILURE records a non-fatal failure and the test goes on. An
    // exception of any other type is not caught here and fails the test through gtest.
    try {
        call();
        ADD_FAILURE() << "no error, expected " << text;
    } catch (const ERasConnectionError& e) {
        EXPECT_STREQ(e.what(), text);
    }
}

// Scripted answers, and every request kept so that tests can see what a box offered.
class RecordingPrompts : public TScriptedPrompts {
public:
    // Every box is recorded before it is answered, so tests can inspect its caption, text, icon,
    // buttons and default button even when the script supplied the answer.
    MsgResult messageBox(const MsgBoxRequest& r) override {
        boxes.push_back(r);
        // "Enter" presses the default button.
        if (pressEnter && r.buttons != MsgButtons::OK) {
            Journal().write("BOX", {r.caption, MsgIconName(r.icon), MsgButtonsName(r.buttons), r.text, "Enter"});
            // Returns the default button without using up a scripted answer, so the Enter phase of
            // the delete test needs no addAnswer.
            return r.defaultButton;
        }
        return TScriptedPrompts::messageBox(r);
    }
    // The request is kept first; the base class fills value and decides whether the box counts as
    // confirmed.
    bool inputBox(const InputRequest& r, std::string& value) override {
        inputs.push_back(r);
        return TScriptedPrompts::inputBox(r, value);
    }
    std::vector<MsgBoxRequest> boxes;
    std::vector<InputRequest> inputs;
    bool pressEnter = false;
};

// A stand-in phonebook in a temporary store, a virtual clock, scripted prompts, a captured
// journal and the application errors.
class EntryOpsTest : public ::testing::Test {
protected:
    // The fixture is built anew for every test, so each test gets its own temporary folder,
    // prompts and error list. The store folder is set and injected failures are cleared before any
    // entry is added.
    EntryOpsTest() : clock(EncodeDateTime(2026, 12, 14, 10, 0, 0)) {
        RasSetStoreDir(dir.str());
        RasClearFailures();
        prompts = std::make_shared<RecordingPrompts>();
        SetPromptService(prompts);
        Journal().setCapture(true);
        Journal().clear();
        // Application errors are collected as text instead of being shown, so tests that run
        // through Command can compare the messages exactly.
        SetApplicationErrorHandler([this](const std::string& t) { errors.push_back(t); });
    }
    // Puts every global setting back so the next test starts from defaults. The language returns
    // to Czech because EnglishQuestions switches it, and the dialog hooks are cleared because some
    // tests install them.
    ~EntryOpsTest() override {
        SetApplicationErrorHandler(nullptr);
        RasSetDialogHooks(nullptr, nullptr);
        SetPromptService(nullptr);
        Journal().setCapture(false);
        Journal().clear();
        RasSetStoreDir("");
        ReleaseRasLibrary();
        SetRasLanguage(lgCzech);
    }

    // Adds an entry with a stored user name and password (empty: none stored).
    void AddEntry(const std::string& name, const std::string& user = "", const std::string& password = "") {
        ras::Update([&](ras::State& s) {
            ras::Entry e;
            e.name = name;
            // Every entry gets the same modem and the number 971101; DialBoxes checks that this
            // number survives when a password is saved.
            e.deviceType = "modem";
            e.deviceName = "Standard Modem";
            e.phoneNumber = "971101";
            e.dial.phoneNumber = "971101";
            e.dial.userName = user;
            e.dial.password = password;
            // hasPassword is true only when a password is given, so an entry added without one
            // makes a dial ask for it.
            e.dial.hasPassword = !password.empty();
            s.entries.push_back(e);
            return true;
        });
    }
    // Re-reads the whole state into the state member, because the returned pointer points into
    // that snapshot; it stays usable only until the next call replaces the snapshot.
    const ras::Entry* Stored(const std::string& name) {
        state = ras::ReadState();
        return state->FindEntry(name);
    }
    // Takes a fresh snapshot on each call, so a check made after an operation sees that
    // operation's effect.
    std::vector<ras::Connection> Connections() { return ras::ReadState()->connections; }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const auto& e : ras::ReadState()->entries) names.push_back(e.name);
        return names;
    }
    // Matches the needle anywhere in any journal line; used to prove a typed password never
    // appears.
    bool JournalHas(const std::string& needle) const {
        for (const auto& l : Journal().lines())
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }
    // rfind with position 0 tests for a prefix, and the added tab makes the kind match the whole
    // first field. For example, "CURSOR" matches "CURSOR\twait" but would not match a line whose
    // first field only begins with CURSOR.
    std::vector<std::string> JournalOf(const std::string& kind) const {
        std::vector<std::string> out;
        for (const auto& l : Journal().lines())
            if (l.rfind(kind + "\t", 0) == 0) out.push_back(l);
        return out;
    }
    // As the form library runs a menu command: an error goes to the application error box.
    template <class F>
    void Command(F&& f) {
        // An exception of any type goes to HandleApplicationException, which reaches the fixture's
        // handler, so the message lands in errors instead of ending the test.
        try {
            f();
        } catch (...) {
            HandleApplicationException();
        }
    }

    zuvtest::TempDir dir;
    TVirtualClock clock;
    std::shared_ptr<RecordingPrompts> prompts;
    std::shared_ptr<const ras::State> state;
    std::vector<std::string> errors;
};

// ---- dial ----

TEST_F(EntryOpsTest, DialWithStoredCredentialsAsksNothingAndKeepsTheHandle) {
    AddEntry("Internet", "novak", "heslo");
    TRasConnectionsList list;
    // The list holds items only once scanning is on; with one entry stored, Items(0) is that
    // entry.
    list.SetScanning(true);
    TRasConnection* item = list.Items(0);
    item->Dial();
    ASSERT_EQ(Connections().size(), 1u);
    // The item must hold the same handle the service recorded for the open connection, and that
    // handle is not zero.
    EXPECT_EQ(item->RasHandle, Connections()[0].handle);
    EXPECT_NE(item->RasHandle, 0u);
    EXPECT_EQ(Connections()[0].userName, "novak");
    EXPECT_TRUE(prompts->boxes.empty());
    EXPECT_TRUE(prompts->inputs.empty());
    // The cursor switches to wait and back to normal exactly once, in that order.
    EXPECT_EQ(JournalOf("CURSOR"), (std::vector<std::string>{"CURSOR\twait", "CURSOR\tnormal"}));
}

// One scripted dial. The answers pair a pattern found in a prompt with the reply. The boxes list
// each prompt that must appear, in order, as its kind and caption.
struct DialCase {
    const char* name;
    const char* storedUser;
    std::vector<std::pair<std::string, std::string>> answers;  // pattern, answer
    std::vector<std::string> boxes;                              // captions of the input and message boxes
    const char* dialledUser;
    bool passwordSaved;
    const char* savedPassword;
};

class DialBoxes : public EntryOpsTest, public ::testing::WithParamInterface<DialCase> {};

TEST_P(DialBoxes, AsksForWhatIsMissingAndOffersToSave) {
    const DialCase& c = GetParam();
    // Only the user name may be stored, never a password, so every case has to ask for the
    // password.
    AddEntry("Internet", c.storedUser, "");
    for (const auto& [pattern, answer] : c.answers) prompts->addAnswer(pattern, answer);
    HRASCONN handle = 0;
    // Empty user and password arguments make the dial use the stored values and ask for whatever
    // is missing.
    ASSERT_TRUE(DialEntry(handle, "Internet", "", ""));
    std::vector<std::string> shown;
    for (const auto& l : Journal().lines())
        if (l.rfind("INPUT\t", 0) == 0 || l.rfind("BOX\t", 0) == 0) shown.push_back(l.substr(0, l.find('\t', l.find('\t') + 1)));
    EXPECT_EQ(shown, c.boxes);
    ASSERT_EQ(Connections().size(), 1u);
    EXPECT_EQ(handle, Connections()[0].handle);
    EXPECT_EQ(Connections()[0].userName, c.dialledUser);
    const ras::Entry* e = Stored("Internet");
    EXPECT_EQ(e->dial.hasPassword, c.passwordSaved);
    EXPECT_EQ(e->dial.password, c.savedPassword);
    EXPECT_EQ(e->dial.phoneNumber, "971101");
    // The password box is a password field, and the typed password never reaches the journal.
    for (const auto& in : prompts->inputs)
        EXPECT_EQ(in.password, in.caption == "Zadání přístupového hesla") << in.caption;
    // "tajne" is the password typed in every case that types one; it must not appear in any
    // journal line.
    EXPECT_FALSE(JournalHas("tajne"));
    // Every scripted answer must have been used, so a box the script prepared for but the code
    // never showed fails the case.
    EXPECT_EQ(prompts->unusedAnswers(), 0u);
}

// Answering No to the save question adds an Upozornění box. Cancelling the password dials without
// one, saves nothing and asks nothing more. Cancelling the name still asks for the password and
// then asks whether to save. The final lambda names each case after its name field.
INSTANTIATE_TEST_SUITE_P(
    Dial, DialBoxes,
    ::testing::Values(
        DialCase{"PasswordOnlySaveYes", "novak", {{"hesla", "tajne"}, {"Uložit parametry pro připojení Internet?", "Yes"}},
                 {"INPUT\tZadání přístupového hesla", "BOX\tVarování"}, "novak", true, "tajne"},
        DialCase{"PasswordOnlySaveNo", "novak", {{"hesla", "tajne"}, {"Uložit parametry", "No"}},
                 {"INPUT\tZadání přístupového hesla", "BOX\tVarování", "BOX\tUpozornění"}, "novak", false, ""},
        DialCase{"BothBoxesSecondCancelled", "", {{"jména", "jan"}, {"hesla", "Cancel"}},
                 {"INPUT\tZadání přístupového jména", "INPUT\tZadání přístupového hesla"}, "jan", false, ""},
        DialCase{"BothBoxesFirstCancelledSecondConfirmed", "", {{"jména", "Cancel"}, {"hesla", "tajne"}, {"Uložit", "Yes"}},
                 {"INPUT\tZadání přístupového jména", "INPUT\tZadání přístupového hesla", "BOX\tVarování"}, "", true,
                 "tajne"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EntryOpsTest, SaveQuestionAndRefusalTextsAreExact) {
    AddEntry("Internet", "novak", "");
    prompts->addAnswer("hesla", "tajne");
    prompts->addAnswer("Uložit", "No");
    HRASCONN handle = 0;
    DialEntry(handle, "Internet", "", "");
    ASSERT_EQ(prompts->boxes.size(), 2u);
    EXPECT_EQ(prompts->boxes[0].text, "Uložit parametry pro připojení Internet?");
    EXPECT_EQ(prompts->boxes[0].icon, MsgIcon::Warning);
    EXPECT_EQ(prompts->boxes[0].buttons, MsgButtons::YesNo);
    // Refusing to save is followed by a second warning box that offers only OK.
    EXPECT_EQ(prompts->boxes[1].text, "Nepodařilo se uložit nastavení");
    EXPECT_EQ(prompts->boxes[1].caption, "Upozornění");
    EXPECT_EQ(prompts->boxes[1].icon, MsgIcon::Warning);
    EXPECT_EQ(prompts->boxes[1].buttons, MsgButtons::OK);
    ASSERT_EQ(prompts->inputs.size(), 1u);
    EXPECT_EQ(prompts->inputs[0].prompt, "Zadejte přístupové heslo");
    // The password box opens empty even when a user name is stored.
    EXPECT_EQ(prompts->inputs[0].initial, "");
}

TEST_F(EntryOpsTest, GivenCredentialsReplaceTheStoredOnes) {
    AddEntry("Internet", "novak", "heslo");
    HRASCONN handle = 0;
    // Credentials given as arguments are used for this dial only: nothing is asked, and the stored
    // password is left as it was.
    ASSERT_TRUE(DialEntry(handle, "Internet", "svoboda", "jine"));
    EXPECT_EQ(Connections()[0].userName, "svoboda");
    EXPECT_TRUE(prompts->boxes.empty());
    EXPECT_EQ(Stored("Internet")->dial.password, "heslo");
}

TEST_F(EntryOpsTest, RefusedDialRaisesErrorEightAndLeavesNothingOpen) {
    AddEntry("Internet", "novak", "heslo");
    TRasConnectionsList list;
    list.SetScanning(true);
    // Only the next dial attempt is made to fail.
    RasSetFailure("RasDialA", ERROR_NO_DIALTONE, 1);
    TRasConnection* item = list.Items(0);
    ExpectRasError([&] { item->Dial(); }, "Chyba vytáčení");
    EXPECT_TRUE(Connections().empty());
    // A failed dial leaves the item without a handle, and the cursor is restored despite the
    // error.
    EXPECT_EQ(item->RasHandle, 0u);
    EXPECT_EQ(JournalOf("CURSOR").back(), "CURSOR\tnormal");
}

TEST_F(EntryOpsTest, DialFailuresOfTheServiceHaveTheirCodes) {
    AddEntry("Internet", "novak", "");
    HRASCONN handle = 0;
    // The first failure occurs while the stored dial parameters are read, before any prompt is
    // shown.
    RasSetFailure("RasGetEntryDialParamsA", ERROR_CANNOT_LOAD_PHONEBOOK, 1);
    ExpectRasError([&] { DialEntry(handle, "Internet", "", ""); }, "Chyba načtení parametrů");
    prompts->addAnswer("hesla", "tajne");
    prompts->addAnswer("Uložit", "Yes");
    // The second failure occurs only after the password was typed and Yes was given to the save
    // question, when the parameters are written.
    RasSetFailure("RasSetEntryDialParamsA", ERROR_CANNOT_WRITE_PHONEBOOK, 1);
    ExpectRasError([&] { DialEntry(handle, "Internet", "", ""); }, "Chyba uložení parametrů");
    EXPECT_TRUE(Connections().empty());
    EXPECT_EQ(JournalOf("CURSOR").back(), "CURSOR\tnormal");
    // An empty entry name makes DialEntry return false rather than raise an error.
    EXPECT_FALSE(DialEntry(handle, "", "", ""));
}

// ---- hang-up ----

TEST_F(EntryOpsTest, HangUpClosesTheLineAndWaitsASecond) {
    AddEntry("Internet", "novak", "heslo");
    TRasConnectionsList list;
    list.SetScanning(true);
    TRasConnection* item = list.Items(0);
    item->Dial();
    ASSERT_EQ(Connections().size(), 1u);
    const int64_t before = clock.elapsedMs();
    item->HangUp();
    // HangUp moves the virtual clock forward by exactly 1000 ms, so the wait after closing the
    // line is counted rather than slept.
    EXPECT_EQ(clock.elapsedMs() - before, 1000);
    EXPECT_TRUE(Connections().empty());
    EXPECT_EQ(item->RasHandle, 0u);
    // A zero handle has nothing to close, so HangUpConnection returns false.
    EXPECT_FALSE(HangUpConnection(0));
}

TEST_F(EntryOpsTest, FailedHangUpKeepsTheHandle) {
    AddEntry("Internet", "novak", "heslo");
    TRasConnectionsList list;
    list.SetScanning(true);
    TRasConnection* item = list.Items(0);
    item->Dial();
    // The handle is kept so it can be compared after the failed hang-up.
    const HRASCONN handle = item->RasHandle;
    RasSetFailure("RasHangUpA", ERROR_INVALID_HANDLE, 1);
    ExpectRasError([&] { item->HangUp(); }, "Chyba zavěšení");
    EXPECT_EQ(item->RasHandle, handle);
    EXPECT_EQ(Connections().size(), 1u);
}

// A failed command is reported once; the polls that follow every second do not repeat it.
TEST_F(EntryOpsTest, FailedDialAndHangUpShowTheirErrorsOnce) {
    AddEntry("Internet", "novak", "heslo");
    AddEntry("Firma", "jan", "heslo");
    TRasConnectionsList list;
    list.SetScanning(true);

    // The failure is set without limit, so every dial attempt during the five virtual seconds that
    // follow fails; errors must still hold a single entry.
    RasSetFailure("RasDialA", ERROR_LINE_BUSY, -1);
    Command([&] { list.Items(0)->Dial(); });
    clock.advance(5000);
    EXPECT_EQ(errors, (std::vector<std::string>{"Chyba vytáčení"}));
    // Injected failure is switched off again so the second entry can dial.
    RasSetFailure("RasDialA", 0, 0);

    Command([&] { list.Items(1)->Dial(); });
    clock.advance(5000);
    // After the polls the item reports itself connected.
    ASSERT_TRUE(list.Items(1)->Connected);
    RasSetFailure("RasHangUpA", ERROR_INVALID_HANDLE, -1);
    Command([&] { list.Items(1)->HangUp(); });
    clock.advance(5000);
    EXPECT_EQ(errors, (std::vector<std::string>{"Chyba vytáčení", "Chyba zavěšení"}));
    // A failed hang-up leaves the item connected and its handle in place.
    EXPECT_TRUE(list.Items(1)->Connected);
    EXPECT_NE(list.Items(1)->RasHandle, 0u);
}

// ---- rename, delete, create, edit ----

TEST_F(EntryOpsTest, RenameGivesTheEntryAndTheItemTheNewName) {
    AddEntry("Internet");
    TRasConnectionsList list;
    list.SetScanning(true);
    // The answer is matched by the caption of the rename box.
    prompts->addAnswer("Přejmenovat připojení", "Internet Brno");
    EXPECT_TRUE(list.Items(0)->Rename());
    EXPECT_EQ(Names(), std::vector<std::string>{"Internet Brno"});
    // Both the stored entry and the list item carry the new name.
    EXPECT_EQ(list.Items(0)->EntryName(), "Internet Brno");
    ASSERT_EQ(prompts->inputs.size(), 1u);
    EXPECT_EQ(prompts->inputs[0].prompt, "Zadejte nové jméno pro připojení");
    EXPECT_EQ(prompts->inputs[0].initial, "Internet");
    // The box starts with the current name and is not a password field.
    EXPECT_FALSE(prompts->inputs[0].password);
}

TEST_F(EntryOpsTest, CancelledOrEmptyRenameRenamesNothing) {
    AddEntry("Internet");
    TRasConnectionsList list;
    list.SetScanning(true);
    prompts->addAnswer("Přejmenovat", "Cancel");
    list.Items(0)->Rename();
    EXPECT_EQ(Names(), std::vector<std::string>{"Internet"});
    EXPECT_EQ(list.Items(0)->EntryName(), "Internet");
    prompts->addAnswer("Přejmenovat", "");
    // An empty new name is refused: Rename returns false and no entry changes.
    EXPECT_FALSE(list.Items(0)->Rename());
    EXPECT_EQ(Names(), std::vector<std::string>{"Internet"});
}

TEST_F(EntryOpsTest, RenameToATakenNameFailsWithErrorEleven) {
    AddEntry("Internet");
    AddEntry("Firma");
    TRasConnectionsList list;
    list.SetScanning(true);
    prompts->addAnswer("Přejmenovat", "Firma");
    // The error is raised before anything is renamed: the item keeps its name, and the stored
    // entries keep their names and order.
    ExpectRasError([&] { list.Items(0)->Rename(); }, "Chyba přejmenování připojení");
    EXPECT_EQ(list.Items(0)->EntryName(), "Internet");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Internet", "Firma"}));
}

TEST_F(EntryOpsTest, DeleteAsksWithNoAsTheDefault) {
    AddEntry("Internet");
    AddEntry("Firma");
    TRasConnectionsList list;
    list.SetScanning(true);
    int changes = 0;
    // Counts change notifications from the list; a delete that does nothing must not fire one.
    list.OnChangeConnections = [&](void*) { ++changes; };

    prompts->pressEnter = true;
    // Enter takes the default No, so no entry is deleted and no notification fires.
    list.DeleteConnection(0);
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].text, "Internet se má vymazat. Opravdu?");
    EXPECT_EQ(prompts->boxes[0].caption, "Varování");
    EXPECT_EQ(prompts->boxes[0].icon, MsgIcon::Warning);
    EXPECT_EQ(prompts->boxes[0].defaultButton, MsgResult::No);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(changes, 0);

    prompts->pressEnter = false;
    prompts->addAnswer("se má vymazat", "Yes");
    // Yes deletes the first entry; Firma moves to index 0, and exactly one notification fires.
    list.DeleteConnection(0);
    EXPECT_EQ(Names(), std::vector<std::string>{"Firma"});
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0)->EntryName(), "Firma");
    EXPECT_EQ(changes, 1);

    prompts->addAnswer("se má vymazat", "Yes");
    // When the service's delete fails, the error propagates, and the list and the notification
    // count stay unchanged.
    RasSetFailure("RasDeleteEntryA", ERROR_CANNOT_WRITE_PHONEBOOK, 1);
    EXPECT_THROW(list.DeleteConnection(0), ERasConnectionError);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(changes, 1);
}

TEST_F(EntryOpsTest, CreateAddsItemsForNewEntriesOnly) {
    AddEntry("Internet");
    TRasConnectionsList list;
    list.SetScanning(true);
    TRasConnection* first = list.Items(0);
    int changes = 0;
    list.OnChangeConnections = [&](void*) { ++changes; };
    // The second hook runs as the create dialog; it writes a new entry named Nové with the number
    // 555 through the service's property call.
    RasSetDialogHooks(nullptr, [] {
        RASENTRYA e{};
        e.dwSize = sizeof e;
        std::strcpy(e.szLocalPhoneNumber, "555");
        std::strcpy(e.szDeviceName, "Standard Modem");
        return RasSetEntryPropertiesA(nullptr, "Nové", &e, sizeof e, nullptr, 0);
    });
    list.CreateConnection();
    ASSERT_EQ(list.Count(), 2);
    // The existing item keeps its address, and the new entry is appended after it.
    EXPECT_EQ(list.Items(0), first);
    EXPECT_EQ(list.Items(1)->EntryName(), "Nové");
    EXPECT_EQ(list.Items(1)->PhoneNumber, "555");
    // The new item points back to the list that created it.
    EXPECT_EQ(list.Items(1)->ConnectionsList, &list);
    EXPECT_EQ(changes, 1);
}

TEST_F(EntryOpsTest, DialogsWithoutAServiceDialogFail) {
    AddEntry("Internet");
    TRasConnectionsList list;
    list.SetScanning(true);
    int changes = 0;
    list.OnChangeConnections = [&](void*) { ++changes; };
    // With no dialog hooks installed, both the create and the edit dialog fail with their own
    // texts, and no notification fires.
    ExpectRasError([&] { list.CreateConnection(); }, "Chyba vytvoření připojení");
    ExpectRasError([&] { list.Items(0)->Edit(); }, "Chyba úprav připojení");
    EXPECT_EQ(changes, 0);
    std::string edited;
    // The first hook serves the edit dialog: it receives the entry name, and returning 0 lets Edit
    // succeed.
    RasSetDialogHooks([&](const std::string& name) { edited = name; return DWORD(0); }, nullptr);
    list.Items(0)->Edit();
    EXPECT_EQ(edited, "Internet");
}

TEST_F(EntryOpsTest, EnglishQuestions) {
    AddEntry("Internet");
    SetRasLanguage(lgEnglish);
    prompts->addAnswer("deleted", "No");
    // DeleteEntry returns false when the answer is No.
    EXPECT_FALSE(DeleteEntry("Internet"));
    prompts->addAnswer("Rename dialup", "Cancel");
    std::string name;
    RenameEntry("Internet", name);
    // Only the delete question is a message box; the rename uses an input box.
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].text, "Internet will be deleted. Be sure?");
    EXPECT_EQ(prompts->boxes[0].caption, "Warning");
    EXPECT_EQ(prompts->inputs.at(0).prompt, "Input new name for dialup");
}

// ---- properties ----

TEST(IpAddressText, ConvertsLikeTheFormLibrary) {
    struct Case {
        const char* text;
        RASIPADDR expected;
    };
    const Case cases[] = {
        {"192.168.1.20", {192, 168, 1, 20}}, {"10", {0, 0, 0, 10}},         {"10.0.0", {10, 0, 0, 0}},
        {"10.0.5", {10, 0, 0, 5}},          {" 1 0. 2 .3.4", {10, 2, 3, 4}}, {"256.257.-1.300", {0, 1, 255, 44}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const RASIPADDR a = StrToIpAddr(c.text);
        // Both sides are compared as text through IpAddrToStr.
        EXPECT_EQ(IpAddrToStr(a), IpAddrToStr(c.expected));
    }
    // An empty text, a trailing dot, an empty part, a fifth part and non-digits each raise
    // EConvertError.
    for (const char* bad : {"", "1.2.3.", "1..3.4", "1.2.3.4.5", "a.b.c.d"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(StrToIpAddr(bad), EConvertError);
    }
    try {
        StrToIpAddr("1.x.3.4");
    } catch (const EConvertError& e) {
        // The message quotes the part that failed to convert.
        EXPECT_STREQ(e.what(), "'x' is not a valid integer value");
    }
    EXPECT_EQ(IpAddrToStr(RASIPADDR{10, 0, 0, 138}), "10.0.0.138");
}

class PropertiesTest : public EntryOpsTest {
protected:
    PropertiesTest() {
        ras::Update([](ras::State& s) {
            ras::Entry e;
            e.name = "Internet";
            // Apart from its two named flags, the option word has a bit above the low 16 set,
            // which a write of the properties has to carry through unchanged.
            e.options = RASEO_UseCountryAndAreaCodes | RASEO_ModemLights | 0x00010000;  // plus a bit beyond 15
            e.countryId = 42;
            e.countryCode = 420;
            e.areaCode = "2";
            e.phoneNumber = "97100100";
            e.ip = {10, 0, 0, 1};
            e.dns = {194, 228, 2, 1};
            e.frameSize = 1006;
            e.netProtocols = RASNP_Ip;
            e.framingProtocol = RASFP_Ppp;
            e.script = "C:\\login.scp";
            e.deviceType = "modem";
            e.deviceName = "Standard Modem";
            e.x25Address = "X25";
            e.channels = 2;
            s.entries.push_back(e);
            return true;
        });
        // Scanning starts only after the entry exists, so Items(0) is this entry.
        list.SetScanning(true);
        item = list.Items(0);
    }
    TRasConnectionsList list;
    TRasConnection* item = nullptr;
};

TEST_F(PropertiesTest, ReadFillsEveryField) {
    const TRasConnectionProperties p = item->GetProperties();
    EXPECT_EQ(p.CountryID, 42u);
    EXPECT_EQ(p.CountryCode, 420u);
    EXPECT_EQ(p.AreaCode, "2");
    EXPECT_EQ(p.PhoneNumber, "97100100");
    EXPECT_EQ(p.IpAddress, "10.0.0.1");
    EXPECT_EQ(p.DnsAddress, "194.228.2.1");
    // An address that is not stored reads back as 0.0.0.0.
    EXPECT_EQ(p.WinsAddress, "0.0.0.0");
    EXPECT_EQ(p.FrameSize, 1006u);
    EXPECT_EQ(p.Script, "C:\\login.scp");
    EXPECT_EQ(p.DeviceName, "Standard Modem");
    EXPECT_EQ(p.X25Address, "X25");
    EXPECT_EQ(p.Channels, 2u);
    EXPECT_TRUE(p.UseCountryAndAreaCodes);
    EXPECT_TRUE(p.ModemLights);
    EXPECT_FALSE(p.SwCompression);
    EXPECT_TRUE(p.IP);
    EXPECT_FALSE(p.IPX);
    EXPECT_TRUE(p.PPP);
    EXPECT_FALSE(p.SLIP);
    EXPECT_FALSE(p.NRN);

    // An item with no entry behind it returns default properties instead of raising an error.
    TRasConnection unnamed(&list);
    EXPECT_EQ(unnamed.GetProperties(), TRasConnectionProperties{});
}

TEST_F(PropertiesTest, WriteChangesOnlyWhatItsSwitchesAllow) {
    TRasConnectionProperties p = item->GetProperties();
    p.UseCountryAndAreaCodes = false;  // country and area stay as stored
    p.CountryCode = 1;
    p.AreaCode = "999";
    p.IP = false;  // addresses stay as stored
    p.IpAddress = "not an address";
    p.SLIP = false;  // frame size stays as stored
    p.FrameSize = 1;
    p.SwCompression = true;
    p.PhoneNumber = "12345";
    p.X25Address = "ignored";
    p.DeviceName = "Jiný modem";
    item->SetProperties(p);
    const ras::Entry* e = Stored("Internet");
    // With UseCountryAndAreaCodes off, the new country code and area code are ignored.
    EXPECT_EQ(e->countryCode, 420u);
    EXPECT_EQ(e->areaCode, "2");
    EXPECT_EQ(e->ip, (ras::IpAddr{10, 0, 0, 1}));
    EXPECT_EQ(e->frameSize, 1006u);
    EXPECT_EQ(e->phoneNumber, "12345");
    EXPECT_EQ(e->x25Address, "X25");
    EXPECT_EQ(e->deviceName, "Jiný modem");
    // With IP off, the only protocol the entry had is cleared, so netProtocols becomes 0.
    EXPECT_EQ(e->netProtocols, 0u);
    // UseCountryAndAreaCodes is cleared and SwCompression is set, while ModemLights and the high
    // bit are kept.
    EXPECT_EQ(e->options, RASEO_ModemLights | RASEO_SwCompression | 0x00010000u);

    p.UseCountryAndAreaCodes = true;
    p.IP = true;
    p.IpAddress = "192.168.0.2";
    // With IP on again, every address is converted, and an empty one would raise EConvertError, as
    // the next test shows; so all four get valid text.
    p.DnsAddress = p.DnsAltAddress = p.WinsAddress = p.WinsAltAddress = "0.0.0.0";
    p.SLIP = true;
    p.PPP = false;
    item->SetProperties(p);
    e = Stored("Internet");
    EXPECT_EQ(e->countryCode, 1u);
    EXPECT_EQ(e->areaCode, "999");
    EXPECT_EQ(e->ip, (ras::IpAddr{192, 168, 0, 2}));
    EXPECT_EQ(e->frameSize, 1u);
    // With SLIP set and PPP cleared, the stored framing becomes SLIP and the frame size is
    // written.
    EXPECT_EQ(e->framingProtocol, RASFP_Slip);
}

TEST_F(PropertiesTest, BadAddressFailsBeforeAnythingIsWritten) {
    const ras::Entry before = *Stored("Internet");
    TRasConnectionProperties p = item->GetProperties();
    p.PhoneNumber = "555";
    // The empty address fails conversion, so the new phone number is not written either; the whole
    // entry must compare equal to its earlier copy.
    p.WinsAltAddress = "";
    EXPECT_THROW(item->SetProperties(p), EConvertError);
    EXPECT_EQ(*Stored("Internet"), before);
}

TEST_F(PropertiesTest, LongTextsAreCutToTheirFieldWithoutSplittingACharacter) {
    TRasConnectionProperties p = item->GetProperties();
    // In UTF-8, č takes two bytes, so the last whole character that fits is 9, and the cut stops
    // there.
    p.AreaCode = "123456789č";  // 11 bytes: the č does not fit in 10
    p.DeviceType = std::string(40, 'x');
    item->SetProperties(p);
    const ras::Entry* e = Stored("Internet");
    EXPECT_EQ(e->areaCode, "123456789");
    // The device type field keeps 16 bytes; the device name, not changed, stays as stored.
    EXPECT_EQ(e->deviceType, std::string(16, 'x'));
    EXPECT_EQ(e->deviceName, "Standard Modem");
}

TEST_F(PropertiesTest, ServiceFailuresHaveTheirCodes) {
    RasSetFailure("RasSetEntryPropertiesA", ERROR_CANNOT_WRITE_PHONEBOOK, 1);
    // Writing and reading the properties fail with their own texts.
    ExpectRasError([&] { item->SetProperties(item->GetProperties()); }, "Chyba nastavení parametrů");
    RasSetFailure("RasGetEntryPropertiesA", ERROR_CANNOT_FIND_PHONEBOOK_ENTRY, 1);
    ExpectRasError([&] { item->GetProperties(); }, "Chyba vyhledání parametrů");
}

TEST_F(EntryOpsTest, ListsTheDialUpDevices) {
    ras::Update([](ras::State& s) {
        s.devices.push_back({"isdn", "ISDN karta"});
        return true;
    });
    std::vector<std::string> names{"before"};
    // Device names are appended after what the vector already holds; Standard Modem was in the
    // store before the ISDN card was added.
    ListRasDevices(&names);
    EXPECT_EQ(names, (std::vector<std::string>{"before", "Standard Modem", "ISDN karta"}));
    // A null vector is accepted and raises no error.
    ListRasDevices(nullptr);
    RasSetFailure("RasEnumDevicesA", ERROR_CANNOT_LOAD_PHONEBOOK, 1);
    ExpectRasError([&] { ListRasDevices(&names); }, "Chyba dostupný zařízení");
}

}  // namespace

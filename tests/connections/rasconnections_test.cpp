#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "monitor/connections/rasconnections.h"
#include "platform/base/clock.h"
#include "platform/base/prompts.h"
#include "platform/ras/ras.h"
#include "platform/ras/store.h"
#include "tests/common/test_support.h"

using namespace zuv;

namespace {

// A stand-in phonebook in a temporary store, a virtual clock and an event log.
class ConnectionsTest : public ::testing::Test {
protected:
    ConnectionsTest() : clock(EncodeDateTime(2026, 12, 14, 10, 0, 0)) {
        RasSetStoreDir(dir.str());
        RasClearFailures();
        SetApplicationErrorHandler([this](const std::string& t) { errors.push_back(t); });
    }
    ~ConnectionsTest() override {
        SetApplicationErrorHandler(nullptr);
        RasSetStoreDir("");
        ReleaseRasLibrary();
        SetRasLanguage(lgCzech);
    }

    void AddEntries(const std::vector<std::string>& names) {
        ras::Update([&](ras::State& s) {
            for (const auto& n : names) {
                ras::Entry e;
                e.name = n;
                e.deviceType = "modem";
                e.deviceName = "Standard Modem";
                e.phoneNumber = "971101";
                s.entries.push_back(e);
            }
            return true;
        });
    }
    // Puts up (or changes) the entry's connection with an explicit state.
    void SetState(const std::string& entry, uint32_t state) {
        ras::Update([&](ras::State& s) {
            if (auto* existing = s.ConnectionOf(entry)) {
                existing->explicitState = state;
            } else {
                ras::Connection c;
                c.entryName = entry;
                c.handle = s.TakeHandle();
                c.dialTime = Now();
                c.explicitState = state;
                s.connections.push_back(c);
            }
            return true;
        });
    }
    void Drop(const std::string& entry) {
        ras::Update([&](ras::State& s) {
            std::erase_if(s.connections, [&](const ras::Connection& c) { return c.entryName == entry; });
            return true;
        });
    }
    void Hook(TRasConnectionsList& list) {
        for (int i = 0; i < list.Count(); ++i) {
            TRasConnection* c = list.Items(i);
            c->OnConnected = [this](TRasConnection* x) { log.push_back(x->EntryName() + ":connected"); };
            c->OnDisconnected = [this](TRasConnection* x) { log.push_back(x->EntryName() + ":disconnected"); };
            c->OnStatusChange = [this](TRasConnection* x, const std::string& s) {
                log.push_back(x->EntryName() + ":" + s);
            };
            c->OnLimit = [this](TRasConnection* x) { log.push_back(x->EntryName() + ":limit"); };
        }
    }
    void Poll(TRasConnectionsList& list) { list.ScanTimerTick(); }

    zuvtest::TempDir dir;
    TVirtualClock clock;
    std::vector<std::string> log;
    std::vector<std::string> errors;
};

}  // namespace

TEST_F(ConnectionsTest, ScanningBuildsOneItemPerEntryBoundToItsProperties) {
    AddEntries({"Internet Praha", "Firma"});
    TRasConnectionsList list;
    list.SetScanning(true);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0)->EntryName(), "Internet Praha");
    EXPECT_EQ(list.Items(0)->DeviceName, "Standard Modem");
    EXPECT_EQ(list.Items(0)->PhoneNumber, "971101");
    EXPECT_EQ(list.Items(1)->State, NotConnected);
    EXPECT_EQ(list.Items(1)->ConnectionsList, &list);
    EXPECT_TRUE(list.ScanTimer.Enabled());
    EXPECT_EQ(list.FindByName("internet PRAHA"), list.Items(0));
    EXPECT_EQ(list.FindByName("nic"), nullptr);
}

TEST_F(ConnectionsTest, FindByNameGivesTheFirstItemOfTheNameThroughChangesOfTheItems) {
    AddEntries({"Firma", "Domů"});
    TRasConnectionsList list;
    list.SetScanning(true);
    auto extra = std::make_unique<TRasConnection>(&list);
    extra->SetEntryName("FIRMA");
    TRasConnection* firmaUpper = extra.get();
    list.Add(std::move(extra));
    TRasConnection* firma = list.Items(0);
    TRasConnection* domu = list.Items(1);

    // The exact name of a later item still finds the first item of that name ignoring case.
    EXPECT_EQ(list.FindByName("FIRMA"), firma);
    EXPECT_EQ(list.FindByName("firma"), firma);
    EXPECT_EQ(list.FindByName("DOMŮ"), domu);
    // Binding the first item to another entry makes the later one the first of its name.
    firma->SetEntryName("Domů");
    EXPECT_EQ(list.FindByName("Firma"), firmaUpper);
    EXPECT_EQ(list.FindByName("domů"), firma);
    list.Clear();
    EXPECT_EQ(list.FindByName("Firma"), nullptr);
}

TEST_F(ConnectionsTest, CountingStartsOnAuthenticationOrConnected) {
    for (uint32_t start : {5u, 19u, 8192u}) {
        SCOPED_TRACE(start);
        ras::Update([](ras::State& s) { s = ras::State(); return true; });
        AddEntries({"A"});
        TRasConnectionsList list;
        list.SetScanning(true);
        Hook(list);
        log.clear();
        SetState("A", 3);
        Poll(list);
        EXPECT_FALSE(list.Items(0)->Connected);
        SetState("A", start);
        Poll(list);
        EXPECT_TRUE(list.Items(0)->Connected);
        EXPECT_DOUBLE_EQ(list.Items(0)->StartTime, Now());
        EXPECT_EQ(log, (std::vector<std::string>{"A:Zařízení připojeno", "A:connected",
                                                 "A:" + RasConnStateText(static_cast<int>(start))}));
        EXPECT_EQ(list.ActiveCount, 1);
    }
}

TEST_F(ConnectionsTest, RepeatedAuthenticationRestartsTheCount) {
    AddEntries({"A"});
    TRasConnectionsList list;
    list.SetScanning(true);
    Hook(list);
    SetState("A", 5);
    Poll(list);
    const double first = list.Items(0)->StartTime;
    clock.advance(3000);
    SetState("A", 8);
    Poll(list);
    SetState("A", 5);
    Poll(list);
    EXPECT_GT(list.Items(0)->StartTime, first);
    SetState("A", 8192);
    Poll(list);  // connected while counting: only the status text
    EXPECT_EQ(log, (std::vector<std::string>{"A:connected", "A:Probíhá ověřování", "A:Autorizace: zpětné volání",
                                             "A:connected", "A:Probíhá ověřování", "A:Spojeno"}));
}

TEST_F(ConnectionsTest, DropWhileCountingInOnePollOrTwo) {
    AddEntries({"A"});
    TRasConnectionsList list;
    list.SetScanning(true);
    Hook(list);
    SetState("A", 8192);
    Poll(list);
    log.clear();
    Drop("A");  // the line vanishes between two polls
    Poll(list);
    EXPECT_EQ(log, (std::vector<std::string>{"A:disconnected", "A:Odpojeno", "A:Nepřipojeno"}));
    EXPECT_EQ(list.Items(0)->StartTime, 0);
    EXPECT_EQ(list.ActiveCount, 0);

    SetState("A", 8192);
    Poll(list);
    log.clear();
    clock.advance(1000);
    SetState("A", 8193);  // the service reports the end first
    Poll(list);
    EXPECT_EQ(log, (std::vector<std::string>{"A:disconnected", "A:Odpojeno"}));
    EXPECT_DOUBLE_EQ(list.Items(0)->EndTime, Now());
    EXPECT_FALSE(list.Items(0)->Connected);
    Drop("A");
    Poll(list);
    EXPECT_EQ(log, (std::vector<std::string>{"A:disconnected", "A:Odpojeno", "A:Nepřipojeno"}));
}

TEST_F(ConnectionsTest, TwoEntriesConnectedAndOneHangsUp) {
    AddEntries({"A", "B", "C"});
    TRasConnectionsList list;
    list.SetScanning(true);
    Hook(list);
    SetState("A", 8192);
    SetState("B", 8192);
    Poll(list);
    EXPECT_EQ(list.ActiveCount, 2);
    log.clear();
    Drop("B");
    Poll(list);
    EXPECT_EQ(list.ActiveCount, 1);
    EXPECT_TRUE(list.Items(0)->Connected);
    EXPECT_FALSE(list.Items(1)->Connected);
    EXPECT_EQ(log, (std::vector<std::string>{"B:disconnected", "B:Odpojeno", "B:Nepřipojeno"}));
}

TEST_F(ConnectionsTest, ConnectionOfUnknownEntryIsSkipped) {
    AddEntries({"A"});
    TRasConnectionsList list;
    list.SetScanning(true);
    Hook(list);
    ras::Update([](ras::State& s) {
        ras::Connection c;
        c.entryName = "Jiný seznam";
        c.handle = s.TakeHandle();
        c.explicitState = 8192;
        s.connections.push_back(c);
        return true;
    });
    Poll(list);
    EXPECT_EQ(list.ActiveCount, 1);
    EXPECT_TRUE(log.empty());
}

TEST_F(ConnectionsTest, RebuildWhenTheEntryCountChanges) {
    AddEntries({"A"});
    TRasConnectionsList list;
    list.SetScanning(true);
    int changes = 0;
    list.OnChangeConnections = [&](void*) { ++changes; };
    Poll(list);
    EXPECT_EQ(changes, 0);
    // A rename alone keeps the count: no rebuild, the item keeps the old name.
    ras::Update([](ras::State& s) { s.entries[0].name = "A2"; return true; });
    Poll(list);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(list.Items(0)->EntryName(), "A");
    AddEntries({"B"});
    Poll(list);
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0)->EntryName(), "A2");
    EXPECT_EQ(list.Items(1)->EntryName(), "B");
}

TEST_F(ConnectionsTest, ErrorTextsInCzechAndEnglish) {
    struct Case {
        int code;
        const char* czech;
        const char* english;
    } cases[] = {
        {1, "Chyba aktivních zařízení", "Dialup active error"},
        {3, "Nenalezeno žádné připojení", "No dialup found"},
        {5, "Chyba vyhledání parametrů", "Search parameters error"},
        {14, "Hodnota musí být > 0", "Value must be > 0"},
    };
    TRasConnectionsList list;
    for (const auto& c : cases) {
        list.SetLanguage(lgCzech);
        EXPECT_EQ(RasErrorText(c.code), c.czech);
        list.SetLanguage(lgEnglish);
        EXPECT_EQ(RasErrorText(c.code), c.english);
    }
    EXPECT_EQ(RasConnStateText(8194), "Not connected");
    EXPECT_EQ(RasConnStateText(22), "");
    TRasConnectionsList another;  // a new list resets the shared switch
    EXPECT_EQ(RasConnStateText(8194), "Nepřipojeno");
    EXPECT_EQ(RasErrorText(15), "");
}

TEST_F(ConnectionsTest, ErrorsRaisedByTheService) {
    // Error 3: empty phonebook; scanning stays off.
    TRasConnectionsList list;
    try {
        list.SetScanning(true);
        FAIL();
    } catch (const ERasConnectionError& e) {
        EXPECT_STREQ(e.what(), "Nenalezeno žádné připojení");
    }
    EXPECT_FALSE(list.Scanning());
    EXPECT_FALSE(list.ScanTimer.Enabled());

    // Error 5: an entry whose properties cannot be read.
    AddEntries({"A", "B"});
    RasSetFailure("RasGetEntryPropertiesA", ERROR_CANNOT_FIND_PHONEBOOK_ENTRY, 2);
    EXPECT_THROW(list.SetScanning(true), ERasConnectionError);
    RasClearFailures();

    // Error 1 in a poll: reported through the timer, which keeps running.
    TRasConnectionsList polling;
    polling.SetScanning(true);
    RasSetFailure("RasEnumConnectionsA", ERROR_CANNOT_LOAD_PHONEBOOK, 1);
    clock.advance(2000);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Chyba aktivních zařízení");

    // Error 14: negative values keep the old ones.
    polling.SetLanguage(lgEnglish);
    try {
        polling.SetScanningTime(-1);
        FAIL();
    } catch (const ERasConnectionError& e) {
        EXPECT_STREQ(e.what(), "Value must be > 0");
    }
    EXPECT_EQ(polling.ScanningTime(), 1);
    polling.SetScanningTime(0);  // stored, the period stays
    EXPECT_EQ(polling.ScanTimer.Interval(), 1000u);
    EXPECT_THROW(polling.Items(0)->SetLimit(-5), ERasConnectionError);
    EXPECT_THROW(polling.Items(0)->SetImpulsLimit(-5), ERasConnectionError);
    EXPECT_EQ(polling.Items(0)->Limit(), 0);

    // Periods whose milliseconds no timer holds are refused the same way; the largest that
    // fit are taken.
    TRasConnection* item = polling.Items(0);
    EXPECT_THROW(item->SetLimit(71583), ERasConnectionError);
    EXPECT_THROW(item->SetLimit(2147483647), ERasConnectionError);
    EXPECT_THROW(item->SetImpulsLimit(4294968), ERasConnectionError);
    EXPECT_THROW(polling.SetScanningTime(2147483647), ERasConnectionError);
    EXPECT_EQ(item->Limit(), 0);
    EXPECT_EQ(polling.ScanningTime(), 0);
    item->SetLimit(71582);
    EXPECT_EQ(item->LimitTimer.Interval(), 71582u * 60'000u);
    item->SetImpulsLimit(4294967);
    EXPECT_EQ(item->ImpulsTimer.Interval(), 4294967000u);
    polling.SetScanningTime(4294967);
    EXPECT_EQ(polling.ScanTimer.Interval(), 4294967000u);
}

TEST_F(ConnectionsTest, MoreThanHundredConnectionsFailEveryPoll) {
    AddEntries({"A"});
    TRasConnectionsList list;
    list.SetScanning(true);
    ras::Update([](ras::State& s) {
        for (int i = 0; i < 101; ++i) {
            ras::Connection c;
            c.entryName = "X" + std::to_string(i);
            c.handle = s.TakeHandle();
            c.explicitState = 8192;
            s.connections.push_back(c);
        }
        return true;
    });
    clock.advance(3000);
    EXPECT_EQ(errors, (std::vector<std::string>(3, "Chyba aktivních zařízení")));
}

TEST_F(ConnectionsTest, LimitFiresEveryMinuteOnlyWhileCounting) {
    AddEntries({"A"});
    TRasConnectionsList list;
    list.SetScanning(true);
    Hook(list);
    list.Items(0)->SetLimit(1);
    clock.advance(120'000);
    EXPECT_TRUE(log.empty());
    SetState("A", 8192);
    clock.advance(1000);  // the poll starts counting
    log.clear();
    clock.advance(150'000);
    EXPECT_EQ(log, (std::vector<std::string>{"A:limit", "A:limit"}));
    Drop("A");
    clock.advance(1000);
    log.clear();
    clock.advance(300'000);
    EXPECT_TRUE(log.empty());
}

TEST_F(ConnectionsTest, ImpulsLimitZeroNeverFires) {
    AddEntries({"A"});
    TRasConnectionsList list;
    list.SetScanning(true);
    int impulses = 0;
    list.Items(0)->OnImpulsLimit = [&](TRasConnection*) { ++impulses; };
    SetState("A", 8192);
    clock.advance(1000);
    clock.advance(60'000);
    EXPECT_EQ(impulses, 0);
    list.Items(0)->SetImpulsLimit(10);
    clock.advance(35'000);
    EXPECT_EQ(impulses, 3);
}

TEST_F(ConnectionsTest, PollsInsideAHandlersWaitRunButNeverFreeItemsInUse) {
    AddEntries({"A"});
    TRasConnectionsList list;
    list.SetScanning(true);
    int polls = 0;
    list.OnBeforeMonitoring = [&](void*) { ++polls; };
    list.Items(0)->OnConnected = [&](TRasConnection* c) {
        // A handler waiting in a modal box while polls fall due, the phonebook growing meanwhile.
        AddEntries({"B"});
        clock.advance(5000);
        EXPECT_EQ(c->EntryName(), "A");  // still alive
        EXPECT_EQ(list.Count(), 1);      // not rebuilt under the handler
    };
    SetState("A", 8192);
    clock.advance(1000);
    EXPECT_EQ(polls, 6);  // the outer poll and the five that fell due in the wait
    EXPECT_EQ(list.Count(), 1);
    clock.advance(1000);  // the next poll rebuilds
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(ConnectionsTest, ProgramStartedWhileConnectedStartsCountingAtFirstPoll) {
    AddEntries({"A"});
    SetState("A", 8192);
    TRasConnectionsList list;
    list.SetScanning(true);
    EXPECT_EQ(list.Items(0)->State, NotConnected);  // bound as connected, ended silently
    Hook(list);
    clock.advance(1000);
    EXPECT_EQ(log, (std::vector<std::string>{"A:connected", "A:Spojeno"}));
    EXPECT_NE(list.Items(0)->RasHandle, 0u);
}

TEST_F(ConnectionsTest, ByNameBindingFailures) {
    AddEntries({"A"});
    RasSetFailure("LoadLibrary:rasapi32.dll", 1, 1);
    try {
        GetRasProc("RasRenameEntry");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error opening rasapi32.dll");
    }
    // A failed first binding binds nothing: the next call starts again.
    RasSetFailure("GetProcAddress:RasRenameEntryA", 1, 1);
    EXPECT_NE(GetRasProc("RasRenameEntry"), nullptr);  // found in the fallback library
    try {
        GetRasProc("RasGetEntryProperties");  // bound to the fallback: no "A" suffix
    } catch (...) {
        FAIL();
    }
    try {
        GetRasProc("RasNoSuchFunction");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Function RasNoSuchFunction not found!");
    }
}

TEST_F(ConnectionsTest, RebuildWaitsWhileAHandlerOfAnItemWaitsInABox) {
    AddEntries({"A"});
    TRasConnectionsList list;
    list.SetScanning(true);
    int changes = 0;
    list.OnChangeConnections = [&](void*) { ++changes; };
    TRasConnection* item = list.Items(0);
    item->SetLimit(1);
    item->OnLimit = [&](TRasConnection* c) {
        // The limit's handler waits in a modal box while the phonebook grows and polls run.
        AddEntries({"B"});
        clock.advance(5000);
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(c->EntryName(), "A");  // the item is still alive
        EXPECT_EQ(list.Items(0), c);
    };
    SetState("A", 8192);
    clock.advance(1000);
    clock.advance(60'000);  // the limit fires
    EXPECT_EQ(changes, 0);
    clock.advance(1000);  // the first poll after the handler rebuilds
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(ConnectionsTest, StatusesAfterAHandlerAreReadAsTheServiceGivesThemThen) {
    // B's state before the poll, and the state the service moves B to while A's coming up is
    // handled (a handler waiting in a modal box). A wait shorter than the poll period: B follows
    // it in that same poll; a longer one: the first poll in the wait applies it.
    struct Case {
        const char* name;
        uint32_t before;
        uint32_t duringWait;
        int waitMs;
        std::vector<std::string> log;
        bool counting;
    };
    const Case cases[] = {
        {"B comes up meanwhile", 3, 8192, 500, {"A:connected", "A:Spojeno", "B:connected", "B:Spojeno"}, true},
        {"B goes down meanwhile", 8192, 8193, 500, {"A:connected", "A:Spojeno", "B:disconnected", "B:Odpojeno"}, false},
        {"B comes up in a long wait", 3, 8192, 5000, {"A:connected", "B:connected", "B:Spojeno", "A:Spojeno"}, true},
        {"B goes down in a long wait", 8192, 8193, 5000, {"A:connected", "B:disconnected", "B:Odpojeno", "A:Spojeno"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ras::Update([](ras::State& s) { s = ras::State(); return true; });
        AddEntries({"A", "B"});
        const int64_t listStart = clock.elapsedMs();
        TRasConnectionsList list;
        list.SetScanning(true);
        Hook(list);
        SetState("A", 3);
        SetState("B", c.before);
        Poll(list);
        log.clear();
        list.Items(0)->OnConnected = [&](TRasConnection* x) {
            log.push_back(x->EntryName() + ":connected");
            SetState("B", c.duringWait);
            clock.advance(c.waitMs);
        };
        SetState("A", 8192);
        Poll(list);
        EXPECT_EQ(log, c.log);
        const TRasConnection* b = list.Items(1);
        EXPECT_EQ(b->State, static_cast<int>(c.duringWait));
        EXPECT_EQ(b->Connected, c.counting);
        // The moment B's change was seen: the end of the short wait, or the first poll due in
        // the long one (the scan timer started with the list, a second before).
        const int64_t seenAt = listStart + (c.waitMs < 1000 ? c.waitMs : 1000);
        EXPECT_EQ(DateTimeToMSecs(c.counting ? b->StartTime : b->EndTime),
                  DateTimeToMSecs(EncodeDateTime(2026, 12, 14, 10, 0, 0)) + seenAt);
    }
}

// The poll's second read: a connection gone by then changes neither the item's state nor its
// handle, so the entry is not left holding the handle of a connection that no longer exists.
TEST_F(ConnectionsTest, AConnectionGoneWhileAnEarlierHandlerWaitsLeavesNoHandle) {
    for (const int waitMs : {500, 5000}) {
        SCOPED_TRACE(waitMs);
        ras::Update([](ras::State& s) { s = ras::State(); return true; });
        AddEntries({"A", "B"});
        TRasConnectionsList list;
        list.SetScanning(true);
        Hook(list);
        list.Items(0)->OnConnected = [&](TRasConnection*) {
            Drop("B");  // B's dial fails while A's coming up is handled
            clock.advance(waitMs);
        };
        SetState("A", 5);
        SetState("B", 3);
        Poll(list);
        clock.advance(3000);  // three more polls
        const TRasConnection* b = list.Items(1);
        EXPECT_EQ(b->State, NotConnected);
        EXPECT_EQ(b->RasHandle, 0u);
        EXPECT_NE(list.Items(0)->RasHandle, 0u);
    }
}

// A call that drops while its own start is handled (the handler waits): the poll in the wait
// ends it then, and the start's status is not told after the end.
TEST_F(ConnectionsTest, ADropSeenWhileTheCallsStartIsHandledEndsItThen) {
    AddEntries({"A"});
    TRasConnectionsList list;
    list.SetScanning(true);
    Hook(list);
    TDateTime endTime = 0;
    list.Items(0)->OnDisconnected = [&](TRasConnection* x) {
        log.push_back("A:disconnected");
        endTime = x->EndTime;
    };
    list.Items(0)->OnConnected = [&](TRasConnection*) {
        log.push_back("A:connected");
        clock.advance(2500);
        Drop("A");
        clock.advance(5000);
    };
    SetState("A", 5);
    clock.advance(1000);
    EXPECT_EQ(log, (std::vector<std::string>{"A:connected", "A:disconnected", "A:Odpojeno", "A:Nepřipojeno"}));
    // Dropped 3.5 s after the start, seen by the poll at 4 s.
    EXPECT_EQ(DateTimeToMSecs(endTime), DateTimeToMSecs(EncodeDateTime(2026, 12, 14, 10, 0, 4)));
    const TRasConnection* a = list.Items(0);
    EXPECT_EQ(a->State, NotConnected);
    EXPECT_FALSE(a->Connected);
    EXPECT_EQ(a->StartTime, 0);
    EXPECT_FALSE(a->ImpulsTimer.Enabled());
}

// Entry operations run from inside a handler's wait (the launcher's commands in a box's loop):
// the items the poll walks stay as they are; the change comes with the first poll after it.
TEST_F(ConnectionsTest, EntriesCreatedOrDeletedInAHandlersWaitComeWithTheNextPoll) {
    auto prompts = std::make_shared<TScriptedPrompts>();
    SetPromptService(prompts);
    RasSetDialogHooks(nullptr, [this]() -> DWORD {
        AddEntries({"C"});
        return 0;
    });
    struct Case {
        const char* name;
        std::function<void(TRasConnectionsList&)> change;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"created", [](TRasConnectionsList& l) { l.CreateConnection(); }, {"A", "B", "C"}},
        {"deleted",
         [&](TRasConnectionsList& l) {
             prompts->addAnswer("se má vymazat", "Yes");
             l.DeleteConnection(1);
         },
         {"A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ras::Update([](ras::State& s) { s = ras::State(); return true; });
        AddEntries({"A", "B"});
        TRasConnectionsList list;
        list.SetScanning(true);
        int changes = 0;
        list.OnChangeConnections = [&](void*) { ++changes; };
        TRasConnection* b = list.Items(1);
        list.Items(0)->OnConnected = [&](TRasConnection* a) {
            c.change(list);
            clock.advance(3000);
            EXPECT_EQ(list.Count(), 2);
            EXPECT_EQ(list.Items(1), b);
            EXPECT_EQ(a->EntryName(), "A");
        };
        SetState("A", 8192);
        clock.advance(1000);
        EXPECT_EQ(changes, 0);
        clock.advance(1000);
        std::vector<std::string> names;
        for (int i = 0; i < list.Count(); ++i) names.push_back(list.Items(i)->EntryName());
        EXPECT_EQ(names, c.after);
        EXPECT_EQ(changes, 1);
        EXPECT_TRUE(list.Items(0)->Connected);
    }
    RasSetDialogHooks(nullptr, nullptr);
    SetPromptService(nullptr);
}

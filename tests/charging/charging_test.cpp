#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <csignal>
#include <functional>
#include <optional>
#include <utility>

#include "monitor/bar/connections_form.h"
#include "monitor/desk/desk.h"
#include "monitor/notice/info_message_form.h"
#include "monitor/records/filer.h"
#include "monitor/records/records.h"
#include "monitor/records/sums.h"
#include "monitor/records/tarif.h"
#include "platform/base/clock.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/qt/unix_signals.h"
#include "platform/ras/ras.h"
#include "platform/ras/store.h"
#include "tests/bar/desk_fixture.h"
#include "tests/common/test_support.h"

using namespace zuv;

namespace {

constexpr const char* kEntry = "Internet Praha";

template <typename R>
std::vector<R> ReadRecords(const std::string& path) {
    std::vector<R> out;
    if (!std::filesystem::exists(path)) return out;
    TValueReader in(path);
    while (!in.AtEnd()) {
        R r;
        ReadRecord(in, r);
        out.push_back(r);
    }
    return out;
}

// A Monday morning, a phonebook of one entry, a tariff of 60-second impulses at 1.50 with a
// first impulse of 120 s, a set-up fee of 2.60 after 119 s, and a flat rate of 60 free minutes
// at 1.20 per extra minute; 55 minutes already used.
class ChargingTest : public zuvtest::DeskFixture {
protected:
    ChargingTest() {
        AddEntries({kEntry});
        TarifHeader header;
        header.AddSetupFee = true;
        header.SetupFee = 2.6;
        header.SetupFeeDelay = 119;
        header.Unlimited = false;
        header.FreeMinutes = 60;
        header.PricePerExtraMinute = 1.2;
        SaveTarif(1, nullptr, header, TTarifName::CommonTarif());
        for (int list = 2; list <= 9; ++list) {
            TGridData day(6, 2);
            const char* cells[] = {"0:00", "23:59", "60", "1,50", "120", "1"};
            for (int c = 0; c < 6; ++c) day.SetCell(c, 1, cells[c]);
            SaveTarif(list, &day, header, TTarifName::CommonTarif());
        }
        SaveSums({TSuma(kEntry, "1.12.2026", 55.0 / 1440.0, 55, 82.5, 0)});
    }

    using DeskFixture::Drop;
    using DeskFixture::SetState;
    void SetState(uint32_t state) { SetState(kEntry, state); }
    void Drop() { Drop(kEntry); }
    std::string Cell(int col) const { return bar->StrGrid.Cell(col, 1); }
};

}  // namespace

TEST_F(ChargingTest, CallOfTenAndHalfMinutesIsPricedImpulseByImpulseAndRecorded) {
    Start("[Setting]\r\nCheckDisconnection=1\r\nCheckImpuls=1\r\nSoundPripojeni=connect.wav\r\nSoundOdpojeni=end.wav\r\n"
          "SoundImpuls=impulse.wav\r\n");
    SetState(RASCS_ConnectDevice);
    clock.advance(1000);  // poll 1: dialling
    SetState(RASCS_Authenticate);
    clock.advance(1000);  // poll 2: counting starts
    const TDateTime start = Now();
    ASSERT_TRUE(desk->RasConnectionsList.Items(0)->Connected);
    EXPECT_EQ(Cell(1), "1");
    EXPECT_EQ(Cell(2), "1,5");
    EXPECT_EQ(Cell(3), "0");
    // "0:m:s" of TimeForConnection, at once rewritten by the bar's tick due at the same moment.
    EXPECT_EQ(Cell(4), "0:00:00");
    SetState(RASCS_Connected);
    clock.advance(1000);  // poll 3: connected; the flat-rate data go into the grid
    EXPECT_EQ(bar->StrGrid.Object(2, 1), 60.0);
    EXPECT_EQ(bar->StrGrid.Object(3, 1), 120.0);

    // The first impulse lasts 120 s (graded), then one every 60 s.
    const std::vector<std::pair<int, std::string>> expected = {
        {120, "3"}, {180, "4,5"}, {240, "6"}, {300, "7,5"}, {360, "9"},
        {420, "10,5"}, {480, "12"}, {540, "13,5"}, {600, "15"}};
    int impulses = 1;
    for (const auto& [at, amount] : expected) {
        clock.advance(DateTimeToMSecs(start) + at * 1000LL - DateTimeToMSecs(Now()));
        ++impulses;
        SCOPED_TRACE(at);
        EXPECT_EQ(Cell(1), std::to_string(impulses));
        EXPECT_EQ(Cell(2), amount);
        // "Tmp.dat" holds the call in progress with the running count and amount.
        const auto tmp = ReadRecords<ConnectionRecord>(program.str() + "/Tmp.dat");
        ASSERT_FALSE(tmp.empty());
        EXPECT_EQ(tmp[0].Impulses, impulses);
        EXPECT_DOUBLE_EQ(tmp[0].Cost, StrToAmount(amount));
    }
    // The flat-rate column: 55 minutes before, 10 min 0 s now → 5 started minutes above 60.
    EXPECT_EQ(Cell(3), "6,00");

    clock.advance(DateTimeToMSecs(start) + 629'500LL - DateTimeToMSecs(Now()));
    Drop();
    clock.advance(500);  // the poll at 630 s finds the line gone
    const auto entries = ReadRecords<ConnectionRecord>(program.str() + "/Entry.dat");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].EntryName, kEntry);
    EXPECT_EQ(entries[0].Impulses, 10);
    EXPECT_DOUBLE_EQ(entries[0].Cost, 15 + 2.6);
    EXPECT_EQ(DateTimeToMSecs(entries[0].StartTime), DateTimeToMSecs(start));
    EXPECT_EQ(DateTimeToMSecs(entries[0].EndTime) - DateTimeToMSecs(start), 630'000);
    EXPECT_EQ(DateTimeToMSecs(entries[0].Duration), 630'000);
    EXPECT_FALSE(std::filesystem::exists(program / "Tmp.dat"));
    EXPECT_EQ(Cell(1), "");
    EXPECT_EQ(Cell(2), "");
    EXPECT_EQ(Cell(5), "Nepřipojeno");

    const auto states = ReadRecords<StateChangeRecord>(program.str() + "/Status.dat");
    std::vector<std::string> texts;
    for (const auto& s : states) texts.push_back(s.StateText);
    EXPECT_EQ(texts, (std::vector<std::string>{"Připojování k zařízení", "Probíhá ověřování",
                                               "Spojeno", "Odpojeno", "Nepřipojeno"}));

    // Running sums: 55 min + 10.5 min = 65.5 min, 6 started minutes above the 60 free ones.
    ASSERT_EQ(desk->Sums.size(), 1u);
    const TSuma& sum = desk->Sums[0];
    EXPECT_EQ(sum.TotalImpulses, 65);
    EXPECT_DOUBLE_EQ(sum.TotalCost, 82.5 + 17.6);
    EXPECT_EQ(DateTimeToMSecs(sum.TotalTime), (55 * 60 + 630) * 1000LL);
    EXPECT_DOUBLE_EQ(sum.OverFlatCost, 6 * 1.2);

    // Sounds in order: connect, a warning 5 s before each of the nine later impulses, the end.
    const auto sounds = Lines("SOUND");
    ASSERT_EQ(sounds.size(), 11u);
    EXPECT_EQ(sounds.front(), "SOUND\tconnect.wav");
    for (size_t i = 1; i < 10; ++i) EXPECT_EQ(sounds[i], "SOUND\timpulse.wav");
    EXPECT_EQ(sounds.back(), "SOUND\tend.wav");
}

TEST_F(ChargingTest, SetupFeeOnlyOnceTheCallLastedItsDelay) {
    Start("[Setting]\r\nGetSound=0\r\n");
    struct Case {
        int seconds;
        double cost;
    } cases[] = {{118, 1.5}, {119, 1.5 + 2.6}};
    size_t recorded = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        SetState(RASCS_Connected);
        clock.advance(1000);
        const TDateTime start = Now();
        clock.advance(DateTimeToMSecs(start) + c.seconds * 1000LL - 500 - DateTimeToMSecs(Now()));
        Drop();
        clock.advance(500);
        const auto entries = ReadRecords<ConnectionRecord>(program.str() + "/Entry.dat");
        ASSERT_EQ(entries.size(), ++recorded);
        EXPECT_EQ(DateTimeToMSecs(entries.back().Duration), c.seconds * 1000LL);
        EXPECT_DOUBLE_EQ(entries.back().Cost, c.cost);
    }
}

TEST_F(ChargingTest, FailedDialOfOneEntryKeepsTheRecoveryRecordOfAnotherCall) {
    ras::Update([](ras::State& s) {
        ras::Entry e;
        e.name = "Firma";
        s.entries.push_back(e);
        return true;
    });
    Start("[Setting]\r\nGetSound=0\r\n");
    SetState(RASCS_Connected);
    clock.advance(1000);
    ASSERT_TRUE(std::filesystem::exists(program / "Tmp.dat"));
    // "Firma" dials and fails before counting: its end is no recorded connection.
    ras::Update([](ras::State& s) {
        ras::Connection c;
        c.entryName = "Firma";
        c.handle = s.TakeHandle();
        c.explicitState = RASCS_ConnectDevice;
        s.connections.push_back(c);
        return true;
    });
    clock.advance(1000);
    ras::Update([](ras::State& s) {
        std::erase_if(s.connections, [](const ras::Connection& c) { return c.entryName == "Firma"; });
        return true;
    });
    clock.advance(1000);
    EXPECT_TRUE(std::filesystem::exists(program / "Tmp.dat"));
    EXPECT_FALSE(std::filesystem::exists(program / "Entry.dat"));
}

namespace {
struct LimitCase {
    const char* name;
    const char* keys;  // the limit switches
    bool getMessage;
    size_t notices;
    bool hungUpAtOnce;
    bool hungUpAfterCountdown;
};
}  // namespace

TEST_F(ChargingTest, LimitActionsWithNoticesOnAndOff) {
    const LimitCase cases[] = {
        {"warning, notices on", "LimitWarning=1", true, 1, false, false},
        {"warning, notices off", "LimitWarning=1", false, 0, false, false},
        {"disconnecting, notices on", "LimitWarning=0\r\nLimitDisconnecting=1", true, 1, true, false},
        {"disconnecting, notices off", "LimitWarning=0\r\nLimitDisconnecting=1", false, 0, true, false},
        {"countdown, notices on", "LimitWarning=0\r\nLimitWarningAndDisconnecting=1", true, 1, false, true},
        {"countdown, notices off", "LimitWarning=0\r\nLimitWarningAndDisconnecting=1", false, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drop();
        bar.reset();
        desk.reset();
        std::filesystem::remove(program / "Tmp.dat");  // the last run ended without recording
        Journal().clear();
        Start(std::string("[Setting]\r\nGetSound=1\r\nSoundLimit=limit.wav\r\nSetLimit=1\r\nLimitTime=1\r\nGetMessage=") +
              (c.getMessage ? "1" : "0") + "\r\nMessageLimit=Limit!\r\n" + c.keys + "\r\n");
        SetState(RASCS_Connected);
        clock.advance(1000);  // counting starts
        clock.advance(60'000);  // the one-minute limit
        const auto sounds = Lines("SOUND");
        EXPECT_NE(std::find(sounds.begin(), sounds.end(), "SOUND\tlimit.wav"), sounds.end());
        size_t limitNotices = 0;
        for (const auto& l : Lines("NOTICE"))
            if (l.find("\tLimit!\t") != std::string::npos) ++limitNotices;
        EXPECT_EQ(limitNotices, c.notices);
        const bool upNow = !ras::ReadState()->connections.empty();
        EXPECT_EQ(upNow, !c.hungUpAtOnce);
        clock.advance(10'000);  // the countdown
        const bool upLater = !ras::ReadState()->connections.empty();
        EXPECT_EQ(upLater, !(c.hungUpAtOnce || c.hungUpAfterCountdown));
    }
}

// "Oznámit připojení", "Oznámit odpojení" and "Oznámit konec impulsu" each select their event's
// notice and sound, which "GetMessage" and "GetSound" still switch as a whole.
TEST_F(ChargingTest, EachAnnounceBoxSelectsItsEventsNoticeAndSound) {
    struct Case {
        const char* name;
        const char* keys;
        bool connection, impulse, disconnection;  // the events announced
        bool sound, notice;                       // GetSound, GetMessage
    } cases[] = {
        {"connection only", "CheckConnection=1\r\nCheckDisconnection=0\r\nCheckImpuls=0", true, false, false, true, true},
        {"impulse only", "CheckConnection=0\r\nCheckDisconnection=0\r\nCheckImpuls=1", false, true, false, true, true},
        {"disconnection only", "CheckConnection=0\r\nCheckDisconnection=1\r\nCheckImpuls=0", false, false, true, true,
         true},
        {"none", "CheckConnection=0\r\nCheckDisconnection=0\r\nCheckImpuls=0", false, false, false, true, true},
        {"the defaults", "", true, false, false, true, true},
        {"all, sounds only", "CheckConnection=1\r\nCheckDisconnection=1\r\nCheckImpuls=1", true, true, true, true,
         false},
        {"all, notices only", "CheckConnection=1\r\nCheckDisconnection=1\r\nCheckImpuls=1", true, true, true, false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bar.reset();
        desk.reset();
        Journal().clear();
        Start(std::string("[Setting]\r\n") + c.keys + "\r\nGetSound=" + (c.sound ? "1" : "0") +
              "\r\nGetMessage=" + (c.notice ? "1" : "0") +
              "\r\nImpulsTime=5\r\nSoundPripojeni=connect.wav\r\nSoundImpuls=impulse.wav\r\nSoundOdpojeni=end.wav\r\n"
              "MessagePripojeni=Spojeno!\r\nMessageImpuls=Impuls!\r\nMessageOdpojeni=Konec!\r\n");
        SetState(RASCS_Connected);
        clock.advance(1000);  // counting starts
        clock.advance(116'000);  // the warning 5 s before the first impulse's end at 120 s
        Drop();
        clock.advance(1000);  // the poll finds the line gone
        const auto count = [this](const std::string& kind, const std::string& text) {
            const auto lines = Lines(kind);
            return std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.find("\t" + text) != std::string::npos; });
        };
        const struct {
            const char* sound;
            const char* notice;
            bool announced;
        } events[] = {{"connect.wav", "Spojeno!\t", c.connection},
                      {"impulse.wav", "Impuls!\t", c.impulse},
                      {"end.wav", "Konec!\t", c.disconnection}};
        for (const auto& e : events) {
            SCOPED_TRACE(e.sound);
            EXPECT_EQ(count("SOUND", e.sound), e.announced && c.sound ? 1 : 0);
            EXPECT_EQ(count("NOTICE", e.notice), e.announced && c.notice ? 1 : 0);
        }
        ASSERT_EQ(ReadRecords<ConnectionRecord>(program.str() + "/Entry.dat").size(), 1u);
        std::filesystem::remove(program / "Entry.dat");
    }
}

TEST_F(ChargingTest, TimeForConnectionShortensTheFirstImpulseAndItsWarning) {
    struct Case {
        int impulsTime;
        int warningAt;  // ms after counting start; -1: none before the first impulse
    } cases[] = {{5, 105'000}, {110, -1}, {111, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.impulsTime);
        Drop();
        bar.reset();
        desk.reset();
        std::filesystem::remove(program / "Tmp.dat");
        Journal().clear();
        Start("[Setting]\r\nCheckImpuls=1\r\nSoundImpuls=impulse.wav\r\nTimeForConnection=10\r\nImpulsTime=" +
              std::to_string(c.impulsTime) + "\r\n");
        SetState(RASCS_Connected);
        clock.advance(1000);  // counting starts
        const int64_t start = DateTimeToMSecs(Now());
        // The call ran 10 s before it was reported: the graded first impulse of 120 s has 110 left.
        EXPECT_EQ(desk->RasConnectionsList.Items(0)->ImpulsLimit(), 110);
        const auto warnings = [this] {
            const auto sounds = Lines("SOUND");
            return std::count(sounds.begin(), sounds.end(), "SOUND\timpulse.wav");
        };
        const int64_t firstImpulse = 110'000;
        const int64_t before = c.warningAt < 0 ? firstImpulse - 1 : c.warningAt - 1;
        clock.advance(start + before - DateTimeToMSecs(Now()));
        EXPECT_EQ(warnings(), 0);
        if (c.warningAt >= 0) {
            clock.advance(1);
            EXPECT_EQ(warnings(), 1);
        }
    }
}

TEST_F(ChargingTest, AnEntryAddedWhileRunningKeepsTheSumsGainedSinceStart) {
    Start("[Setting]\r\nGetSound=0\r\n");
    SetState(RASCS_Connected);
    clock.advance(1000);
    clock.advance(30'000);
    Drop();
    clock.advance(1000);
    ASSERT_EQ(desk->Sums.size(), 1u);
    const TSuma gained = desk->Sums[0];
    ASSERT_EQ(gained.TotalImpulses, 56);

    ras::Update([](ras::State& s) {
        ras::Entry e;
        e.name = "Nový";
        s.entries.push_back(e);
        return true;
    });
    clock.advance(1000);  // the poll finds the new entry and the entries are set up again
    ASSERT_EQ(desk->Sums.size(), 2u);
    EXPECT_EQ(desk->Sums[0].EntryName, kEntry);
    EXPECT_EQ(desk->Sums[0].TotalImpulses, gained.TotalImpulses);
    EXPECT_DOUBLE_EQ(desk->Sums[0].TotalCost, gained.TotalCost);
    EXPECT_EQ(DateTimeToMSecs(desk->Sums[0].TotalTime), DateTimeToMSecs(gained.TotalTime));
    EXPECT_EQ(desk->Sums[1].EntryName, "Nový");
    EXPECT_EQ(desk->Sums[1].TotalImpulses, 0);
    EXPECT_EQ(desk->Sums[1].Since, "");
}

static ras::Entry NamedEntry(const std::string& name) {
    ras::Entry e;
    e.name = name;
    return e;
}

// The phonebook changes under a live call (an entry added or deleted from outside): the poll
// rebuilds the items, and the call goes on as one call.
TEST_F(ChargingTest, ACallGoesOnWholeAcrossARebuildOfTheItems) {
    struct Case {
        const char* name;
        std::function<void(ras::State&)> change;
    } cases[] = {
        {"entry added", [](ras::State& s) { s.entries.push_back(NamedEntry("Nový")); }},
        {"other entry deleted",
         [](ras::State& s) { std::erase_if(s.entries, [](const ras::Entry& e) { return e.name == "Firma"; }); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bar.reset();
        desk.reset();
        std::filesystem::remove(program / "Entry.dat");
        std::filesystem::remove(program / "Status.dat");
        Journal().clear();
        ras::Update([](ras::State& s) {
            s.entries.resize(1);
            s.entries.push_back(NamedEntry("Firma"));
            return true;
        });
        Start("[Setting]\r\nCheckImpuls=1\r\nSoundImpuls=impulse.wav\r\nSoundPripojeni=connect.wav\r\n");
        SetState(RASCS_Connected);
        clock.advance(1000);  // counting starts
        const int64_t start = DateTimeToMSecs(Now());
        ASSERT_TRUE(desk->RasConnectionsList.Items(0)->Connected);

        clock.advance(50'000);
        ras::Update([&](ras::State& s) {
            c.change(s);
            return true;
        });
        clock.advance(1000);  // the poll rebuilds the items
        ASSERT_NE(desk->RasConnectionsList.Count(), 2);
        // Impulses at 120 s and 180 s, each warned 5 s before; the call ends at 200 s.
        clock.advance(start + 199'500 - DateTimeToMSecs(Now()));
        EXPECT_EQ(Cell(1), "3");
        Drop();
        clock.advance(500);

        const auto entries = ReadRecords<ConnectionRecord>(program.str() + "/Entry.dat");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(DateTimeToMSecs(entries[0].StartTime), start);
        EXPECT_EQ(DateTimeToMSecs(entries[0].Duration), 200'000);
        EXPECT_EQ(entries[0].Impulses, 3);
        EXPECT_DOUBLE_EQ(entries[0].Cost, 3 * 1.5 + 2.6);
        std::vector<std::string> texts;
        for (const auto& s : ReadRecords<StateChangeRecord>(program.str() + "/Status.dat")) texts.push_back(s.StateText);
        EXPECT_EQ(texts, (std::vector<std::string>{"Spojeno", "Odpojeno", "Nepřipojeno"}));
        const auto sounds = Lines("SOUND");
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "SOUND\tconnect.wav"), 1);
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "SOUND\timpulse.wav"), 2);
        EXPECT_TRUE(errors.empty());
    }
}

// The entry of a live call is deleted from outside: the call is recorded as ended at the poll
// that no longer finds the entry, never freed unrecorded.
TEST_F(ChargingTest, ACallWhoseEntryIsDeletedIsRecordedUpToThatPoll) {
    ras::Update([](ras::State& s) {
        s.entries.push_back(NamedEntry("Firma"));
        return true;
    });
    Start("[Setting]\r\nGetSound=0\r\n");
    SetState(RASCS_Connected);
    clock.advance(1000);
    const int64_t start = DateTimeToMSecs(Now());
    clock.advance(129'000);
    ras::Update([](ras::State& s) {
        std::erase_if(s.entries, [](const ras::Entry& e) { return e.name == kEntry; });
        return true;
    });
    clock.advance(1000);
    ASSERT_EQ(desk->RasConnectionsList.Count(), 1);
    const auto entries = ReadRecords<ConnectionRecord>(program.str() + "/Entry.dat");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].EntryName, kEntry);
    EXPECT_EQ(DateTimeToMSecs(entries[0].StartTime), start);
    EXPECT_EQ(DateTimeToMSecs(entries[0].Duration), 130'000);
    EXPECT_EQ(entries[0].Impulses, 2);
    EXPECT_DOUBLE_EQ(entries[0].Cost, 2 * 1.5 + 2.6);
    EXPECT_FALSE(std::filesystem::exists(program / "Tmp.dat"));
    ASSERT_EQ(desk->Sums.size(), 1u);
    EXPECT_EQ(desk->Sums[0].EntryName, "Firma");
}

// A TimeForConnection whose milliseconds no timer or date arithmetic holds is refused at the
// start, as a negative limit is; no call is then recorded decades before it began.
TEST_F(ChargingTest, ATimeForConnectionBeyondAnyPeriodIsRefusedAtTheStart) {
    Start("[Setting]\r\nGetSound=0\r\nTimeForConnection=2147483647\r\n");
    EXPECT_EQ(errors, (std::vector<std::string>{"Hodnota musí být > 0"}));
    EXPECT_EQ(desk->Setting.TimeForConnection, 0);
    EXPECT_FALSE(desk->SettingsLoaded);
    SetState(RASCS_Connected);
    clock.advance(1000);
    clock.advance(30'000);
    Drop();
    clock.advance(1000);
    for (const auto& r : ReadRecords<ConnectionRecord>(program.str() + "/Entry.dat")) {
        EXPECT_GE(r.StartTime, EncodeDate(2026, 12, 14));
        EXPECT_LT(DateTimeToMSecs(r.Duration), 60'000);
    }
}

static std::vector<std::string> StateTexts(const std::string& program) {
    std::vector<std::string> texts;
    for (const auto& s : ReadRecords<StateChangeRecord>(program + "/Status.dat")) texts.push_back(s.StateText);
    return texts;
}

namespace {

// Scripted answers given late: before the box whose caption or text holds a pattern is
// answered, what the event loop does meanwhile runs (timers and polls on the virtual clock, a
// close, a signal).
class LatePrompts : public TScriptedPrompts {
public:
    void During(const std::string& pattern, std::function<void()> meanwhile) {
        waits_.push_back({pattern, std::move(meanwhile)});
    }
    MsgResult messageBox(const MsgBoxRequest& r) override {
        for (auto& w : waits_) {
            if (!w.meanwhile || (r.caption.find(w.pattern) == std::string::npos &&
                                 r.text.find(w.pattern) == std::string::npos))
                continue;
            const auto meanwhile = std::move(w.meanwhile);
            w.meanwhile = nullptr;
            meanwhile();
            break;
        }
        return TScriptedPrompts::messageBox(r);
    }

private:
    struct Wait {
        std::string pattern;
        std::function<void()> meanwhile;
    };
    std::vector<Wait> waits_;
};

// What a kill leaves of the record files: each file's bytes at that moment, or none.
struct Leftover {
    bool taken = false;
    std::optional<std::string> entry, tmp;
};

// The charging set-up with waits made real: boxes answered late and the disconnection sound
// lasting while the virtual clock moves on inside it.
class WaitsTest : public ChargingTest {
protected:
    WaitsTest() { Reset(); }
    ~WaitsTest() override { SetPlatformEventHook("SOUND", nullptr); }

    // A fresh run: no program, no line, no record files, new answers.
    void Reset() {
        bar.reset();
        desk.reset();
        Drop();
        for (const char* f : {"Entry.dat", "Entry.dat.torn", "Tmp.dat", "Status.dat"})
            std::filesystem::remove(program / f);
        late = std::make_shared<LatePrompts>();
        SetPromptService(late);
        SetPlatformEventHook("SOUND", nullptr);
        Journal().clear();
    }
    // While the named sound plays for the first time, `meanwhile` runs.
    void DuringSound(const std::string& file, std::function<void()> meanwhile) {
        SetPlatformEventHook("SOUND", [file, meanwhile = std::move(meanwhile)](const std::vector<std::string>& f) mutable {
            if (f.empty() || f[0] != file || !meanwhile) return;
            std::exchange(meanwhile, nullptr)();
        });
    }
    Leftover KillNow() const {
        Leftover left;
        left.taken = true;
        for (auto [name, slot] : {std::pair{"Entry.dat", &left.entry}, std::pair{"Tmp.dat", &left.tmp}})
            if (std::filesystem::exists(program / name)) *slot = zuvtest::ReadFile(program / name);
        return left;
    }
    // A wait that lasts three seconds on the clock, with the program killed at their end.
    std::function<void()> KillInside(Leftover& left) {
        return [this, &left] {
            clock.advance(3000);
            left = KillNow();
        };
    }
    // A call counted for 30 s, then its line goes down.
    void CallDropped(const std::string& ini) {
        Start(ini);
        SetState(RASCS_Connected);
        clock.advance(31'000);
        Drop();
        clock.advance(1000);
    }
    // The calls in "Entry.dat" once the program started again on what the kill left (the
    // recovery question answered Yes).
    size_t RecordsAfterRestart(const Leftover& left) {
        bar.reset();
        desk.reset();
        SetPlatformEventHook("SOUND", nullptr);
        for (auto [name, bytes] : {std::pair{"Entry.dat", left.entry}, std::pair{"Tmp.dat", left.tmp}}) {
            if (bytes) zuvtest::WriteFile(program / name, *bytes);
            else std::filesystem::remove(program / name);
        }
        auto answers = std::make_shared<TScriptedPrompts>();
        answers->addAnswer("Pravděpodobně", "Yes");
        SetPromptService(answers);
        Start("[Setting]\r\nGetSound=0\r\n");
        return ReadRecords<ConnectionRecord>(program.str() + "/Entry.dat").size();
    }
    // A record file whose last write was cut short: a name and nothing after it.
    void TearEntryDat() { zuvtest::WriteFile(program / "Entry.dat", std::string("\x06\x03" "abc", 5)); }
    size_t Records() const { return ReadRecords<ConnectionRecord>(program.str() + "/Entry.dat").size(); }
    // The notices journalled with this text.
    size_t NoticesWith(const std::string& text) const {
        const auto lines = Lines("NOTICE");
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find("\t" + text + "\t") != std::string::npos;
        }));
    }
    // The one time band of every day runs from 0:00 to the minute `to` ("H:MM"), in 60-second
    // impulses at 1.50: an impulse after that minute has no tariff.
    static void SaveBandTo(const std::string& to) {
        TarifHeader header;
        for (int list = 2; list <= 9; ++list) {
            TGridData day(4, 2);
            const char* cells[] = {"0:00", to.c_str(), "60", "1,50"};
            for (int col = 0; col < 4; ++col) day.SetCell(col, 1, cells[col]);
            SaveTarif(list, &day, header, TTarifName::CommonTarif());
        }
    }
    static std::string BandToThisMinute() {
        const DateTimeParts now = DecodeDateTime(Now());
        return std::to_string(now.hour) + ":" + (now.minute < 10 ? "0" : "") + std::to_string(now.minute);
    }

    std::shared_ptr<LatePrompts> late;
};

}  // namespace

// The program killed inside a wait that follows a record (a sound, a box): at the next start
// the call is in "Entry.dat" exactly once, neither lost nor recovered a second time.
TEST_F(WaitsTest, AKillInsideAWaitLeavesTheCallRecordedOnceAtTheNextStart) {
    struct Case {
        const char* name;
        std::function<void(Leftover&)> run;  // runs the program up to and through the kill
    } cases[] = {
        {"drop: the disconnection sound",
         [this](Leftover& left) {
             DuringSound("end.wav", KillInside(left));
             CallDropped("[Setting]\r\nCheckDisconnection=1\r\nGetSound=1\r\nSoundOdpojeni=end.wav\r\n");
         }},
        {"drop: the box of a torn record file, before the append",
         [this](Leftover& left) {
             late->During("nekončil celým záznamem", KillInside(left));
             TearEntryDat();
             CallDropped("[Setting]\r\nGetSound=0\r\n");
         }},
        {"start-up: the box saying the recovered record was saved",
         [this](Leftover& left) {
             WriteConnectionRecord(TConnectionTimes{kEntry, EncodeDateTime(2026, 12, 1, 10, 0, 0), 0}, 3, true, 4.5, 0);
             late->addAnswer("Pravděpodobně", "Yes");
             late->During("Informace byly uloženy", KillInside(left));
             Start("[Setting]\r\nGetSound=0\r\n");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        Leftover at;
        c.run(at);
        ASSERT_TRUE(at.taken);
        EXPECT_EQ(RecordsAfterRestart(at), 1u);
    }
}

// Closing with a call up records it and stops its counting at once: a wait inside the close
// (a torn record file's box, the disconnection sound) with polls and impulses falling due
// neither records it again, nor adds it to the sums twice, nor leaves "Tmp.dat" behind.
TEST_F(WaitsTest, ACallRecordedByTheCloseStopsCountingWhileTheCloseWaits) {
    struct Case {
        const char* name;
        const char* ini;
        uint32_t state;                 // the state in which the call counts
        std::function<void()> arrange;  // sets up the wait, and what happens inside it
    } cases[] = {
        {"a torn record file's box; the line drops and polls run", "[Setting]\r\nGetSound=0\r\n", RASCS_Connected,
         [this] {
             TearEntryDat();
             late->During("nekončil celým záznamem", [this] {
                 Drop();
                 clock.advance(130'000);
             });
         }},
        {"the disconnection sound; impulses fall due", "[Setting]\r\nCheckDisconnection=1\r\nGetSound=1\r\nSoundOdpojeni=end.wav\r\n",
         RASCS_Connected, [this] { DuringSound("end.wav", [this] { clock.advance(130'000); }); }},
        {"a torn record file's box; the call counted from authentication gets connected and polls run",
         "[Setting]\r\nGetSound=0\r\n", RASCS_Authenticate,
         [this] {
             TearEntryDat();
             late->During("nekončil celým záznamem", [this] {
                 SetState(RASCS_Connected);
                 clock.advance(130'000);
             });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        SaveSums({TSuma(kEntry, "1.12.2026", 55.0 / 1440.0, 55, 82.5, 0)});
        Start(c.ini);
        SetState(c.state);
        clock.advance(31'000);  // counting for 30 s: the first impulse
        c.arrange();
        late->addAnswer("Máte aktivní připojení", "Yes");
        desk->close();

        const auto entries = ReadRecords<ConnectionRecord>(program.str() + "/Entry.dat");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].Impulses, 1);
        EXPECT_DOUBLE_EQ(entries[0].Cost, 1.5);
        EXPECT_FALSE(std::filesystem::exists(program / "Tmp.dat"));
        ASSERT_EQ(desk->Sums.size(), 1u);
        EXPECT_EQ(desk->Sums[0].TotalImpulses, 56);
        EXPECT_DOUBLE_EQ(desk->Sums[0].TotalCost, 82.5 + 1.5);
        EXPECT_FALSE(desk->RasConnectionsList.Items(0)->Connected);
    }
}

namespace {

// Runs `signalled` when SIGTERM reaches the program's termination handler.
std::function<void()> g_signalled;

// Sends SIGTERM to this process and runs the event loop until its handler has run.
void SignalAndPump() {
    bool ran = false;
    const auto handler = std::exchange(g_signalled, [&ran, next = g_signalled] {
        ran = true;
        if (next) next();
    });
    ::raise(SIGTERM);
    for (int i = 0; i < 1000 && !ran; ++i) QCoreApplication::processEvents();
    g_signalled = handler;
    EXPECT_TRUE(ran);
}

}  // namespace

// SIGTERM while a poll's or an impulse's handler waits in the box about a time without a
// tariff: the close runs inside the box and records the call; the handler, going on after the
// box, writes no "Tmp.dat" that the next start would record a second time.
TEST_F(WaitsTest, ASignalWhileAHandlerWaitsRecordsTheCallOnce) {
    // The program's termination handler closes the main window.
    InstallTerminationHandler([] {
        if (g_signalled) g_signalled();
    });
    g_signalled = [this] { desk->close(); };
    struct Case {
        const char* name;
        bool bandHoldsTheStart;  // the one time band of every day, from 0:00, ends with this minute
        int impulses;            // counted when the close records the call
        std::vector<std::string> states;  // in "Status.dat" after the close
    } cases[] = {
        // The impulse whose pricing has no band is counted (at price 0) before its box shows.
        {"the call's start (poll)", false, 1, {}},
        {"the call's second impulse", true, 2, {"Spojeno"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        const DateTimeParts now = DecodeDateTime(Now());
        ASSERT_GE(now.hour, 2);
        SaveBandTo(c.bandHoldsTheStart ? BandToThisMinute() : "1:00");
        late->During("Pro tento čas není nadefinován tarif!", [] { SignalAndPump(); });
        late->addAnswer("Máte aktivní připojení", "Yes");
        Start("[Setting]\r\nGetSound=0\r\n");
        SetState(RASCS_Connected);
        clock.advance(1000);
        clock.advance(120'000);  // the impulse a minute later falls outside the band

        const auto entries = ReadRecords<ConnectionRecord>(program.str() + "/Entry.dat");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].Impulses, c.impulses);
        EXPECT_FALSE(std::filesystem::exists(program / "Tmp.dat"));
        EXPECT_FALSE(desk->RasConnectionsList.Items(0)->Connected);
        // The start interrupted by the close tells no state after it.
        EXPECT_EQ(StateTexts(program.str()), c.states);
        // The line goes down after the close: nothing more is recorded.
        Drop();
        clock.advance(1000);
        EXPECT_EQ(Records(), 1u);
        EXPECT_EQ(late->unusedAnswers(), 0u);
    }
    g_signalled = nullptr;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) std::signal(sig, SIG_DFL);
}

// The connect-time mail check waits on a server that never answers; the call ends meanwhile. The
// polls in the wait see the end: the call is recorded as it was, and the row and the status show
// the end at once.
TEST_F(ChargingTest, ACallEndingWhileTheConnectTimeMailCheckWaitsIsRecordedWithItsRealEnd) {
    Start("[Setting]\r\nGetSound=0\r\n");
    int64_t start = 0;
    std::string rowInWait, statusInWait;
    StallConnectTimeCheck(300'000, [&] {
        const int64_t now = DateTimeToMSecs(Now());
        if (now == start + 3500) Drop();  // the line drops 3.5 s after counting started
        if (now == start + 10'000) {
            rowInWait = Cell(5);
            statusInWait = desk->StatusBar1->currentMessage().toStdString();
        }
    });
    SetState(RASCS_Authenticate);
    clock.advance(1000);  // counting starts
    start = DateTimeToMSecs(Now());
    SetState(RASCS_Connected);
    clock.advance(1000);  // connected: the check begins and waits

    EXPECT_GT(mailScript->opens, 0);  // the check did wait on the server
    EXPECT_EQ(rowInWait, "Nepřipojeno");
    EXPECT_EQ(statusInWait, "Aktuálně připojeno: 0");
    const auto entries = ReadRecords<ConnectionRecord>(program.str() + "/Entry.dat");
    ASSERT_EQ(entries.size(), 1u);
    // Seen gone by the poll at 4 s: one impulse of the graded 120 s, no set-up fee yet.
    EXPECT_EQ(DateTimeToMSecs(entries[0].Duration), 4000);
    EXPECT_EQ(entries[0].Impulses, 1);
    EXPECT_DOUBLE_EQ(entries[0].Cost, 1.5);
    EXPECT_EQ(StateTexts(program.str()),
              (std::vector<std::string>{"Probíhá ověřování", "Spojeno", "Odpojeno", "Nepřipojeno"}));
    EXPECT_FALSE(std::filesystem::exists(program / "Tmp.dat"));
}

// The entry of a counting call is deleted, from the launcher or by the service: the call is
// recorded, and its row and the state records tell its end.
TEST_F(ChargingTest, ACallWhoseEntryIsDeletedEndsWithItsEndStates) {
    struct Case {
        const char* name;
        std::function<void()> remove;
    };
    const Case cases[] = {
        {"Smazat in the launcher",
         [this] {
             QTreeWidgetItem* node = desk->TreeView1->topLevelItem(0)->child(0);
             desk->TreeView1->setCurrentItem(node);
             desk->TreeView1Click();
             prompts->addAnswer("se má vymazat", "Yes");
             desk->Smazat1Click();
         }},
        {"deleted by the service",
         [this] {
             ras::Update([](ras::State& s) {
                 std::erase_if(s.entries, [](const ras::Entry& e) { return e.name == kEntry; });
                 return true;
             });
             clock.advance(1000);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bar.reset();
        desk.reset();
        for (const char* f : {"Entry.dat", "Status.dat", "Tmp.dat"}) std::filesystem::remove(program / f);
        ras::Update([](ras::State& s) {
            s = ras::State();
            s.entries.push_back(NamedEntry(kEntry));
            s.entries.push_back(NamedEntry("Firma"));
            return true;
        });
        Start("[Setting]\r\nGetSound=0\r\n");
        SetState(RASCS_Connected);
        clock.advance(1000);
        clock.advance(29'500);
        c.remove();
        clock.advance(500);
        ASSERT_EQ(desk->RasConnectionsList.Count(), 1);
        EXPECT_EQ(ReadRecords<ConnectionRecord>(program.str() + "/Entry.dat").size(), 1u);
        EXPECT_EQ(StateTexts(program.str()), (std::vector<std::string>{"Spojeno", "Odpojeno", "Nepřipojeno"}));
        EXPECT_EQ(Cell(5), "Nepřipojeno");
        for (int col = 1; col <= 4; ++col) EXPECT_EQ(Cell(col), "") << col;
        EXPECT_FALSE(std::filesystem::exists(program / "Tmp.dat"));
        clock.advance(5000);  // later polls leave the row as it is
        EXPECT_EQ(Cell(5), "Nepřipojeno");
        EXPECT_TRUE(errors.empty());
    }
}

// The call ends while the box of its start's pricing waits (no tariff band for the moment): the
// end is recorded then, and the start's handler writes no call in progress after it.
TEST_F(ChargingTest, ACallEndingWhileItsStartsBoxWaitsLeavesNoCallInProgress) {
    TarifHeader header;
    for (int list = 2; list <= 9; ++list) {
        TGridData day(6, 2);
        const char* cells[] = {"0:00", "0:01", "60", "1,50", "", ""};
        for (int c = 0; c < 6; ++c) day.SetCell(c, 1, cells[c]);
        SaveTarif(list, &day, header, TTarifName::CommonTarif());
    }
    auto late = std::make_shared<LatePrompts>();
    SetPromptService(late);
    late->During("není nadefinován tarif", [this] {
        Drop();
        clock.advance(5000);
    });
    Start("[Setting]\r\nGetSound=0\r\n");
    SetState(RASCS_Connected);
    clock.advance(1000);
    EXPECT_EQ(Lines("BOX").size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(program / "Tmp.dat"));
    EXPECT_EQ(ReadRecords<ConnectionRecord>(program.str() + "/Entry.dat").size(), 1u);
    EXPECT_EQ(Cell(1), "");
    EXPECT_EQ(Cell(5), "Nepřipojeno");
}

// The impulse warning's sound plays synchronously; the next impulse falls due while it plays and
// arms the warning for the impulse after it, which then sounds as well.
TEST_F(ChargingTest, ARedialWhileTheDisconnectionSoundPlaysTellsTheEndFirstAndKeepsTheNewCallsWarning) {
    Start("[Setting]\r\nCheckDisconnection=1\r\nCheckImpuls=1\r\nSoundOdpojeni=end.wav\r\n"
          "SoundImpuls=impulse.wav\r\nImpulsTime=5\r\n");
    SetState(RASCS_Connected);
    clock.advance(30'000);
    bool redialled = false;
    SetPlatformEventHook("SOUND", [&](const std::vector<std::string>& fields) {
        if (redialled || fields.empty() || fields[0] != "end.wav") return;
        redialled = true;
        SetState(RASCS_Connected);  // the line is up again before the sound has ended
        clock.advance(2000);
    });
    Drop();
    clock.advance(1000);
    ASSERT_TRUE(redialled);
    // The ended call's end states come before the new call's.
    EXPECT_EQ(StateTexts(program.str()), (std::vector<std::string>{"Spojeno", "Odpojeno", "Nepřipojeno", "Spojeno"}));
    SetPlatformEventHook("SOUND", nullptr);
    Journal().clear();
    // The new call's first impulse falls due at 120 s: its warning 5 s before it.
    clock.advance(118'000);
    const auto sounds = Lines("SOUND");
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "SOUND\timpulse.wav"), 1);
}

TEST_F(ChargingTest, AnImpulseWhileTheWarningSoundsKeepsTheNextWarning) {
    Start("[Setting]\r\nCheckImpuls=1\r\nSoundImpuls=impulse.wav\r\nSoundPripojeni=connect.wav\r\nImpulsTime=5\r\n");
    bool played = false;
    SetPlatformEventHook("SOUND", [&](const std::vector<std::string>& fields) {
        if (played || fields.empty() || fields[0] != "impulse.wav") return;
        played = true;
        clock.advance(6000);  // the sound lasts past the impulse at 120 s
    });
    SetState(RASCS_Connected);
    clock.advance(1000);
    const int64_t start = DateTimeToMSecs(Now());
    clock.advance(start + 176'000 - DateTimeToMSecs(Now()));
    SetPlatformEventHook("SOUND", nullptr);
    const auto sounds = Lines("SOUND");
    // Warned at 115 s and, 5 s before the impulse at 180 s, at 175 s.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "SOUND\timpulse.wav"), 2);
    EXPECT_EQ(Cell(1), "2");
}

// A nested poll during the disconnection sound of a dropped call: the call ends with its end
// states in order, and the notice after the sound shows the call as it was.
TEST_F(WaitsTest, PollsInsideTheDisconnectionSoundLeaveTheEndToItsOwnChange) {
    DuringSound("end.wav", [this] { clock.advance(5000); });
    CallDropped("[Setting]\r\nCheckDisconnection=1\r\nGetSound=1\r\nSoundOdpojeni=end.wav\r\nGetMessage=1\r\n"
                "MessageOdpojeni=Konec\r\n");
    EXPECT_EQ(StateTexts(program.str()), (std::vector<std::string>{"Spojeno", "Odpojeno", "Nepřipojeno"}));
    ASSERT_NE(InfoMessageForm, nullptr);
    EXPECT_EQ(InfoMessageForm->Edit2->text().toStdString(), "0:00:31");
    EXPECT_EQ(Cell(5), "Nepřipojeno");
    EXPECT_EQ(Records(), 1u);
}

// A counting call whose entry the service removes is ended by the rebuild, and its disconnection
// sound lasts 30 s. Another call that drops at the start of that sound is seen by the polls inside
// it: recorded with its real end, one impulse and no set-up fee.
TEST_F(WaitsTest, PollsGoOnWhileTheEndOfARemovedEntrysCallWaits) {
    AddEntries({"Firma"});
    Start("[Setting]\r\nCheckDisconnection=1\r\nGetSound=1\r\nSoundOdpojeni=end.wav\r\n");
    SetState(RASCS_Connected);
    SetState("Firma", RASCS_Connected);
    clock.advance(1000);  // both calls count
    clock.advance(100'000);
    DuringSound("end.wav", [this] {
        Drop();
        clock.advance(30'000);
    });
    ras::Update([](ras::State& s) {
        std::erase_if(s.entries, [](const ras::Entry& e) { return e.name == "Firma"; });
        return true;
    });
    clock.advance(1000);
    const auto entries = ReadRecords<ConnectionRecord>(program.str() + "/Entry.dat");
    ASSERT_EQ(entries.size(), 2u);
    const ConnectionRecord& praha = entries[0].EntryName == kEntry ? entries[0] : entries[1];
    EXPECT_EQ(praha.EntryName, kEntry);
    EXPECT_LE(DateTimeToMSecs(praha.Duration), 103'000);
    EXPECT_EQ(praha.Impulses, 1);
    EXPECT_DOUBLE_EQ(praha.Cost, 1.5);
    EXPECT_FALSE(desk->RasConnectionsList.FindByName(kEntry)->Connected);
}

// The line drops inside a wait of a limit or an impulse warning and is dialled again: what comes
// after the wait is for the call that reached the limit or the impulse only, so the new call is
// neither hung up nor shown in that call's notice.
TEST_F(WaitsTest, WhatFollowsALimitOrWarningSoundIsForItsOwnCallOnly) {
    struct Case {
        const char* name;
        const char* keys;
        const char* sound;
        int64_t soundAt;  // ms of counting when the sound plays
    } cases[] = {
        {"limit, hung up at once", "SetLimit=1\r\nLimitWarning=0\r\nLimitDisconnecting=1", "limit.wav", 60'000},
        {"limit, hung up after the countdown", "SetLimit=1\r\nLimitWarning=0\r\nLimitWarningAndDisconnecting=1",
         "limit.wav", 60'000},
        {"limit, warning notice", "SetLimit=1\r\nLimitWarning=1", "limit.wav", 60'000},
        {"impulse warning", "CheckImpuls=1\r\nImpulsTime=5", "impulse.wav", 115'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        DuringSound(c.sound, [this] {
            Drop();
            clock.advance(2000);
            SetState(RASCS_Connected);  // dialled again
            clock.advance(2000);
        });
        Start(std::string("[Setting]\r\nGetSound=1\r\nSoundLimit=limit.wav\r\nSoundImpuls=impulse.wav\r\n"
                          "LimitTime=1\r\nGetMessage=1\r\nMessageLimit=Limit!\r\nMessageImpuls=Impuls!\r\n") +
              c.keys + "\r\n");
        SetState(RASCS_Connected);
        clock.advance(1000);  // counting starts
        clock.advance(c.soundAt);
        clock.advance(12'000);  // past any countdown
        EXPECT_TRUE(LineUp(kEntry));
        EXPECT_TRUE(desk->RasConnectionsList.FindByName(kEntry)->Connected);
        for (const auto& l : Lines("NOTICE")) {
            EXPECT_EQ(l.find("\tLimit!\t"), std::string::npos) << l;
            EXPECT_EQ(l.find("\tImpuls!\t"), std::string::npos) << l;
        }
        EXPECT_EQ(Records(), 1u);
    }
}

// The record file cannot be written when the close records the calls ("Ano"): the failure is
// shown, the program still ends, and the call stays in "Tmp.dat" for the next start.
TEST_F(WaitsTest, ACloseWhoseRecordingFailsStillEnds) {
    Start("[Setting]\r\nGetSound=0\r\n");
    SetState(RASCS_Connected);
    clock.advance(31'000);
    std::filesystem::create_directory(program / "Entry.dat");  // no record can be appended
    late->addAnswer("Máte aktivní připojení", "Yes");
    EXPECT_TRUE(desk->close());
    EXPECT_FALSE(desk->isVisible());
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(program / "Tmp.dat"));
    EXPECT_FALSE(desk->RasConnectionsList.FindByName(kEntry)->Connected);
}

// The drop's "není číslo" box (the amount cell does not read) waits, and the entry is dialled
// again meanwhile: the ended call is recorded with its own times, and the new call keeps its row.
TEST_F(WaitsTest, ARedialInsideTheDropsBoxLeavesTheEndedCallItsOwnTimesAndTheNewCallItsRow) {
    late->During("není číslo", [this] {
        SetState(RASCS_Connected);
        clock.advance(2000);
    });
    Start("[Setting]\r\nGetSound=0\r\n");
    SetState(RASCS_Connected);
    clock.advance(31'000);
    bar->StrGrid.SetCell(2, 1, "x");
    Drop();
    clock.advance(1000);
    const auto entries = ReadRecords<ConnectionRecord>(program.str() + "/Entry.dat");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(DateTimeToMSecs(entries[0].Duration), 31'000);
    EXPECT_TRUE(desk->RasConnectionsList.FindByName(kEntry)->Connected);
    EXPECT_EQ(Cell(1), "1");
    EXPECT_EQ(Cell(2), "1,5");
    // The new call's record in progress stays, for a kill before its next impulse.
    const auto inProgress = ReadRecords<ConnectionRecord>(program.str() + "/Tmp.dat");
    ASSERT_EQ(inProgress.size(), 1u);
    EXPECT_GT(inProgress[0].StartTime, entries[0].StartTime);
    EXPECT_EQ(inProgress[0].Impulses, 1);
}

// ---- A handler takes its step whole before it waits ----

// The call ends while its connect-time mail check waits (for 5 minutes on a server that answers
// nothing): the drop switched the watcher's timer off, and it stays off after the check, so no
// check of the watcher asks to dial a line that has gone.
TEST_F(ChargingTest, TheWatchersTimerStaysOffWhenItsCallEndsInsideTheConnectTimeCheck) {
    Start("[Setting]\r\nGetSound=0\r\n[SettingMail]\r\nCheckMail=1\r\n");
    int turns = 0;
    StallConnectTimeCheck(300'000, [&] {
        if (++turns == 16) Drop();  // 4 s into the check
    });
    SetState(RASCS_Connected);
    clock.advance(1000);  // counting starts, and the check waits and ends
    ASSERT_GT(mailScript->opens, 0);
    ASSERT_NE(MailForm, nullptr);
    EXPECT_FALSE(MailForm->Watcher.Timer.Enabled());
    for (const auto& l : Lines("MAILTIMER")) EXPECT_EQ(l, "MAILTIMER\t0");
    clock.advance(75'000);
    for (const auto& box : Lines("BOX")) EXPECT_EQ(box.find("Není aktivní žádné připojení"), std::string::npos) << box;
    EXPECT_EQ(ReadRecords<ConnectionRecord>(program.str() + "/Entry.dat").size(), 1u);
}

// The watcher's check falls due while the disconnection sound plays: the drop switched its timer
// off before the sound, so nothing of the watcher runs for the ended call.
TEST_F(WaitsTest, TheWatchersTimerIsOffBeforeTheDisconnectionSound) {
    Start("[Setting]\r\nCheckDisconnection=1\r\nGetSound=1\r\nSoundOdpojeni=end.wav\r\n[SettingMail]\r\nCheckMail=1\r\n");
    StallConnectTimeCheck(500, [] {});
    SetState(RASCS_Connected);
    clock.advance(1000);  // the connect-time check fails at once and the timer runs
    ASSERT_NE(MailForm, nullptr);
    ASSERT_TRUE(MailForm->Watcher.Timer.Enabled());
    clock.advance(30'000);
    const int opens = mailScript->opens;
    bool timerOnInSound = true;
    DuringSound("end.wav", [&] {
        timerOnInSound = MailForm->Watcher.Timer.Enabled();
        clock.advance(70'000);  // the watcher's minute passes inside the sound
    });
    Drop();
    clock.advance(1000);
    EXPECT_FALSE(timerOnInSound);
    EXPECT_EQ(mailScript->opens, opens);
    for (const auto& box : Lines("BOX")) EXPECT_EQ(box.find("Není aktivní žádné připojení"), std::string::npos) << box;
    EXPECT_EQ(Records(), 1u);
}

// "Status.dat" ends in a torn record, and its box waits while the line drops: the state that
// met the box is written before it, so the states, the row and the status line tell the drop
// last.
TEST_F(WaitsTest, AStateToldInsideTheTornStatusFilesBoxComesAfterTheStateThatMetIt) {
    zuvtest::WriteFile(program / "Status.dat", std::string("\x06\x03" "abc", 5));
    late->During("nekončil celým záznamem", [this] {
        Drop();
        clock.advance(2000);
    });
    Start("[Setting]\r\nGetSound=0\r\n");
    SetState(RASCS_Connected);
    clock.advance(1000);
    EXPECT_EQ(Lines("BOX").size(), 1u);
    EXPECT_EQ(StateTexts(program.str()), (std::vector<std::string>{"Spojeno", "Odpojeno", "Nepřipojeno"}));
    EXPECT_EQ(Cell(5), "Nepřipojeno");
    EXPECT_EQ(bar->StatusText(), std::string(kEntry) + " - Nepřipojeno");
    clock.advance(5000);  // later polls leave them as they are
    EXPECT_EQ(Cell(5), "Nepřipojeno");
    EXPECT_EQ(Records(), 1u);
}

// The impulse at 60 s falls outside the only time band, and its box stays open 130 s: that
// impulse is counted once, at price 0, and no further impulse falls due however long the box
// waits.
TEST_F(WaitsTest, AnImpulseWithoutATariffIsCountedOnceWhileItsBoxWaits) {
    SaveBandTo(BandToThisMinute());
    late->During("není nadefinován tarif", [this] { clock.advance(130'000); });
    Start("[Setting]\r\nGetSound=0\r\n");
    SetState(RASCS_Connected);
    clock.advance(1000);
    clock.advance(60'000);  // the second impulse: no band holds it
    EXPECT_EQ(Lines("BOX").size(), 1u);
    EXPECT_EQ(Cell(1), "2");
    EXPECT_EQ(Cell(2), "1,5");
    clock.advance(200'000);
    Drop();
    clock.advance(1000);
    const auto entries = ReadRecords<ConnectionRecord>(program.str() + "/Entry.dat");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Impulses, 2);
    EXPECT_DOUBLE_EQ(entries[0].Cost, 1.5 + 2.6);  // the set-up fee: the call lasted past 119 s
    EXPECT_EQ(Lines("BOX").size(), 1u);
}

// The impulse warning's sound lasts past the next impulse's warning: that warning plays no
// second sound over it and shows its notice at once; the first shows its own once its sound
// has ended. One warning sound at a time, and every warning's notice.
TEST_F(WaitsTest, AWarningFallingDueInsideTheLastWarningsSoundShowsItsNoticeWithoutASecondSound) {
    int playing = 0, mostAtOnce = 0, played = 0;
    SetPlatformEventHook("SOUND", [&](const std::vector<std::string>& f) {
        if (f.empty() || f[0] != "impulse.wav") return;
        ++played;
        mostAtOnce = std::max(mostAtOnce, ++playing);
        if (played == 1) clock.advance(65'000);  // the first sound lasts past the impulse at 180 s
        --playing;
    });
    Start("[Setting]\r\nCheckImpuls=1\r\nGetSound=1\r\nSoundImpuls=impulse.wav\r\nImpulsTime=5\r\nGetMessage=1\r\n"
          "MessageImpuls=Impuls!\r\n");
    SetState(RASCS_Connected);
    clock.advance(1000);
    clock.advance(240'000);  // warnings at 115 s, 175 s (inside the first sound) and 235 s; the fourth impulse at 240 s
    SetPlatformEventHook("SOUND", nullptr);
    EXPECT_EQ(mostAtOnce, 1);
    EXPECT_EQ(played, 2);
    EXPECT_EQ(NoticesWith("Impuls!"), 3u);
    EXPECT_EQ(Cell(1), "4");
}

// The limit's "není číslo" box (the amount cell does not read) stays open past the next two
// limits: they are not told over it, so one sound, one box and one notice.
TEST_F(WaitsTest, ALimitFallingDueWhileTheLastLimitsBoxWaitsIsNotToldAgain) {
    late->During("není číslo", [this] { clock.advance(130'000); });
    Start("[Setting]\r\nGetSound=1\r\nSoundLimit=limit.wav\r\nSetLimit=1\r\nLimitTime=1\r\nLimitWarning=1\r\n"
          "GetMessage=1\r\nMessageLimit=Limit!\r\n");
    SetState(RASCS_Connected);
    clock.advance(1000);
    bar->StrGrid.SetCell(2, 1, "x");
    clock.advance(60'000);
    const auto sounds = Lines("SOUND");
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "SOUND\tlimit.wav"), 1);
    EXPECT_EQ(Lines("BOX").size(), 1u);
    EXPECT_EQ(NoticesWith("Limit!"), 1u);
    // The next limit after the box is told again.
    bar->StrGrid.SetCell(2, 1, "1,5");
    clock.advance(60'000);
    const auto later = Lines("SOUND");
    EXPECT_EQ(std::count(later.begin(), later.end(), "SOUND\tlimit.wav"), 2);
}

// The limit's sound lasts while the line drops and the entry is dialled again: the new call's
// first limit falls due inside that sound. It is the new call's own and is told, so with
// hang-up at the limit the new call is hung up then, not a whole period later.
TEST_F(WaitsTest, ANewCallsLimitFallingDueInsideTheLastCallsLimitSoundIsTold) {
    DuringSound("limit.wav", [this] {
        Drop();
        clock.advance(1000);
        SetState(RASCS_Connected);
        clock.advance(62'000);  // the new call's limit at 60 s
        EXPECT_FALSE(LineUp(kEntry));
    });
    Start("[Setting]\r\nGetSound=1\r\nSoundLimit=limit.wav\r\nSetLimit=1\r\nLimitTime=1\r\nLimitDisconnecting=1\r\n"
          "GetMessage=0\r\n");
    SetState(RASCS_Connected);
    clock.advance(1000);
    clock.advance(60'000);
    EXPECT_FALSE(LineUp(kEntry));
    EXPECT_EQ(Records(), 2u);
}

// The drop's box ("není číslo") waits while the entry is dialled again: the ended call's sound
// and notice are not given after the box, since the entry has a new call by then.
TEST_F(WaitsTest, NoDisconnectionSoundOrNoticeAfterABoxInsideWhichTheEntryWasDialledAgain) {
    late->During("není číslo", [this] {
        SetState(RASCS_Connected);
        clock.advance(2000);
    });
    Start("[Setting]\r\nCheckConnection=0\r\nCheckDisconnection=1\r\nGetSound=1\r\nSoundOdpojeni=end.wav\r\n"
          "GetMessage=1\r\nMessageOdpojeni=Konec\r\n");
    SetState(RASCS_Connected);
    clock.advance(31'000);
    bar->StrGrid.SetCell(2, 1, "x");
    Drop();
    clock.advance(1000);
    EXPECT_EQ(Lines("BOX").size(), 1u);
    EXPECT_EQ(Lines("SOUND"), std::vector<std::string>{});
    EXPECT_EQ(NoticesWith("Konec"), 0u);
    EXPECT_EQ(Records(), 1u);
    EXPECT_TRUE(desk->RasConnectionsList.FindByName(kEntry)->Connected);
}

// "Zuv.ini" refuses the close's write of the display modes, and the error's box waits 5 s of
// the clock while a line comes up. That box is one of the end's reports, shown when the end's
// steps are done, and no timer runs inside it: the line is neither counted nor recorded.
TEST_F(WaitsTest, TheClosesRefusedWriteIsReportedAtTheEndWithNothingRunningInsideItsBox) {
    Start("[Setting]\r\nGetSound=0\r\n");
    clock.advance(1000);
    namespace fs = std::filesystem;
    fs::permissions(program / "Zuv.ini", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    std::vector<std::string> reported;
    SetApplicationErrorHandler([&](const std::string& text) {
        reported.push_back(text);
        if (reported.size() > 1) return;
        SetState(RASCS_Connected);
        clock.advance(5000);
    });
    desk->close();
    EXPECT_EQ(reported, std::vector<std::string>{});
    bar.reset();
    desk.reset();
    fs::permissions(program / "Zuv.ini", fs::perms::owner_write, std::filesystem::perm_options::add);
    ASSERT_FALSE(reported.empty());
    for (const auto& r : reported) EXPECT_NE(r.find("Zuv.ini"), std::string::npos) << r;
    EXPECT_FALSE(fs::exists(program / "Tmp.dat"));
    EXPECT_EQ(StateTexts(program.str()), std::vector<std::string>{});
}

// A message queued for the window (here: the line drops and a poll sees it) runs in the
// pending messages the notice lets through first: the notice of a call that has ended then is
// not shown.
TEST_F(WaitsTest, TheConnectNoticeIsNotShownForACallThatEndedInThePendingMessages) {
    Start("[Setting]\r\nCheckConnection=1\r\nGetSound=0\r\nGetMessage=1\r\nMessagePripojeni=Start\r\n");
    SetState(RASCS_Connected);
    QTimer::singleShot(0, [this] {
        Drop();
        clock.advance(1000);
    });
    clock.advance(1000);
    Settle();
    for (const auto& l : Lines("NOTICE")) EXPECT_EQ(l.find("\tStart\t"), std::string::npos) << l;
    EXPECT_TRUE(InfoMessageForm == nullptr || !InfoMessageForm->isVisible());
    EXPECT_EQ(Records(), 1u);
}

// No band holds the start and the time to connect makes the first impulse negative: the step
// stops with error 14, and the pricing's box it held is shown before the error is reported.
TEST_F(WaitsTest, AStepEndedByAnErrorShowsTheBoxItHeldBeforeTheError) {
    SaveBandTo("1:00");
    size_t boxesAtTheError = 0;
    std::vector<std::string> reported;
    SetApplicationErrorHandler([&](const std::string& text) {
        boxesAtTheError = Lines("BOX").size();
        reported.push_back(text);
    });
    Start("[Setting]\r\nGetSound=0\r\nTimeForConnection=10\r\n");
    SetState(RASCS_Connected);
    clock.advance(1000);
    ASSERT_EQ(reported, (std::vector<std::string>{"Hodnota musí být > 0"}));
    EXPECT_EQ(boxesAtTheError, 1u);
    ASSERT_EQ(Lines("BOX").size(), 1u);
    EXPECT_NE(Lines("BOX")[0].find("Pro tento čas není nadefinován tarif!"), std::string::npos);
}

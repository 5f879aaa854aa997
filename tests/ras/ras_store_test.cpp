// The store's text form, plans and file handling.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>

#include "platform/ras/store.h"
#include "tests/ras/ras_test_util.h"

using namespace zuv::ras;
using namespace rastest;

namespace {

// An Entry with only its name set and every other field left at its default.
Entry Named(const std::string& name) {
    Entry e;
    e.name = name;
    return e;
}

// A state filled with awkward values: a name holding a backslash, quotes, '=' and brackets, UTF-8,
// control characters and newlines in text fields, an all-ones number, a connection with an
// explicit state, and failures with and without a count. A round trip through it catches escaping
// and range mistakes.
State SampleState() {
    State s;
    Entry e;
    e.name = "Připojení \\ \"zvláštní\" = [entry]";
    e.options = 0x8001;
    e.countryId = 42;
    e.countryCode = 420;
    e.areaCode = "2";
    e.phoneNumber = "97100100";
    e.ip = {10, 0, 0, 1};
    e.winsAlt = {255, 254, 253, 252};
    e.frameSize = 1006;
    e.script = "C:\\skripty\\a.scp";
    e.x25UserData = "line1\nline2\r\x01\x7f";
    e.reserved2 = 0xFFFFFFFF;
    e.plan = {{0, 2}, {500, 8192}};
    e.dial = {"555", "666", "novák", "p=a\\ss\nword", "DOM", true};
    s.entries.push_back(e);
    s.entries.push_back(Named("Druhé"));
    Connection c;
    c.entryName = e.name;
    c.handle = 0x10001;
    c.deviceType = "modem";
    c.userName = "novák";
    c.dialTime = zuv::EncodeDateTime(2024, 5, 1, 12, 30, 15, 250);
    c.explicitState = 8193;
    c.plan = e.plan;
    s.connections.push_back(c);
    s.devices.push_back({"isdn", "ISDN karta"});
    s.failures.push_back({"RasDialA", 676, 3});
    // A count of -1 is written as "count=always".
    s.failures.push_back({"LoadLibrary:rnaph.dll", 126, -1});
    s.nextHandle = 0x10002;
    return s;
}

TEST(RasStoreText, RoundTripsEveryField) {
    const State s = SampleState();
    const std::string text = Serialize(s);
    // The parsed state must equal the original field for field, through State's operator==.
    EXPECT_EQ(Parse(text), s);
    // Readable: one value a line, UTF-8 kept as it is.
    EXPECT_NE(text.find("\nname=Připojení \\\\ \"zvláštní\" = [entry]\n"), std::string::npos);
    EXPECT_NE(text.find("\ndial-time=2024-05-01 12:30:15.250\n"), std::string::npos);
    EXPECT_NE(text.find("\ncount=always\n"), std::string::npos);
}

// Every damaged text must throw StoreError with code 625; a text that parses adds a failure naming
// its case.
TEST(RasStoreText, DamagedTextsAreRejected) {
    const std::string good = Serialize(SampleState());
    // These cover truncation anywhere, a missing final newline, a wrong version header, trailing
    // sections, malformed values, missing required keys, keyless lines and unknown sections.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"no [end]", good.substr(0, good.find("[end]"))},
        {"last line unterminated", good.substr(0, good.size() - 1)},
        {"wrong header", "zuv-ras-store 2\n[end]\n"},
        {"text after end", good + "[entry]\n"},
        {"bad number", "zuv-ras-store 1\n[entry]\nname=A\nchannels=12x\n[end]\n"},
        {"bad address", "zuv-ras-store 1\n[entry]\nname=A\nip=1.2.3\n[end]\n"},
        {"bad escape", "zuv-ras-store 1\n[entry]\nname=A\\q\n[end]\n"},
        {"entry without name", "zuv-ras-store 1\n[entry]\nphone=1\n[end]\n"},
        {"connection without handle", "zuv-ras-store 1\n[connection]\nentry=A\n[end]\n"},
        {"bad time", "zuv-ras-store 1\n[connection]\nentry=A\nhandle=5\ndial-time=2024-13-01 00:00:00.000\n[end]\n"},
        {"bad plan", "zuv-ras-store 1\n[entry]\nname=A\nplan=0:1,\n[end]\n"},
        {"no key", "zuv-ras-store 1\n[entry]\nname\n[end]\n"},
        {"unknown section", "zuv-ras-store 1\n[modem]\n[end]\n"},
    };
    for (const auto& [what, text] : cases) {
        try {
            Parse(text);
            ADD_FAILURE() << what << ": accepted";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.code, 625u) << what;
        }
    }
    // A key of a later version is passed over.
    EXPECT_EQ(Parse("zuv-ras-store 1\n[entry]\nname=A\ncolour=blue\n[end]\n").entries.at(0).name, "A");
}

TEST(RasPlanText, ParsesSortsAndRejects) {
    // Steps are sorted by time, so "4000:8192,0:0,300:1" parses to 0:0, 300:1, 4000:8192.
    EXPECT_EQ(ParsePlan("4000:8192,0:0,300:1"), (Plan{{0, 0}, {300, 1}, {4000, 8192}}));
    EXPECT_EQ(FormatPlan(DefaultPlan()), "0:0,300:1,600:2,2000:3,2200:4,2500:5,3500:14,4000:8192");
    EXPECT_TRUE(ParsePlan("").empty());
    // Each rejects a missing part, a non-number, a negative value, an empty item or a state too
    // large.
    for (const char* bad : {"0", "0:", ":1", "a:1", "-5:1", "0:1,", "0:1,,2:3", "0:-1", "0:99999999999"})
        EXPECT_THROW(ParsePlan(bad), std::invalid_argument) << bad;
    // Before the first step the first state holds (a clock set back); after the last, the last.
    const Plan p = ParsePlan("100:2,200:5");
    // PlanState takes the last step at or before the time: -50 falls before 100 and gets 2, 150
    // gets 2, and exactly 200 gets 5.
    EXPECT_EQ(PlanState(p, -50), 2u);
    EXPECT_EQ(PlanState(p, 150), 2u);
    EXPECT_EQ(PlanState(p, 200), 5u);
    // An empty plan at 4000 gives 8192, the same state the default plan reaches at that time.
    EXPECT_EQ(PlanState({}, 4000), 8192u);
}

// Bare service names gain the "A" suffix and library names are lowercased. Lookup keys keep the
// name as given, so bare and "A" lookups stay separate keys.
TEST(RasFailureKeys, NameTheFunctionOnce) {
    EXPECT_EQ(FailureKey("RasDial"), "RasDialA");
    EXPECT_EQ(FailureKey("RasDialA"), "RasDialA");
    EXPECT_EQ(FailureKey("RasRenameEntry"), "RasRenameEntryA");
    EXPECT_EQ(FailureKey("LoadLibrary:RASAPI32.DLL"), "LoadLibrary:rasapi32.dll");
    EXPECT_EQ(FailureKey("GetProcAddress:RasRenameEntry"), "GetProcAddress:RasRenameEntry");
}

using RasStoreFiles = RasFixture;

TEST_F(RasStoreFiles, EveryWriteGivesTheFileALaterModificationTime) {
    // Readers cache by (inode, mtime, size), and inodes are reused: a new state must never
    // carry the mtime of an earlier one, even when the clock lags behind the last write
    // (file times tick coarsely, and clocks get set back).
    const std::string path = storeDir() + "/state";
    AddEntry("Firma");
    const auto mtimeNs = [&] {
        struct stat st;
        EXPECT_EQ(stat(path.c_str(), &st), 0);
        return st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec;
    };
    // UTIME_OMIT leaves the access time alone, while the modification time is set an hour past the
    // real clock, so each later write must still go beyond it.
    timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
    clock_gettime(CLOCK_REALTIME, &times[1]);
    times[1].tv_sec += 3600;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const long long ahead = mtimeNs();
    for (int i = 0; i < 3; ++i) {
        const long long before = mtimeNs();
        Update([](State& s) {
            s.nextHandle ^= 1;  // the same size every time
            return true;
        });
        // Each write must strictly raise the time over the one before, even starting from a future
        // mtime.
        EXPECT_GT(mtimeNs(), before) << "write " << i;
    }
    EXPECT_GT(mtimeNs(), ahead);
}

TEST_F(RasStoreFiles, ReadsSeeChangesMadeBehindTheirBack) {
    AddEntry("Firma");
    EXPECT_EQ(ReadState()->entries.size(), 1u);
    // Another writer (here: a file put in place directly) replaces the state.
    State other;
    other.entries.push_back(Named("Jiná"));
    other.entries.push_back(Named("Další"));
    zuvtest::WriteFile(storeDir() + "/new", Serialize(other));
    // The rename swaps in a new file, and ReadState must not keep answering from the state it read
    // before.
    ASSERT_EQ(std::rename((storeDir() + "/new").c_str(), (storeDir() + "/state").c_str()), 0);
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"Jiná", "Další"}));
}

TEST_F(RasStoreFiles, ABatchLooksAtTheFileOnceAndSeesItsOwnWrites) {
    AddEntry("Firma");
    auto replaceBehindTheBack = [&](const std::vector<std::string>& names) {
        State other;
        for (const std::string& n : names) other.entries.push_back(Named(n));
        zuvtest::WriteFile(storeDir() + "/new", Serialize(other));
        ASSERT_EQ(std::rename((storeDir() + "/new").c_str(), (storeDir() + "/state").c_str()), 0);
    };
    {
        // While the batch lives, reads reuse the state from its first look at the file.
        const ReadBatch batch;
        EXPECT_EQ(EntryNames(), std::vector<std::string>{"Firma"});
        replaceBehindTheBack({"Jiná"});
        EXPECT_EQ(EntryNames(), std::vector<std::string>{"Firma"}) << "one look per batch";
        // A write reads the file afresh, so the change behind the back is kept, and the batch
        // sees the write at once.
        AddEntry("Třetí");
        // "Jiná" shows that the write parsed the replaced file rather than the batch's cached
        // state, and the batch then returns the written state at once.
        EXPECT_EQ(EntryNames(), (std::vector<std::string>{"Jiná", "Třetí"}));
        replaceBehindTheBack({"Čtvrtá"});
        EXPECT_EQ(EntryNames(), (std::vector<std::string>{"Jiná", "Třetí"}));
    }
    // Once the batch is gone, reads look at the file again and find the second outside
    // replacement.
    EXPECT_EQ(EntryNames(), std::vector<std::string>{"Čtvrtá"});
}

TEST_F(RasStoreFiles, ABatchNeverAnswersADamagedStoreFromAnEarlierState) {
    AddEntry("Firma");
    EXPECT_EQ(EntryNames(), std::vector<std::string>{"Firma"});
    const std::string text = zuvtest::ReadFile(storeDir() + "/state");
    // The half file is damaged text; the earlier good read must not stand in for it.
    zuvtest::WriteFile(storeDir() + "/state", text.substr(0, text.size() / 2));
    const ReadBatch batch;
    // Both reads throw, so a failed read is not kept as an answer for the rest of the batch.
    for (int read = 0; read < 2; ++read) {
        try {
            ReadState();
            ADD_FAILURE() << "read " << read << " took the earlier state";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.code, 625u) << "read " << read;
        }
    }
}

// Update writes only when the change returns true: a thrown exception propagates and a false
// return declines, and in both cases the file keeps its bytes.
TEST_F(RasStoreFiles, ChangesThatThrowOrDeclineWriteNothing) {
    AddEntry("Firma");
    const std::string before = zuvtest::ReadFile(storeDir() + "/state");
    EXPECT_THROW(Update([](State& s) {
                     s.entries.clear();
                     throw std::runtime_error("stop");
                     return true;
                 }),
                 std::runtime_error);
    Update([](State& s) {
        s.entries.clear();
        return false;
    });
    EXPECT_EQ(zuvtest::ReadFile(storeDir() + "/state"), before);
    EXPECT_EQ(EntryNames(), std::vector<std::string>{"Firma"});
}

TEST_F(RasStoreFiles, ResetEmptiesButNeverReusesHandles) {
    AddEntry("Firma");
    uint32_t first = 0;
    // DialEntry returns 0 on success and stores the new handle in first; the comparison decides
    // whether Update writes.
    Update([&](State& s) { return DialEntry(s, "Firma", "", 0, first) == 0; });
    // A failure is armed so the check below can show that Reset removes it.
    RasSetFailure("RasDialA", 676);
    Reset();
    const auto s = ReadState();
    EXPECT_TRUE(s->entries.empty());
    EXPECT_TRUE(s->connections.empty());
    EXPECT_TRUE(s->failures.empty());
    // Reset restores the default device list of a fresh State.
    EXPECT_EQ(s->devices, State().devices);
    AddEntry("Firma");
    uint32_t second = 0;
    Update([&](State& st) { return DialEntry(st, "Firma", "", 0, second) == 0; });
    // Reset keeps the handle counter, so a handle issued after it is greater than any issued
    // before.
    EXPECT_GT(second, first);
}

}  // namespace

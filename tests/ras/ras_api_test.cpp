// The service functions as a program calls them: stamps, sizes, results and states.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

#include "platform/base/clock.h"
#include "platform/base/datetime.h"
#include "platform/ras/ras.h"
#include "platform/ras/store.h"
#include "tests/ras/ras_test_util.h"

using namespace rastest;

namespace {

// Pairs a record's name with its compiled size and the byte count that the record's dwSize stamp
// must equal.
struct SizeCase {
    const char* record;
    size_t size, expected;
};

// The expected sizes are those of packed layouts: RASCONNSTATUSA's device name sits at the odd
// offset 29, which four-byte alignment would round up, so no padding may follow the odd-sized
// texts.
TEST(RasRecords, HaveTheSizesTheirStampsCarry) {
    const SizeCase cases[] = {
        {"RASENTRYNAMEA", sizeof(RASENTRYNAMEA), 264}, {"RASCONNA", sizeof(RASCONNA), 412},
        {"RASCONNSTATUSA", sizeof(RASCONNSTATUSA), 160}, {"RASENTRYA", sizeof(RASENTRYA), 1768},
        {"RASDIALPARAMSA", sizeof(RASDIALPARAMSA), 1052}, {"RASDEVINFOA", sizeof(RASDEVINFOA), 152},
    };
    // The record's name is streamed so that a failure shows which record has the wrong size.
    for (const SizeCase& c : cases) EXPECT_EQ(c.size, c.expected) << c.record;
    // Fields after the odd-sized texts sit where a 32-bit program expects them.
    EXPECT_EQ(offsetof(RASCONNA, szEntryName), 8u);
    EXPECT_EQ(offsetof(RASCONNSTATUSA, szDeviceName), 29u);
    EXPECT_EQ(offsetof(RASENTRYA, ipaddr), 160u);
    EXPECT_EQ(offsetof(RASENTRYA, dwFrameSize), 180u);
    EXPECT_EQ(offsetof(RASENTRYA, szDeviceType), 972u);
    EXPECT_EQ(offsetof(RASENTRYA, dwReserved2), 1764u);
    EXPECT_EQ(offsetof(RASDIALPARAMSA, szDomain), 1033u);
}

using RasApi = RasFixture;

// With no store, the enumeration succeeds and overwrites count from 99 to 0; the store directory
// is checked afterwards to show that reading does not create it.
TEST_F(RasApi, MissingStoreIsAnEmptyPhonebookAndReadingCreatesNothing) {
    RASENTRYNAMEA one{};
    one.dwSize = sizeof one;
    DWORD cb = sizeof one, count = 99;
    EXPECT_EQ(RasEnumEntriesA(nullptr, nullptr, &one, &cb, &count), 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(Connections().empty());
    EXPECT_FALSE(std::filesystem::exists(storeDir()));
}

TEST_F(RasApi, EnumEntriesAsksForRoomThenListsInOrder) {
    for (const char* n : {"Internet Praha", "Seznam dial-up", "Firma"}) AddEntry(n);
    RASENTRYNAMEA one{};
    one.dwSize = sizeof one;
    DWORD cb = sizeof one, count = 0;
    // Three entries need 3 × 264 = 792 bytes, but room for only one record (264) is given, so the
    // call refuses and writes back the needed size in cb and the entry count in count.
    ASSERT_EQ(RasEnumEntriesA(nullptr, nullptr, &one, &cb, &count), ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(cb, 3u * 264);
    EXPECT_EQ(count, 3u);

    // The buffer is sized from the returned cb: 792 / 264 = 3 records. Only the first record is
    // stamped on input; the later loop shows that the call stamps each record it fills.
    std::vector<RASENTRYNAMEA> buf(cb / sizeof(RASENTRYNAMEA));
    buf[0].dwSize = 264;
    ASSERT_EQ(RasEnumEntriesA(nullptr, nullptr, buf.data(), &cb, &count), 0u);
    ASSERT_EQ(count, 3u);
    // Entries come back in the order they were added, not sorted, since "Firma" would otherwise
    // come first.
    EXPECT_STREQ(buf[0].szEntryName, "Internet Praha");
    EXPECT_STREQ(buf[1].szEntryName, "Seznam dial-up");
    EXPECT_STREQ(buf[2].szEntryName, "Firma");
    for (const auto& r : buf) EXPECT_EQ(r.dwSize, 264u);
}

TEST_F(RasApi, EnumerationsRejectWrongStampsAndArguments) {
    AddEntry("Firma");
    RASENTRYNAMEA name{};
    // 260 is four short of the 264-byte stamp, so the enumeration rejects the record before
    // reading the store.
    name.dwSize = 260;
    DWORD cb = sizeof name, count = 0;
    EXPECT_EQ(RasEnumEntriesA(nullptr, nullptr, &name, &cb, &count), ERROR_INVALID_SIZE);
    name.dwSize = 264;
    // A non-null first argument, a null size pointer and any phonebook other than the default are
    // each refused, each with its own error code.
    EXPECT_EQ(RasEnumEntriesA("x", nullptr, &name, &cb, &count), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RasEnumEntriesA(nullptr, nullptr, &name, nullptr, &count), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RasEnumEntriesA(nullptr, "other.pbk", &name, &cb, &count), ERROR_CANNOT_OPEN_PHONEBOOK);

    RASCONNA conn{};
    // 408 is four short of RASCONNA's 412, just as 150 below is two short of RASDEVINFOA's 152.
    conn.dwSize = 408;
    cb = sizeof conn;
    EXPECT_EQ(RasEnumConnectionsA(&conn, &cb, &count), ERROR_INVALID_SIZE);

    RASDEVINFOA dev{};
    dev.dwSize = 150;
    cb = sizeof dev;
    EXPECT_EQ(RasEnumDevicesA(&dev, &cb, &count), ERROR_INVALID_SIZE);
}

TEST_F(RasApi, StampedRecordsOfTheOtherFunctionsAreChecked) {
    AddEntry("Firma");
    HRASCONN h = 0;
    RASDIALPARAMSA p{};
    std::strcpy(p.szEntryName, "Firma");
    // 1048 is four short of 1052; the dial and both dial-params calls reject it, and no connection
    // is created.
    p.dwSize = 1048;
    EXPECT_EQ(RasDialA(nullptr, nullptr, &p, 0, nullptr, &h), ERROR_INVALID_SIZE);
    EXPECT_EQ(RasGetEntryDialParamsA(nullptr, &p, nullptr), ERROR_INVALID_SIZE);
    EXPECT_EQ(RasSetEntryDialParamsA(nullptr, &p, 0), ERROR_INVALID_SIZE);
    EXPECT_TRUE(Connections().empty());

    p.dwSize = 1052;
    // Only with the correct stamp does the dial succeed, which gives a live handle for the status
    // check below.
    ASSERT_EQ(RasDialA(nullptr, nullptr, &p, 0, nullptr, &h), 0u);
    RASCONNSTATUSA st{};
    // 156 is four short of RASCONNSTATUSA's 160.
    st.dwSize = 156;
    EXPECT_EQ(RasGetConnectStatusA(h, &st), ERROR_INVALID_SIZE);

    RASENTRYA e{};
    DWORD size = sizeof e;
    e.dwSize = 1764;
    EXPECT_EQ(RasGetEntryPropertiesA(nullptr, "Firma", &e, &size, nullptr, nullptr), ERROR_INVALID_SIZE);
    EXPECT_EQ(RasSetEntryPropertiesA(nullptr, "Firma", &e, sizeof e, nullptr, 0), ERROR_INVALID_SIZE);
    e.dwSize = 1768;
    // The stamp is now right, but the stated buffer size of 1700 is smaller than the 1768-byte
    // record, and that too is rejected as a wrong size.
    EXPECT_EQ(RasSetEntryPropertiesA(nullptr, "Firma", &e, 1700, nullptr, 0), ERROR_INVALID_SIZE);
}

TEST_F(RasApi, MoreThanOneHundredConnectionsDoNotFitTheRoomForOneHundred) {
    using namespace zuv::ras;
    // The 101 connections are made in the stored state directly through DialEntry, so the test
    // does not need 101 RasDialA calls.
    Update([](State& s) {
        for (int i = 0; i < 101; ++i) {
            Entry e;
            e.name = "Linka " + std::to_string(i);
            s.entries.push_back(e);
            uint32_t h = 0;
            EXPECT_EQ(DialEntry(s, e.name, "", zuv::Now(), h), 0u);
        }
        return true;
    });
    std::vector<RASCONNA> room(100);
    room[0].dwSize = 412;
    // Room for 100 records is 41200 bytes; 101 connections need 412 × 101 = 41612, so the call
    // refuses and reports the full size and count.
    DWORD cb = 412 * 100, count = 0;
    ASSERT_EQ(RasEnumConnectionsA(room.data(), &cb, &count), ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(cb, 412u * 101);
    EXPECT_EQ(count, 101u);

    // One line hung up: the hundred fit again.
    ASSERT_EQ(RasHangUpA(ReadState()->connections.back().handle), 0u);
    // cb must be set back to 41200, because the refused call overwrote it with 41612.
    cb = 412 * 100;
    ASSERT_EQ(RasEnumConnectionsA(room.data(), &cb, &count), 0u);
    EXPECT_EQ(count, 100u);
    // The connection hung up was the last one, "Linka 100", so the hundred left are Linka 0 to 99
    // in dial order, and the last of them lands in slot 99.
    EXPECT_STREQ(room[99].szEntryName, "Linka 99");
}

void Notifier(uint32_t msg, int state, uint32_t error);
// The notes live in a global because the notifier is a plain function pointer with no context;
// each test that uses it clears the vector first.
std::vector<std::tuple<uint32_t, int, uint32_t>> g_notes;
void Notifier(uint32_t msg, int state, uint32_t error) { g_notes.emplace_back(msg, state, error); }

TEST_F(RasApi, DialAddsAConnectionNotifiesOnceAndHangUpRemovesIt) {
    AddEntry("Internet Praha");
    AddEntry("Firma");
    g_notes.clear();
    RASDIALPARAMSA p = DialParams("Firma", "novak", "x");
    HRASCONN h = 0;
    // Notifier type 0 together with Notifier: the dial reports exactly one note, the open-port
    // state with error 0.
    ASSERT_EQ(RasDialA(nullptr, nullptr, &p, 0, reinterpret_cast<void*>(&Notifier), &h), 0u);
    EXPECT_NE(h, 0u);
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0], std::make_tuple(WM_RASDIALEVENT, int(RASCS_OpenPort), 0u));

    auto conns = Connections();
    ASSERT_EQ(conns.size(), 1u);
    EXPECT_EQ(conns[0].hrasconn, h);
    EXPECT_STREQ(conns[0].szEntryName, "Firma");
    EXPECT_STREQ(conns[0].szDeviceType, "modem");
    // The user name from the dial parameters is kept with the connection in the stored state.
    EXPECT_EQ(zuv::ras::ReadState()->connections[0].userName, "novak");

    // A second entry gets another handle; dialling a line that is up gives its handle.
    std::strcpy(p.szEntryName, "Internet Praha");
    HRASCONN h2 = 0;
    ASSERT_EQ(RasDialA(nullptr, nullptr, &p, 0, nullptr, &h2), 0u);
    EXPECT_NE(h2, h);
    HRASCONN again = 0;
    // Dialling an entry whose line is already up returns that line's handle h2, so the connection
    // count stays at two.
    ASSERT_EQ(RasDialA(nullptr, nullptr, &p, 0, nullptr, &again), 0u);
    EXPECT_EQ(again, h2);
    EXPECT_EQ(Connections().size(), 2u);

    EXPECT_EQ(RasHangUpA(h), 0u);
    // A handle that was already hung up is invalid from then on, and StatusOf reports it as the
    // negated error code; handle 0 is never valid.
    EXPECT_EQ(RasHangUpA(h), ERROR_INVALID_HANDLE);
    EXPECT_EQ(StatusOf(h), -static_cast<long long>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(RasHangUpA(0), ERROR_INVALID_HANDLE);
    conns = Connections();
    ASSERT_EQ(conns.size(), 1u);
    EXPECT_EQ(conns[0].hrasconn, h2);
}

TEST_F(RasApi, DialOfAnUnknownEntryFailsWithoutALine) {
    RASDIALPARAMSA p = DialParams("Nikde");
    HRASCONN h = 77;
    // The failed dial also sets the caller's handle to 0, overwriting the 77 it held.
    EXPECT_EQ(RasDialA(nullptr, nullptr, &p, 0, nullptr, &h), ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
    EXPECT_EQ(h, 0u);
    // Notifier type 1 together with this function is refused as an invalid parameter, and no line
    // is created.
    EXPECT_EQ(RasDialA(nullptr, nullptr, &p, 1, reinterpret_cast<void*>(&Notifier), &h),
              ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(Connections().empty());
}

// Dials the entry under a virtual clock and reads the state at the given moments.
class RasPlans : public RasFixture {
protected:
    // Each StatusOf in these tests reads time from this clock, which moves only through advance(),
    // so the state steps below do not depend on real time.
    zuv::TVirtualClock clock_{zuv::EncodeDateTime(2024, 3, 31, 1, 59, 58)};

    HRASCONN Dial(const char* name) {
        RASDIALPARAMSA p = DialParams(name);
        HRASCONN h = 0;
        EXPECT_EQ(RasDialA(nullptr, nullptr, &p, 0, nullptr, &h), 0u);
        return h;
    }
};

TEST_F(RasPlans, DefaultPlanAdvancesWithTheClock) {
    AddEntry("Firma");
    const HRASCONN h = Dial("Firma");
    // The advances add up: at 299 ms the state is still 0, at 300 ms 1, at 600 ms 2, at 2000 ms 3,
    // at 2200 ms 4, at 2500 ms 5, at 3500 ms 14, and from 4000 ms on 8192, which still holds an
    // hour later. Each pair pins both sides of a boundary.
    const std::pair<int64_t, long long> steps[] = {
        {0, 0},     {299, 0},   {1, 1},     {300, 2},   {1399, 2},  {1, 3},     {199, 3},
        {1, 4},     {300, 5},   {999, 5},   {1, 14},    {499, 14},  {1, 8192},  {3'600'000, 8192},
    };
    // Tracks the total time since the dial for the failure message.
    int64_t at = 0;
    for (const auto& [advance, state] : steps) {
        clock_.advance(advance);
        at += advance;
        EXPECT_EQ(StatusOf(h), state) << at << " ms after the dial";
    }
}

TEST_F(RasPlans, EntryPlanAndExplicitStateOverrideTheDefault) {
    using namespace zuv::ras;
    AddEntry("Firma");
    Update([](State& s) {
        // The plan is read as pairs of offset:state; reading at 0, 100, 200, 300 and 400 ms after
        // the dial gives each listed state in turn.
        s.FindEntry("Firma")->plan = ParsePlan("0:2,100:5,200:8,300:5,400:8193");
        return true;
    });
    const HRASCONN h = Dial("Firma");
    std::vector<long long> seen;
    for (int i = 0; i < 5; ++i) {
        seen.push_back(StatusOf(h));
        clock_.advance(100);
    }
    EXPECT_EQ(seen, (std::vector<long long>{2, 5, 8, 5, 8193}));

    // A state set from outside holds whatever the plan says, until it is changed again.
    Update([&](State& s) {
        for (Connection& c : s.connections)
            if (c.handle == h) c.explicitState = 22;
        return true;
    });
    clock_.advance(10'000);
    EXPECT_EQ(StatusOf(h), 22);
}

TEST_F(RasApi, PropertiesRoundTripThroughTheEntryRecord) {
    RASENTRYA in{};
    in.dwSize = sizeof in;
    // The fields cover option flags, addresses, a script path with non-ASCII bytes, and an X.25
    // text holding a newline and a backslash, plus a reserved field, so the stored form must
    // return each byte.
    in.dwfOptions = RASEO_UseCountryAndAreaCodes | RASEO_SwCompression | RASEO_PromoteAlternates;
    in.dwCountryID = 42;
    in.dwCountryCode = 420;
    std::strcpy(in.szAreaCode, "2");
    std::strcpy(in.szLocalPhoneNumber, "97100100");
    in.ipaddr = {10, 0, 0, 1};
    in.ipaddrDns = {192, 168, 1, 254};
    in.ipaddrWinsAlt = {255, 255, 255, 0};
    in.dwFrameSize = 1006;
    in.dwfNetProtocols = RASNP_Ip | RASNP_Ipx;
    in.dwFramingProtocol = RASFP_Slip;
    std::strcpy(in.szScript, "C:\\skripty\\přihlášení.scp");
    std::strcpy(in.szDeviceType, "isdn");
    std::strcpy(in.szDeviceName, "ISDN karta");
    std::strcpy(in.szX25Address, "x25\naddr\\");
    in.dwChannels = 2;
    in.dwReserved2 = 7;
    ASSERT_EQ(RasSetEntryPropertiesA(nullptr, "Internet Praha", &in, sizeof in, nullptr, 0), 0u);

    DWORD size = 0, devSize = 99;
    // A null record with a size of 0 asks only for the needed size: 1768, and the device-info size
    // is set from 99 to 0.
    ASSERT_EQ(RasGetEntryPropertiesA(nullptr, "Internet Praha", nullptr, &size, nullptr, &devSize),
              ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 1768u);
    EXPECT_EQ(devSize, 0u);
    RASENTRYA out;
    // out is filled with 0xAB first, so any byte the read leaves unwritten differs, and memcmp
    // over the whole record catches it.
    std::memset(&out, 0xAB, sizeof out);
    out.dwSize = 1768;
    ASSERT_EQ(RasGetEntryPropertiesA(nullptr, "Internet Praha", &out, &size, nullptr, nullptr), 0u);
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0) << "the record read back differs";

    // An existing entry is updated in place; its dial parameters stay.
    RASDIALPARAMSA p = DialParams("Internet Praha", "praha");
    ASSERT_EQ(RasSetEntryDialParamsA(nullptr, &p, 1), 0u);
    in.dwFrameSize = 1500;
    ASSERT_EQ(RasSetEntryPropertiesA(nullptr, "Internet Praha", &in, sizeof in, nullptr, 0), 0u);
    // Setting properties on an existing name updates that entry in place; no second entry appears.
    EXPECT_EQ(EntryNames(), std::vector<std::string>{"Internet Praha"});
    ASSERT_EQ(RasGetEntryPropertiesA(nullptr, "Internet Praha", &out, &size, nullptr, nullptr), 0u);
    EXPECT_EQ(out.dwFrameSize, 1500u);
    ASSERT_EQ(RasGetEntryDialParamsA(nullptr, &p, nullptr), 0u);
    EXPECT_STREQ(p.szUserName, "praha");

    EXPECT_EQ(RasGetEntryPropertiesA(nullptr, "Nikde", nullptr, &size, nullptr, nullptr),
              ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
    // An empty entry name is refused as invalid.
    EXPECT_EQ(RasSetEntryPropertiesA(nullptr, "", &in, sizeof in, nullptr, 0), ERROR_INVALID_NAME);
}

TEST_F(RasApi, TextsWithoutTerminatorAreCutToTheirField) {
    RASENTRYA in{};
    in.dwSize = sizeof in;
    // The area-code field is filled entirely with '7' and has no terminator; it is read back as
    // ten '7's, so the stored text is cut one byte short of the field to leave room for the
    // terminator, and the next field stays "123".
    std::memset(in.szAreaCode, '7', sizeof in.szAreaCode);  // no terminating zero
    std::strcpy(in.szLocalPhoneNumber, "123");
    ASSERT_EQ(RasSetEntryPropertiesA(nullptr, "Firma", &in, sizeof in, nullptr, 0), 0u);
    const RASENTRYA out = ReadEntry("Firma");
    EXPECT_STREQ(out.szAreaCode, "7777777777");
    EXPECT_STREQ(out.szLocalPhoneNumber, "123");
}

TEST_F(RasApi, RenameKeepsFieldsDialParamsAndTheLine) {
    AddEntry("Firma", "41210300");
    AddEntry("Internet Praha", "97100100");
    RASDIALPARAMSA p = DialParams("Firma", "novak", "heslo");
    ASSERT_EQ(RasSetEntryDialParamsA(nullptr, &p, 0), 0u);
    HRASCONN h = 0;
    ASSERT_EQ(RasDialA(nullptr, nullptr, &p, 0, nullptr, &h), 0u);

    // After the rename, the phone number, the user name, the stored-password flag and the live
    // connection all appear under the new name, with the same handle.
    ASSERT_EQ(RasRenameEntryA(nullptr, "Firma", "Firma Brno"), 0u);
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"Firma Brno", "Internet Praha"}));
    const RASENTRYA e = ReadEntry("Firma Brno");
    EXPECT_STREQ(e.szLocalPhoneNumber, "41210300");
    RASDIALPARAMSA q = DialParams("Firma Brno");
    int32_t hasPassword = 0;
    ASSERT_EQ(RasGetEntryDialParamsA(nullptr, &q, &hasPassword), 0u);
    EXPECT_STREQ(q.szUserName, "novak");
    EXPECT_EQ(hasPassword, 1);
    const auto conns = Connections();
    ASSERT_EQ(conns.size(), 1u);
    EXPECT_STREQ(conns[0].szEntryName, "Firma Brno");
    EXPECT_EQ(conns[0].hrasconn, h);

    // Only the entry itself may take a name that differs from another's by case.
    EXPECT_EQ(RasRenameEntryA(nullptr, "Firma Brno", "INTERNET PRAHA"), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(RasRenameEntryA(nullptr, "Firma Brno", "FIRMA BRNO"), 0u);
    EXPECT_EQ(RasRenameEntryA(nullptr, "Nikde", "Jinde"), ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
    EXPECT_EQ(RasRenameEntryA(nullptr, "FIRMA BRNO", ""), ERROR_INVALID_NAME);
    EXPECT_EQ(RasRenameEntryA(nullptr, "FIRMA BRNO", "a\nb"), ERROR_INVALID_NAME);
}

TEST_F(RasApi, DeleteRemovesTheEntryAndItsDialParams) {
    AddEntry("Firma");
    AddEntry("Internet Praha");
    // Deletion matches the name regardless of case. The re-added "Firma" inherits no dial
    // parameters: hasPassword drops from 1 to 0 and the user name is empty.
    ASSERT_EQ(RasDeleteEntryA(nullptr, "firma"), 0u);
    EXPECT_EQ(EntryNames(), std::vector<std::string>{"Internet Praha"});
    EXPECT_EQ(RasDeleteEntryA(nullptr, "Firma"), ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
    AddEntry("Firma");
    RASDIALPARAMSA p = DialParams("Firma");
    int32_t hasPassword = 1;
    ASSERT_EQ(RasGetEntryDialParamsA(nullptr, &p, &hasPassword), 0u);
    EXPECT_EQ(hasPassword, 0);
    EXPECT_STREQ(p.szUserName, "");
}

TEST_F(RasApi, DialParamsAreStoredInAPrivateFileAndPasswordsCanBeForgotten) {
    AddEntry("Firma");
    RASDIALPARAMSA p = DialParams("Firma", "novak", "tajné heslo");
    std::strcpy(p.szPhoneNumber, "555");
    std::strcpy(p.szDomain, "FIRMA");
    ASSERT_EQ(RasSetEntryDialParamsA(nullptr, &p, 0), 0u);

    // The state and lock files are readable and writable only by their owner (0600), and the store
    // directory grants nothing to group or others.
    for (const char* file : {"state", "lock"}) {
        struct stat st;
        ASSERT_EQ(stat((storeDir() + "/" + file).c_str(), &st), 0) << file;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
    }
    struct stat dir;
    ASSERT_EQ(stat(storeDir().c_str(), &dir), 0);
    EXPECT_EQ(dir.st_mode & 0077, 0u);

    RASDIALPARAMSA q = DialParams("Firma");
    int32_t hasPassword = 0;
    ASSERT_EQ(RasGetEntryDialParamsA(nullptr, &q, &hasPassword), 0u);
    EXPECT_EQ(hasPassword, 1);
    EXPECT_STREQ(q.szPassword, "tajné heslo");
    EXPECT_STREQ(q.szPhoneNumber, "555");
    EXPECT_STREQ(q.szDomain, "FIRMA");

    // Flag 1 forgets the password: the read-back shows no password and an empty text, the user
    // name stays, and the state file no longer holds the password's text.
    ASSERT_EQ(RasSetEntryDialParamsA(nullptr, &q, 1), 0u);
    ASSERT_EQ(RasGetEntryDialParamsA(nullptr, &q, &hasPassword), 0u);
    EXPECT_EQ(hasPassword, 0);
    EXPECT_STREQ(q.szPassword, "");
    EXPECT_STREQ(q.szUserName, "novak");
    EXPECT_EQ(zuvtest::ReadFile(storeDir() + "/state").find("tajné"), std::string::npos);

    std::strcpy(q.szEntryName, "Nikde");
    EXPECT_EQ(RasSetEntryDialParamsA(nullptr, &q, 0), ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
    EXPECT_EQ(RasGetEntryDialParamsA(nullptr, &q, &hasPassword), ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
}

TEST_F(RasApi, InjectedFailuresAnswerForTheirCountThenStop) {
    AddEntry("Firma");
    // A failure with a count answers that many calls and then stops, so the third enumeration
    // succeeds; with no count it answers every call, and StatusOf shows it as -6.
    RasSetFailure("RasEnumEntries", ERROR_CANNOT_LOAD_PHONEBOOK, 2);
    RasSetFailure("RasGetConnectStatusA", 6);  // always
    RASENTRYNAMEA r[2]{};
    r[0].dwSize = 264;
    DWORD cb = sizeof r, count = 0;
    EXPECT_EQ(RasEnumEntriesA(nullptr, nullptr, r, &cb, &count), ERROR_CANNOT_LOAD_PHONEBOOK);
    EXPECT_EQ(RasEnumEntriesA(nullptr, nullptr, r, &cb, &count), ERROR_CANNOT_LOAD_PHONEBOOK);
    EXPECT_EQ(RasEnumEntriesA(nullptr, nullptr, r, &cb, &count), 0u);
    EXPECT_EQ(count, 1u);

    for (int i = 0; i < 3; ++i) EXPECT_EQ(StatusOf(1), -6);

    RasSetFailure("RasDialA", ERROR_LINE_BUSY, 1);
    RASDIALPARAMSA p = DialParams("Firma");
    HRASCONN h = 0;
    // The injected dial failure leaves the handle at 0 and adds no connection to the store; the
    // next dial goes through.
    EXPECT_EQ(RasDialA(nullptr, nullptr, &p, 0, nullptr, &h), ERROR_LINE_BUSY);
    EXPECT_EQ(h, 0u);
    EXPECT_TRUE(zuv::ras::ReadState()->connections.empty());
    EXPECT_EQ(RasDialA(nullptr, nullptr, &p, 0, nullptr, &h), 0u);

    RasClearFailures();
    // Once the failures are cleared, the status is a real state again, 0 or above.
    EXPECT_GT(StatusOf(h), -1);
}

TEST_F(RasApi, DialogsRunTheInstalledHooksOrRefuseHeadless) {
    AddEntry("Firma");
    // With no hooks installed, both dialogs refuse with ERROR_INTERACTIVE_MODE.
    EXPECT_EQ(RasEditPhonebookEntryA(nullptr, nullptr, "Firma"), ERROR_INTERACTIVE_MODE);
    EXPECT_EQ(RasCreatePhonebookEntryA(nullptr, nullptr), ERROR_INTERACTIVE_MODE);

    std::string edited;
    RasSetDialogHooks(
        [&](const std::string& name) {
            edited = name;
            return DWORD(0);
        },
        [] {
            AddEntry("Nová");
            return DWORD(0);
        });
    EXPECT_EQ(RasEditPhonebookEntryA(nullptr, nullptr, "FIRMA"), 0u);
    // The edit hook receives the stored spelling "Firma" although "FIRMA" was asked for; an
    // unknown name is refused before the hook runs.
    EXPECT_EQ(edited, "Firma");
    EXPECT_EQ(RasEditPhonebookEntryA(nullptr, nullptr, "Nikde"), ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
    EXPECT_EQ(RasCreatePhonebookEntryA(nullptr, nullptr), 0u);
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"Firma", "Nová"}));

    // An empty edit hook brings the refusal back, while the create hook's return code is passed
    // through unchanged.
    RasSetDialogHooks({}, [] { return DWORD(ERROR_CANNOT_WRITE_PHONEBOOK); });
    EXPECT_EQ(RasEditPhonebookEntryA(nullptr, nullptr, "Firma"), ERROR_INTERACTIVE_MODE);
    EXPECT_EQ(RasCreatePhonebookEntryA(nullptr, nullptr), ERROR_CANNOT_WRITE_PHONEBOOK);
}

TEST_F(RasApi, DevicesListTheDefaultModem) {
    DWORD cb = 0, count = 0;
    // A null buffer asks for the size: one 152-byte record, the single default modem.
    ASSERT_EQ(RasEnumDevicesA(nullptr, &cb, &count), ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(cb, 152u);
    std::vector<RASDEVINFOA> devs(cb / sizeof(RASDEVINFOA));
    devs[0].dwSize = 152;
    ASSERT_EQ(RasEnumDevicesA(devs.data(), &cb, &count), 0u);
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(devs[0].szDeviceType, "modem");
    EXPECT_STREQ(devs[0].szDeviceName, "Standard Modem");
}

TEST_F(RasApi, ErrorStringsAreEnglishAndFitTheirBuffer) {
    char buf[100];
    ASSERT_EQ(RasGetErrorStringA(ERROR_BUFFER_TOO_SMALL, buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "The caller's buffer is too small.");
    for (DWORD code : {6u, 603u, 623u, 632u, 676u, 691u, 703u})
        EXPECT_EQ(RasGetErrorStringA(code, buf, sizeof buf), 0u) << code;
    // An unknown code, a buffer of 5 bytes too short for the text, and a null buffer are each
    // refused with their own error.
    EXPECT_EQ(RasGetErrorStringA(12345, buf, sizeof buf), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RasGetErrorStringA(603, buf, 5), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(RasGetErrorStringA(603, nullptr, 100), ERROR_INVALID_PARAMETER);
}

TEST_F(RasApi, DamagedStoreIsReportedNotMistakenForEmpty) {
    AddEntry("Firma");
    const std::string text = zuvtest::ReadFile(storeDir() + "/state");
    // The state file is cut to half its length; both reading and deleting then report a corrupt
    // phonebook instead of treating the store as empty, and only Reset clears the store back to an
    // empty list.
    zuvtest::WriteFile(storeDir() + "/state", text.substr(0, text.size() / 2));
    RASENTRYNAMEA r{};
    r.dwSize = 264;
    DWORD cb = sizeof r, count = 0;
    EXPECT_EQ(RasEnumEntriesA(nullptr, nullptr, &r, &cb, &count), ERROR_CORRUPT_PHONEBOOK);
    EXPECT_EQ(RasDeleteEntryA(nullptr, "Firma"), ERROR_CORRUPT_PHONEBOOK);
    zuv::ras::Reset();
    EXPECT_TRUE(EntryNames().empty());
}

}  // namespace

// The command-line tool, run as the built program against a temporary platform root.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/base/clock.h"
#include "platform/ras/raslib.h"
#include "platform/ras/store.h"
#include "tests/ras/ras_test_util.h"

using namespace rastest;

namespace {

using RasctlTool = RasFixture;

// Runs the tool and stops the test on a nonzero exit, printing the tool's stderr. The do/while(0)
// makes the macro a single statement.
#define RUN_OK(...)                                                        \
    do {                                                                   \
        const RunResult r_ = RunRasctl(root(), {__VA_ARGS__});                \
        ASSERT_EQ(r_.exitCode, 0) << r_.err;                               \
    } while (0)

TEST_F(RasctlTool, AddDialStateDropAndListThroughTheService) {
    // The plan's first step, 0:2, is why the fresh connection below reports state 2.
    RUN_OK("add", "Internet Praha", "--phone", "97100100", "--area", "2", "--country", "420", "--user",
           "praha", "--password", "tajné-heslo", "--plan", "0:2,100000:8192");
    RUN_OK("add", "Firma", "--device-type", "isdn", "--device-name", "ISDN karta");
    // Entries are listed in the order they were added.
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"Internet Praha", "Firma"}));

    const RASENTRYA e = ReadEntry("Internet Praha");
    EXPECT_STREQ(e.szLocalPhoneNumber, "97100100");
    EXPECT_STREQ(e.szAreaCode, "2");
    EXPECT_EQ(e.dwCountryCode, 420u);
    // Giving an area code and a country code switches on the option that dials with them.
    EXPECT_TRUE(e.dwfOptions & RASEO_UseCountryAndAreaCodes);
    RASDIALPARAMSA p = DialParams("Internet Praha");
    int32_t hasPassword = 0;
    // Fills the user name and password stored for the entry into p; hasPassword says a password is
    // kept.
    ASSERT_EQ(RasGetEntryDialParamsA(nullptr, &p, &hasPassword), 0u);
    EXPECT_STREQ(p.szUserName, "praha");
    EXPECT_STREQ(p.szPassword, "tajné-heslo");
    EXPECT_EQ(hasPassword, 1);

    RUN_OK("dial", "Internet Praha");
    auto conns = Connections();
    ASSERT_EQ(conns.size(), 1u);
    EXPECT_EQ(StatusOf(conns[0].hrasconn), 2);  // the entry's own plan
    // The state command sets the live connection's state directly, and StatusOf reads it back.
    RUN_OK("state", "Internet Praha", "8192");
    EXPECT_EQ(StatusOf(conns[0].hrasconn), 8192);
    RUN_OK("state", "Internet Praha", "8193");
    EXPECT_EQ(StatusOf(conns[0].hrasconn), 8193);

    const RunResult list = RunRasctl(root(), {"list"});
    ASSERT_EQ(list.exitCode, 0);
    EXPECT_NE(list.out.find("Internet Praha"), std::string::npos);
    EXPECT_NE(list.out.find("(password stored)"), std::string::npos);
    EXPECT_NE(list.out.find("8193 Disconnected"), std::string::npos);
    // The list output marks a stored password but must not print any part of it.
    EXPECT_EQ(list.out.find("tajné"), std::string::npos) << "a password was printed";

    RUN_OK("drop", "Internet Praha");
    EXPECT_TRUE(Connections().empty());
    RUN_OK("dial", "Firma");
    // The lowercase name still finds "Firma": entry names are matched without regard to case, as
    // the "FIRMA" case in the error test also shows.
    RUN_OK("hangup", "firma");
    EXPECT_TRUE(Connections().empty());
    RUN_OK("rename", "Firma", "Firma Brno");
    RUN_OK("delete", "Internet Praha");
    EXPECT_EQ(EntryNames(), std::vector<std::string>{"Firma Brno"});
}

TEST_F(RasctlTool, FailuresAreInjectedForTheServiceButNotForTheTool) {
    RUN_OK("add", "Firma");
    // One injected RasDial failure with code 676, which RasDialA returns below as ERROR_LINE_BUSY.
    // The count 1 limits it to a single call.
    RUN_OK("fail", "RasDial", "676", "1");
    // Given without a count, this failure keeps firing until clear-failures removes it.
    RUN_OK("fail", "LoadLibrary:rasapi32.dll", "126");
    RUN_OK("dial", "Firma");  // the tool is not subject to the failure
    RASDIALPARAMSA p = DialParams("Firma");
    HRASCONN h = 0;
    RUN_OK("hangup", "Firma");
    // The first in-process dial uses up the single injected failure, so the second one goes
    // through.
    EXPECT_EQ(RasDialA(nullptr, nullptr, &p, 0, nullptr, &h), ERROR_LINE_BUSY);
    EXPECT_EQ(RasDialA(nullptr, nullptr, &p, 0, nullptr, &h), 0u);
    EXPECT_EQ(RasLoadLibrary("rasapi32.dll"), nullptr);
    RUN_OK("clear-failures");
    EXPECT_NE(RasLoadLibrary("rasapi32.dll"), nullptr);
}

TEST_F(RasctlTool, DemoOnlyIntoAnEmptyPhonebookAndResetEmpties) {
    RUN_OK("demo");
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"Internet Praha", "Seznam dial-up", "Firma"}));
    // demo refuses a phonebook that already has entries and leaves it unchanged.
    EXPECT_EQ(RunRasctl(root(), {"demo"}).exitCode, 1);
    EXPECT_EQ(EntryNames().size(), 3u);
    RUN_OK("dial", "Firma");
    // reset removes both the entries and the active connection.
    RUN_OK("reset");
    EXPECT_TRUE(EntryNames().empty());
    EXPECT_TRUE(Connections().empty());
}

TEST_F(RasctlTool, ErrorsExitWithOneAndSayWhy) {
    RUN_OK("add", "Firma");
    // Each case pairs arguments with text that stderr must contain, and every case must exit with
    // 1.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{}, "usage:"},
        {{"frobnicate"}, "unknown command"},
        {{"add", "Firma"}, "already exists"},
        {{"add", "FIRMA"}, "already exists"},
        {{"add", "Jiná", "--phone"}, "needs a value"},
        {{"add", "Jiná", "--colour", "x"}, "unknown option"},
        {{"add", "Jiná", "--plan", "0:1,x"}, "bad plan step"},
        {{"add", "Jiná", "--area", "12345678901"}, "longer than 10"},
        {{"add", ""}, "not a valid entry name"},
        {{"rename", "Nikde", "Jinde"}, "no entry named 'Nikde'"},
        {{"rename", "Firma"}, "wrong number"},
        {{"delete", "Nikde"}, "no entry"},
        {{"dial", "Nikde"}, "no entry"},
        {{"state", "Firma", "8192"}, "no active connection"},
        {{"state", "Firma", "-1"}, "not a valid state"},
        {{"drop", "Firma"}, "no active connection"},
        {{"drop", "Nope"}, "no entry named 'Nope'"},
        {{"hangup", "Nope"}, "no entry named 'Nope'"},
        {{"state", "Nope", "8192"}, "no entry named 'Nope'"},
        {{"fail", "RasDialA", "abc"}, "not a valid error code"},
        {{"fail", "RasDialA", "676", "0"}, "at least 1"},
    };
    for (const auto& [args, message] : cases) {
        const RunResult r = RunRasctl(root(), args);
        EXPECT_EQ(r.exitCode, 1) << args.size();
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
    // None of the failing commands changed the phonebook.
    EXPECT_EQ(EntryNames(), std::vector<std::string>{"Firma"});
}

TEST_F(RasctlTool, AMissingPlatformRootIsAnErrorButForTheCommandsThatCreateIt) {
    const std::string missing = root() + "/nonexistent/x";
    const std::vector<std::string> reading[] = {
        {"list"}, {"rename", "A", "B"}, {"delete", "A"}, {"dial", "A"}, {"state", "A", "8192"},
        {"drop", "A"}, {"hangup", "A"}, {"clear-failures"},
    };
    // Commands that read or change existing state must fail, print nothing to stdout and leave the
    // missing root uncreated.
    for (const auto& args : reading) {
        const RunResult r = RunRasctl(missing, args);
        EXPECT_EQ(r.exitCode, 1) << args[0];
        EXPECT_NE(r.err.find("the platform root '" + missing + "' does not exist"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << args[0];
        EXPECT_FALSE(std::filesystem::exists(missing)) << args[0] << " created the root";
    }
    const std::vector<std::string> creating[] = {{"reset"}, {"fail", "RasDialA", "676"}, {"demo"}, {"add", "Firma"}};
    for (const auto& args : creating) {
        // Removing the parent each time lets every creating command start from a missing root.
        std::filesystem::remove_all(root() + "/nonexistent");
        const RunResult r = RunRasctl(missing, args);
        EXPECT_EQ(r.exitCode, 0) << args[0] << ": " << r.err;
        EXPECT_TRUE(std::filesystem::is_directory(missing)) << args[0];
    }
    // Once created, the root serves the reading commands too.
    EXPECT_EQ(RunRasctl(missing, {"list"}).exitCode, 0);
}

TEST_F(RasctlTool, DamagedStoreIsReportedAndResetRepairsIt) {
    RUN_OK("add", "Firma");
    // Overwrites the store's state file with a record cut off mid-line, so the next read finds it
    // damaged.
    zuvtest::WriteFile(storeDir() + "/state", "zuv-ras-store 1\n[entry]\nname=Fi");
    const RunResult r = RunRasctl(root(), {"list"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
    // reset succeeds on a damaged store and leaves a store that list can read.
    RUN_OK("reset");
    RUN_OK("list");
}

}  // namespace

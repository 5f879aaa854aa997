// Binding the service functions by library and name, with injected failures.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/ras/raslib.h"
#include "tests/ras/ras_test_util.h"

using namespace rastest;

namespace {

using RasBinding = RasFixture;

// The five functions that the main library exports only with an "A" suffix and the fallback
// library exports only without one; the two tests below check the opposite direction for each
// name.
const char* const kByName[] = {"RasRenameEntry", "RasDeleteEntry", "RasGetEntryProperties",
                               "RasSetEntryProperties", "RasEnumDevices"};

TEST_F(RasBinding, MainLibraryExportsEveryFunctionWithItsAName) {
    void* lib = RasLoadLibrary("rasapi32.dll");
    ASSERT_NE(lib, nullptr);
    // Library names match regardless of case, ".dll" suffix or directory prefix, and each spelling
    // returns the very same handle as the first load.
    EXPECT_EQ(RasLoadLibrary("RASAPI32"), lib);
    EXPECT_EQ(RasLoadLibrary("C:\\WINDOWS\\SYSTEM\\RasApi32.dll"), lib);
    // Each of these must resolve on the main library, and only in its "A" form.
    for (const char* name : {"RasEnumEntriesA", "RasEnumConnectionsA", "RasGetConnectStatusA", "RasDialA",
                             "RasHangUpA", "RasGetEntryDialParamsA", "RasSetEntryDialParamsA",
                             "RasEditPhonebookEntryA", "RasCreatePhonebookEntryA", "RasGetErrorStringA"})
        EXPECT_NE(RasGetProcAddress(lib, name), nullptr) << name;
    for (const char* name : kByName) {
        EXPECT_NE(RasGetProcAddress(lib, (std::string(name) + "A").c_str()), nullptr) << name;
        EXPECT_EQ(RasGetProcAddress(lib, name), nullptr) << name;
    }
    // Exported names are matched exactly, so a lowercase spelling finds nothing even though
    // library names ignore case.
    EXPECT_EQ(RasGetProcAddress(lib, "rasdiala"), nullptr);

    // The bound function is the service function itself.
    AddEntry("Firma");
    // The pointer is cast to the service function's type and called directly; the rename shows up
    // in the store through EntryNames.
    auto rename = reinterpret_cast<PFN_RasRenameEntry>(RasGetProcAddress(lib, "RasRenameEntryA"));
    ASSERT_EQ(rename(nullptr, "Firma", "Firma Brno"), 0u);
    EXPECT_EQ(EntryNames(), std::vector<std::string>{"Firma Brno"});
    EXPECT_TRUE(RasFreeLibrary(lib));
}

TEST_F(RasBinding, FallbackLibraryExportsOnlyTheFiveWithoutA) {
    void* lib = RasLoadLibrary("rnaph.dll");
    ASSERT_NE(lib, nullptr);
    // The fallback library has its own handle, distinct from the main library's.
    EXPECT_NE(lib, RasLoadLibrary("rasapi32.dll"));
    for (const char* name : kByName) {
        EXPECT_NE(RasGetProcAddress(lib, name), nullptr) << name;
        EXPECT_EQ(RasGetProcAddress(lib, (std::string(name) + "A").c_str()), nullptr) << name;
    }
    EXPECT_EQ(RasGetProcAddress(lib, "RasDialA"), nullptr);
    EXPECT_EQ(RasGetProcAddress(lib, "RasDial"), nullptr);

    // With no entry buffer and a size of zero, an unknown entry name is still reported as
    // ERROR_CANNOT_FIND_PHONEBOOK_ENTRY.
    DWORD size = 0;
    auto props = reinterpret_cast<PFN_RasGetEntryProperties>(RasGetProcAddress(lib, "RasGetEntryProperties"));
    EXPECT_EQ(props(nullptr, "Nikde", nullptr, &size, nullptr, nullptr), ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
}

TEST_F(RasBinding, UnknownLibrariesAndHandlesGiveNothing) {
    EXPECT_EQ(RasLoadLibrary("kernel32.dll"), nullptr);
    EXPECT_EQ(RasLoadLibrary(nullptr), nullptr);
    // A pointer that RasLoadLibrary never returned is rejected both by lookup and by
    // RasFreeLibrary.
    int notALibrary = 0;
    EXPECT_EQ(RasGetProcAddress(&notALibrary, "RasDialA"), nullptr);
    EXPECT_EQ(RasGetProcAddress(nullptr, "RasDialA"), nullptr);
    EXPECT_EQ(RasGetProcAddress(RasLoadLibrary("rasapi32.dll"), nullptr), nullptr);
    EXPECT_FALSE(RasFreeLibrary(&notALibrary));
}

TEST_F(RasBinding, InjectedLoadAndLookupFailures) {
    // The third argument limits the failure to one use: the first load fails, the fallback library
    // is unaffected, and the next load of the main library succeeds. The key's upper-case name
    // still matches "rasapi32.dll".
    RasSetFailure("LoadLibrary:RASAPI32.DLL", 126, 1);
    EXPECT_EQ(RasLoadLibrary("rasapi32.dll"), nullptr);
    EXPECT_NE(RasLoadLibrary("rnaph.dll"), nullptr);
    EXPECT_NE(RasLoadLibrary("rasapi32.dll"), nullptr);

    // Without a count the failure stays armed, so every load of this library fails.
    RasSetFailure("LoadLibrary:rnaph.dll", 126);
    EXPECT_EQ(RasLoadLibrary("rnaph.dll"), nullptr);
    EXPECT_EQ(RasLoadLibrary("rnaph.dll"), nullptr);

    // A lookup failure is keyed by the exported name, so other names in the same library still
    // resolve.
    RasSetFailure("GetProcAddress:RasRenameEntryA", 127);
    void* lib = RasLoadLibrary("rasapi32.dll");
    EXPECT_EQ(RasGetProcAddress(lib, "RasRenameEntryA"), nullptr);
    EXPECT_NE(RasGetProcAddress(lib, "RasDeleteEntryA"), nullptr);
    // A lookup of a name the library lacks uses up no injected count.
    RasClearFailures();
    void* rnaph = RasLoadLibrary("rnaph.dll");
    RasSetFailure("GetProcAddress:RasRenameEntry", 127, 1);
    // The main library lacks the bare name, so this returns null without spending the single
    // injected use. The next call on the fallback library spends it, and the call after that
    // succeeds.
    EXPECT_EQ(RasGetProcAddress(lib, "RasRenameEntry"), nullptr);
    EXPECT_EQ(RasGetProcAddress(rnaph, "RasRenameEntry"), nullptr);
    EXPECT_NE(RasGetProcAddress(rnaph, "RasRenameEntry"), nullptr);
    // The bare-name key does not cover the "A" name, and the earlier "A" failure was cleared.
    EXPECT_NE(RasGetProcAddress(lib, "RasRenameEntryA"), nullptr);
}

}  // namespace

// rasctl changes the store from other processes while this one reads it as a program's
// poll does: every snapshot must be whole and consistent.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <set>
#include <thread>

#include "platform/ras/store.h"
#include "tests/ras/ras_test_util.h"

using namespace rastest;

namespace {

using RasConcurrency = RasFixture;

// Names the driver uses: "Linka <k>" with phone "9<k>", later renamed "Linka <k> b".
const std::regex kDriverName("Linka ([0-9]+)( b)?");

// The phone number an entry of that name was given, or "" for a name the driver never used.
std::string PhoneFor(const std::string& name) {
    if (name == "Stálá linka") return "1000";
    std::smatch m;
    return std::regex_match(name, m, kDriverName) ? "9" + m[1].str() : "";
}

TEST_F(RasConcurrency, ReadersNeverSeeATornState) {
    ASSERT_EQ(RunRasctl(root(), {"add", "Stálá linka", "--phone", "1000"}).exitCode, 0);

    std::atomic<bool> done{false};
    std::atomic<int> driverFailures{0};
    std::string firstFailure;
    std::thread driver([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (int k = 0; k < 400 && std::chrono::steady_clock::now() < until; ++k) {
            const std::string a = "Linka " + std::to_string(k), b = a + " b";
            std::vector<std::vector<std::string>> steps{
                {"add", a, "--phone", "9" + std::to_string(k), "--user", "u", "--password", "p"},
                {"dial", a},
                {"state", a, "8192"},
                {"rename", a, b},
            };
            if (k >= 2) {
                const std::string old = "Linka " + std::to_string(k - 2) + " b";
                steps.push_back({k % 2 ? "drop" : "hangup", old});
                steps.push_back({"delete", old});
            }
            for (const auto& step : steps) {
                const RunResult r = RunRasctl(root(), step);
                if (r.exitCode != 0 && driverFailures++ == 0) firstFailure = step[0] + ": " + r.err;
            }
        }
        done = true;
    });

    // One snapshot's checks; a fatal failure ends the lambda, and the loop then stops, so the
    // driver thread is always joined.
    auto check = [&] {
        // One whole state as the store holds it: every connection belongs to an entry of that
        // same state (lines are dropped before their entry is deleted, and follow renames).
        std::shared_ptr<const zuv::ras::State> s;
        ASSERT_NO_THROW(s = zuv::ras::ReadState());
        ASSERT_FALSE(s->entries.empty());
        EXPECT_EQ(s->entries.front().name, "Stálá linka");
        std::set<uint32_t> handles;
        for (const auto& c : s->connections) {
            EXPECT_NE(s->FindEntry(c.entryName), nullptr) << c.entryName;
            EXPECT_TRUE(handles.insert(c.handle).second) << "handle " << c.handle << " twice";
        }
        for (const auto& e : s->entries) EXPECT_EQ(e.phoneNumber, PhoneFor(e.name)) << e.name;

        // The same through the service functions, as a poll reads it.
        const std::vector<std::string> names = EntryNames();
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.front(), "Stálá linka");
        for (const std::string& name : names) {
            ASSERT_NE(PhoneFor(name), "") << "garbage entry name '" << name << "'";
            RASENTRYA e{};
            e.dwSize = sizeof e;
            DWORD size = sizeof e;
            const DWORD rc = RasGetEntryPropertiesA(nullptr, name.c_str(), &e, &size, nullptr, nullptr);
            // The entry may have been renamed or deleted since the enumeration.
            if (rc == ERROR_CANNOT_FIND_PHONEBOOK_ENTRY) continue;
            ASSERT_EQ(rc, 0u) << name;
            EXPECT_EQ(e.szLocalPhoneNumber, PhoneFor(name)) << name;
        }
        for (const RASCONNA& c : Connections()) {
            EXPECT_EQ(c.dwSize, 412u);
            EXPECT_NE(c.hrasconn, 0u);
            EXPECT_TRUE(std::regex_match(c.szEntryName, kDriverName)) << "garbage line '" << c.szEntryName << "'";
            EXPECT_STREQ(c.szDeviceName, "Standard Modem");
            const long long state = StatusOf(c.hrasconn);
            // Hung up since the enumeration (6), or a state of the plan or the one set.
            if (state != -static_cast<long long>(ERROR_INVALID_HANDLE)) {
                EXPECT_TRUE(state == 8192 || zuv::ras::StateName(static_cast<uint32_t>(state))[0]) << state;
            }
        }
    };
    int snapshots = 0;
    while (!done) {
        ++snapshots;
        check();
        if (::testing::Test::HasFatalFailure()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    driver.join();
    EXPECT_EQ(driverFailures.load(), 0) << firstFailure;
    EXPECT_GT(snapshots, 0);
}

}  // namespace

#pragma once
// Helpers shared by the remote-access tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ras/ras.h"
#include "tests/common/test_support.h"

namespace rastest {

// A fresh store folder for every test, dialog hooks removed afterwards.
class RasFixture : public ::testing::Test {
protected:
    RasFixture();
    ~RasFixture() override;
    std::string storeDir() const { return (tmp_ / "ras").string(); }
    std::string root() const { return tmp_.str(); }

    zuvtest::TempDir tmp_;
};

// Adds an entry through the service (RasSetEntryPropertiesA) with the given phone number.
void AddEntry(const std::string& name, const std::string& phone = "");
// A stamped dial record for the entry.
RASDIALPARAMSA DialParams(const std::string& entry, const std::string& user = "",
                          const std::string& password = "");
// The entry's record through RasGetEntryPropertiesA (a failure is reported and gives zeros).
RASENTRYA ReadEntry(const std::string& name);
// Entry names through RasEnumEntriesA as a program lists them: one record, then the size asked.
std::vector<std::string> EntryNames();
// Active connections through RasEnumConnectionsA with room for 100.
std::vector<RASCONNA> Connections();
// The state RasGetConnectStatusA reports, or -(error code).
long long StatusOf(HRASCONN h);

struct RunResult {
    int exitCode = -1;
    std::string out, err;
};
// Runs the built rasctl with --root <root> and the arguments.
RunResult RunRasctl(const std::string& root, const std::vector<std::string>& args);

}  // namespace rastest

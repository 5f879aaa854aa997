// zuvdump prints each kind of data file; damage gives what was read and a non-zero status.
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

#include "monitor/records/records.h"
#include "monitor/records/sums.h"
#include "monitor/records/tarif.h"
#include "tests/records/records_fixture.h"

using namespace zuv;

namespace {

// Builds on RecordsTest, whose File, Write and Read reach each test's data files; every check runs
// the built tool on them and compares only its output and exit status.
class Zuvdump : public zuvtest::RecordsTest {
protected:
    // Runs zuvdump with the arguments; returns its standard output and sets the exit status.
    std::string Run(const std::string& args, int& status) {
        // Standard error is discarded, so the returned text never mixes in the tool's error
        // messages.
        const std::string command = std::string(ZUVDUMP_PATH) + " " + args + " 2>/dev/null";
        FILE* p = popen(command.c_str(), "r");
        std::string out;
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        const int raw = pclose(p);
        // A tool killed by a signal reports -1, never one of the statuses the tests expect.
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return out;
    }
    std::string Path(const std::string& name) const { return "'" + File(name).string() + "'"; }
};

}  // namespace

TEST_F(Zuvdump, PrintsEachKindOfFile) {
    // 36527.0 − 36526.5 = 0.5 day, and 0.5 × 86400 gives duration=43200.000s; the quotes in the
    // name come out escaped as \".
    WriteConnectionRecord({"Praha \"1\"", 36526.5, 36527.0}, 200, false, 12.5, 0);
    int status;
    EXPECT_EQ(Run(Path("Entry.dat"), status),
              "#0 name=\"Praha \\\"1\\\"\" start=2000-01-01 12:00:00.000 end=2000-01-02 00:00:00.000 "
              "duration=43200.000s impulses=200 cost=12.5\n");
    EXPECT_EQ(status, 0);

    SaveSums({{"Brno", "3.4.2005", 0.5, 7, 1.25, 0}});
    EXPECT_EQ(Run(Path("Suma.dat"), status),
              "name=\"Brno\" since=\"3.4.2005\" time=43200.000s impulses=7 cost=1.25 overflat=0\n");

    SaveHolidays({"24.12.", "1.5."});
    EXPECT_EQ(Run(Path("Svatek.dat"), status), "\"24.12.\"\n\"1.5.\"\n");

    TGridData table(4, 2);
    table.SetCell(0, 1, "8:00");
    table.SetCell(1, 1, "16:59");
    table.SetCell(2, 1, "60");
    table.SetCell(3, 1, "1,50");
    // The table goes to list 3 and a default header to list 1; lists never saved print as empty.
    SaveTarif(3, &table, TarifHeader{}, TTarifName::Entry("Praha"));
    SaveTarif(1, nullptr, TarifHeader{}, TTarifName::Entry("Praha"));
    const std::string tarif = Run(Path("Praha.dat"), status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(tarif.find("list 1 (header): add_setup_fee=false setup_fee=2.6 setup_fee_delay=119"), std::string::npos);
    EXPECT_NE(tarif.find("list 2 (Monday): empty\n"), std::string::npos);
    EXPECT_NE(tarif.find("list 3 (Tuesday): columns=4\n  \"8:00\" \"16:59\" \"60\" \"1,50\"\n"), std::string::npos);
    EXPECT_NE(tarif.find("list 9 (holiday): empty\n"), std::string::npos);

    // "24.12." takes 6 characters plus 2 bytes before them, so the next string starts at offset 8.
    EXPECT_EQ(Run("--type values " + Path("Svatek.dat"), status), "0 string \"24.12.\"\n8 string \"1.5.\"\n");
}

TEST_F(Zuvdump, TmpShowsItsFirstRecordAndNotTheTailOfAnEarlierOne) {
    // The first name takes 26 bytes in UTF-8 and "X" takes one, so the second record ends 25 bytes
    // sooner; those left-over bytes are reported, not printed as data.
    WriteConnectionRecord({"Dlouhé jméno připojení", 36526.5, 36527.0}, 5, true, 7.5, 0);
    WriteConnectionRecord({"X", 36526.5, 36527.0}, 6, true, 9.0, 0);
    int status;
    const std::string out = Run(Path("Tmp.dat"), status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.substr(0, 9), "name=\"X\" ");
    EXPECT_NE(out.find(" impulses=6 cost=9\n(25 bytes behind the record are not read)\n"), std::string::npos) << out;
}

TEST_F(Zuvdump, DurationsOutsideAnyDateRangeShowTheirRawValue) {
    // 1e300 and -1e20 days match no date and print raw in parentheses; 1.5 days gives 1.5 × 86400
    // = 129600.000s.
    SaveSums({{"A", "", 1e300, 1, 0, 0}, {"B", "", -1e20, 1, 0, 0}, {"C", "", 1.5, 1, 0, 0}});
    int status;
    const std::string out = Run(Path("Suma.dat"), status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("name=\"A\" since=\"\" time=(1e+300) "), std::string::npos) << out;
    EXPECT_NE(out.find("name=\"B\" since=\"\" time=(-1e+20) "), std::string::npos) << out;
    EXPECT_NE(out.find("name=\"C\" since=\"\" time=129600.000s "), std::string::npos) << out;
}

TEST_F(Zuvdump, DamageAndBadArguments) {
    WriteConnectionRecord({"A", 36526.5, 36527.0}, 1, false, 1, 0);
    // The name "B" and three more bytes make no whole record, so #1 is never printed and the
    // status is 1.
    Write("Entry.dat", Read("Entry.dat") + zuvtest::ShortString("B") + zuvtest::Bytes({5, 1, 2}));
    int status;
    const std::string out = Run(Path("Entry.dat"), status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out.substr(0, 10), "#0 name=\"A");
    EXPECT_EQ(out.find("#1"), std::string::npos);
    // A missing file gives status 1; no arguments or an unknown --type are usage errors with
    // status 2.
    Run(Path("missing.dat"), status);
    EXPECT_EQ(status, 1);
    Run("", status);
    EXPECT_EQ(status, 2);
    Run("--type nonsense " + Path("Entry.dat"), status);
    EXPECT_EQ(status, 2);
}

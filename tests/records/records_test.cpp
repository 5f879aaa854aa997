// Connection and state-change records: golden bytes, writers, recovery of "Tmp.dat", loaders.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include "monitor/records/records.h"
#include "platform/base/clock.h"
#include "tests/records/records_fixture.h"

using namespace zuv;
using zuvtest::Bytes;
using zuvtest::Hex;
using zuvtest::ShortString;

namespace {

// Hand-made extended reals.
const std::string k36526_5 = Bytes({0, 0, 0, 0, 0, 0x80, 0xAE, 0x8E, 0x0E, 0x40});
const std::string k36527 = Bytes({0, 0, 0, 0, 0, 0, 0xAF, 0x8E, 0x0E, 0x40});
const std::string kHalf = Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F});
const std::string kOne = Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F});

// A real as the loaders read it: tag 5 before the 10 extended bytes.
std::string Real(const std::string& ext) { return Bytes({5}) + ext; }

class RecordFiles : public zuvtest::RecordsTest {
protected:
    std::vector<std::string> Row(const TGridData& grid, int row) {
        std::vector<std::string> out;
        for (int c = 0; c < grid.ColCount(); ++c) out.push_back(grid.Cell(c, row));
        return out;
    }
    // Appends one record straight to "Entry.dat": false keeps it out of "Tmp.dat", and the final 0
    // adds no TimeForConnection.
    void AppendConnection(const std::string& name, TDateTime start, TDateTime end, int impulses = 1,
                          double cost = 1.5) {
        WriteConnectionRecord({name, start, end}, impulses, false, cost, 0);
    }
    // A valid "Tmp.dat" record with the given fields.
    static std::string TmpRecord(const std::string& name, TDateTime start, TDateTime end, TDateTime duration) {
        // The bytes WriteRecord produces for one record with the given times, 3 impulses and cost
        // 4.5.
        TempRecordBytes bytes;
        return bytes.Make({name, start, end, duration, 3, 4.5});
    }
    struct TempRecordBytes {
        std::string Make(const ConnectionRecord& r) {
            // Written in a separate temporary folder so the fixture's own files stay untouched;
            // the inner scope closes the writer before the file is read back.
            zuvtest::TempDir tmp;
            {
                TValueWriter w((tmp / "r.dat").string(), TValueWriter::Mode::Rewrite);
                WriteRecord(w, r);
                w.Commit();
            }
            return zuvtest::ReadFile(tmp / "r.dat");
        }
    };
    // Seven columns; the loaders set the row count themselves.
    TGridData grid{7, 5};
};

}  // namespace

TEST_F(RecordFiles, ConnectionRecordMatchesHandMadeBytes) {
    // Duration is end minus start, 0.5, and 40000 = 0x9C40 needs tag 4, stored as 0x40, 0x9C, 0,
    // 0.
    WriteConnectionRecord({"Praha", 36526.5, 36527.0}, 40000, false, 1.0, 0);
    const std::string expected = ShortString("Praha") + Real(k36526_5) + Real(k36527) + Real(kHalf) +
                                 Bytes({4, 0x40, 0x9C, 0, 0}) + Real(kOne);
    EXPECT_EQ(Hex(Read("Entry.dat")), Hex(expected));
}

TEST_F(RecordFiles, ImpulseCountsUseTheNarrowestTag) {
    // 127 is the largest one-byte count, so 128 moves to tag 3 with 0x80, 0x00.
    AppendConnection("A", 36526.5, 36527.0, 127, 1.0);
    AppendConnection("A", 36526.5, 36527.0, 128, 1.0);
    const std::string head = ShortString("A") + Real(k36526_5) + Real(k36527) + Real(kHalf);
    EXPECT_EQ(Hex(Read("Entry.dat")),
              Hex(head + Bytes({2, 0x7F}) + Real(kOne) + head + Bytes({3, 0x80, 0}) + Real(kOne)));
}

TEST_F(RecordFiles, EveryRecordTypeRoundTrips) {
    // A 300-byte name forces the long form; negative impulses and reals that are not exact binary
    // fractions test exact round trips.
    const ConnectionRecord c{std::string(300, 'n'), 36526.123456789, 36527.9, 1.0 / 3, -5, 12.345};
    const StateChangeRecord s{"Brno ěščř", 40000.25, "Připojeno"};
    {
        TValueWriter w(File("x.dat").string(), TValueWriter::Mode::Rewrite);
        WriteRecord(w, c);
        WriteRecord(w, s);
        w.Commit();
    }
    TValueReader r(File("x.dat").string());
    ConnectionRecord c2;
    StateChangeRecord s2;
    ReadRecord(r, c2);
    ReadRecord(r, s2);
    // Nothing is left after the two records.
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(c2.EntryName, c.EntryName);
    EXPECT_EQ(c2.StartTime, c.StartTime);
    EXPECT_EQ(c2.EndTime, c.EndTime);
    EXPECT_EQ(c2.Duration, c.Duration);
    EXPECT_EQ(c2.Impulses, c.Impulses);
    EXPECT_EQ(c2.Cost, c.Cost);
    EXPECT_EQ(s2.EntryName, s.EntryName);
    EXPECT_EQ(s2.ChangeTime, s.ChangeTime);
    EXPECT_EQ(s2.StateText, s.StateText);
}

TEST_F(RecordFiles, TwoConnectionsAreListedNumberedFromZero) {
    AppendConnection("Praha", 36526.5, 36527.0, 40000, 1.0);
    AppendConnection("Brno", EncodeDateTime(2000, 1, 2, 8, 0, 5), EncodeDateTime(2000, 1, 2, 9, 1, 7), 3, 4.5);
    // Every record passes, and rows are numbered from 0 below the one header row.
    LoadConnectionRecords(grid, "*", false, 0, 0);
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.FixedRows(), 1);
    // An end at exact midnight shows only its date; the cost has a decimal comma and two places.
    EXPECT_EQ(Row(grid, 1), (std::vector<std::string>{"0", "Praha", "1.1.2000 12:00:00", "2.1.2000", "12:00:00",
                                                      "40000", "1,00"}));
    EXPECT_EQ(Row(grid, 2), (std::vector<std::string>{"1", "Brno", "2.1.2000 8:00:05", "2.1.2000 9:01:07", "1:01:02",
                                                      "3", "4,50"}));
}

TEST_F(RecordFiles, StartTimeLessTimeForConnectionMayFallOnThePreviousDay) {
    const TDateTime start = EncodeDateTime(2020, 3, 10, 0, 0, 4, 250);
    WriteConnectionRecord({"A", start, start + 60.0 / 86400}, 1, false, 0, 10);
    TValueReader r(File("Entry.dat").string());
    ConnectionRecord rec;
    ReadRecord(r, rec);
    // The 10 s of TimeForConnection move the stored start from 0:00:04.250 back to 23:59:54.250 of
    // the day before.
    EXPECT_EQ(DateTimeToMSecs(rec.StartTime), DateTimeToMSecs(EncodeDateTime(2020, 3, 9, 23, 59, 54, 250)));
    // The duration counts from the call's beginning, both ends cut to whole seconds: 23:59:54 to 00:01:04.
    EXPECT_EQ(DateTimeToMSecs(rec.Duration), 70'000);
}

TEST_F(RecordFiles, StateChangesAreAppendedAndListed) {
    // The virtual clock stamps the state changes: the second comes 2000 ms later, at 10:00:02.
    TVirtualClock clock(EncodeDateTime(2021, 6, 1, 10, 0, 0));
    AppendStateChangeRecord("Praha", "Vytáčení");
    clock.advance(2000);
    AppendStateChangeRecord("Brno", "Připojeno");
    const std::string expectedFirst = ShortString("Praha");
    EXPECT_EQ(Read("Status.dat").substr(0, expectedFirst.size()), expectedFirst);

    TGridData states(4, 5);
    // The "Brno" filter lists only the second change, numbered 0.
    LoadStateChangeRecords(states, "Brno", false, 0, 0);
    ASSERT_EQ(states.RowCount(), 2);
    EXPECT_EQ(Row(states, 1), (std::vector<std::string>{"0", "Brno", "1.6.2021 10:00:02", "Připojeno"}));
}

TEST_F(RecordFiles, ConnectionFilters) {
    const TDateTime day = EncodeDate(2022, 5, 10);
    AppendConnection("Praha", day + EncodeTime(23, 59, 0, 0), day + 1 + EncodeTime(0, 10, 0, 0));
    AppendConnection("praha", day + EncodeTime(10, 0, 0, 0), day + EncodeTime(10, 5, 0, 0));
    AppendConnection("Brno", day - 3 + EncodeTime(10, 0, 0, 0), day - 3 + EncodeTime(10, 5, 0, 0));

    struct Case {
        const char* filter;
        TDateTime from, to;
        std::vector<std::string> names;  // listed, in order
    } cases[] = {
        {"*", day, day, {"praha"}},                   // the one across midnight ends after the range
        {"*", day, day + 1, {"Praha", "praha"}},
        {"Praha", day - 5, day + 5, {"Praha"}},       // case counts
        {"*", 0, day - 10, {"Praha", "praha", "Brno"}},  // a day of 0 lets everything pass
        {"*", day - 3, 0, {"Praha", "praha", "Brno"}},
        {"Brno", day, day + 1, {}},
        {"*", day + 7, day + 7, {}},
    };
    for (const Case& c : cases) {
        LoadConnectionRecords(grid, c.filter, false, c.from, c.to);
        std::vector<std::string> names;
        for (int row = 1; row < grid.RowCount(); ++row) names.push_back(grid.Cell(1, row));
        // With nothing listed, the grid keeps one empty row under the header rather than none.
        if (c.names.empty()) {
            // One empty row under the header.
            EXPECT_EQ(grid.RowCount(), 2);
            EXPECT_EQ(Row(grid, 1), std::vector<std::string>(7)) << c.filter;
        } else {
            EXPECT_EQ(names, c.names) << c.filter << " " << c.from << " " << c.to;
            EXPECT_EQ(grid.Cell(0, 1), "0");
        }
    }
}

TEST_F(RecordFiles, StateDateFilterBoundsTheEndOnlyWithBothDays) {
    TVirtualClock clock(EncodeDateTime(2021, 6, 1, 10, 0, 0));
    AppendStateChangeRecord("A", "1");
    // The two changes are stamped 1 June and 4 June at 10:00.
    clock.advance(3 * 86'400'000LL);
    AppendStateChangeRecord("A", "2");
    TGridData states(4, 1);
    const TDateTime first = EncodeDate(2021, 6, 1);
    // From 2 June with a to-day of 0: the start bound alone drops the 1 June change.
    LoadStateChangeRecords(states, "*", false, first + 1, 0);
    EXPECT_EQ(states.RowCount(), 2);
    EXPECT_EQ(states.Cell(3, 1), "2");
    // 1 June to 3 June keeps only the first change, because the 4 June change lies past the end.
    LoadStateChangeRecords(states, "*", false, first, first + 2);
    EXPECT_EQ(states.RowCount(), 2);
    EXPECT_EQ(states.Cell(3, 1), "1");
}

TEST_F(RecordFiles, MissingFileGivesOneEmptyRowAndClearsOldRows) {
    grid.SetCell(3, 4, "old");
    grid.SetFixedRows(0);
    // The file was never written; the loader still resets to one header row and one empty row, and
    // undoes SetFixedRows(0).
    LoadConnectionRecords(grid, "*", true, 0, 0);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.Cell(3, 1), "");
    grid.SetRowCount(5);
    // Growing the grid again shows no old text: the cleared cells are gone, not hidden.
    EXPECT_EQ(grid.Cell(3, 4), "");
}

TEST_F(RecordFiles, DamagedFilesFailAfterTheRowsReadSoFar) {
    AppendConnection("A", 36526.5, 36527.0);
    AppendConnection("B", 36526.5, 36527.0);
    const std::string good = Read("Entry.dat");
    struct Case {
        std::string bytes;
        int rows;  // row count after the failure
    } cases[] = {
        {good + ShortString("C") + Real(k36526_5) + Bytes({5, 0, 0}), 3},  // cut inside a value
        {good + ShortString("C") + Real(k36526_5) + ShortString("x"), 3},  // a value of the wrong kind
        {Bytes({9}) + good, 2},                                            // damage before the first record
        {Bytes({12, 0xFF, 0xFF, 0xFF, 0x7F}), 2},                          // a name longer than the file
    };
    for (const Case& c : cases) {
        Write("Entry.dat", c.bytes);
        // Every damage throws EReadError and keeps the rows read before it: three when two records
        // came first, two (header and empty row) when none did.
        EXPECT_THROW(LoadConnectionRecords(grid, "*", false, 0, 0), EReadError);
        EXPECT_EQ(grid.RowCount(), c.rows) << Hex(c.bytes.substr(0, 8));
        EXPECT_EQ(grid.FixedRows(), 1);
        if (c.rows == 3) {
            EXPECT_EQ(grid.Cell(1, 2), "B");
        }
    }
    // A state record missing its text makes the state loader fail the same way.
    Write("Status.dat", ShortString("A") + Real(kOne));
    TGridData states(4, 1);
    EXPECT_THROW(LoadStateChangeRecords(states, "*", false, 0, 0), EReadError);
    EXPECT_EQ(states.RowCount(), 2);
}

TEST_F(RecordFiles, AFailedAppendLeavesNoTornRecord) {
    AppendConnection("A", 36526.5, 36527.0);
    const std::string before = Read("Entry.dat");
    // A file size limit a few bytes above the file: the next record fits only in part, as on
    // a disk that fills up while it is written.
    struct rlimit old;
    // The old limit and the SIGXFSZ handler are saved so both can be restored.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = old;
    // Ten bytes more than the file: the 49-byte "B" record can only be partly written.
    tight.rlim_cur = before.size() + 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    bool failed = false;
    try {
        AppendConnection("B", 36526.5, 36527.0);
    } catch (const EWriteError&) {
        failed = true;
    }
    // Restored before any check, so a failed check cannot leave the limit on later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(failed);
    // The partial bytes were removed, and the file is exactly as it was.
    EXPECT_EQ(Hex(Read("Entry.dat")), Hex(before));
    // The next record follows the first one whole.
    AppendConnection("C", 36526.5, 36527.0);
    LoadConnectionRecords(grid, "*", false, 0, 0);
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cell(1, 2), "C");
}

TEST_F(RecordFiles, CostsBeyondTheDoubleRangeAreListedAsInfinite) {
    // Well-formed records whose cost is an extended real above every double, and an infinity.
    const std::string head = ShortString("A") + Real(k36526_5) + Real(k36527) + Real(kHalf) + Bytes({2, 1});
    const std::string huge = Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x7F});
    const std::string negInfinity = Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF});
    Write("Entry.dat", head + huge + head + negInfinity);
    // The grid shows such costs as INF and -INF instead of failing.
    LoadConnectionRecords(grid, "*", false, 0, 0);
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cell(6, 1), "INF");
    EXPECT_EQ(grid.Cell(6, 2), "-INF");
}

TEST_F(RecordFiles, LongNamesUseTheLongFormAndAreListedButNotRecovered) {
    const std::string name(300, 'L');
    AppendConnection(name, 36526.5, 36527.0);
    // 300 = 0x12C, so the long form's length bytes are 0x2C, 0x01.
    EXPECT_EQ(Hex(Read("Entry.dat").substr(0, 5)), Hex(Bytes({12, 0x2C, 1, 0, 0})));
    LoadConnectionRecords(grid, "*", false, 0, 0);
    EXPECT_EQ(grid.Cell(1, 1), name);

    // true sends this record to "Tmp.dat"; with "Entry.dat" removed, recovery refuses the
    // long-form name.
    WriteConnectionRecord({name, 36526.5, 0}, 2, true, 3.0, 0);
    std::filesystem::remove(File("Entry.dat"));
    EXPECT_FALSE(RecoverTmpRecord());
    EXPECT_TRUE(Exists("Entry.dat"));  // created even though nothing was appended
    EXPECT_EQ(Read("Entry.dat"), "");
}

TEST_F(RecordFiles, TmpKeepsTheTailOfALongerRecordAndRecoveryTakesTheFirst) {
    TVirtualClock clock(EncodeDateTime(2023, 2, 1, 12, 0, 0));
    const TDateTime start = EncodeDateTime(2023, 2, 1, 11, 0, 0);
    WriteConnectionRecord({"Dlouhé jméno připojení", start, 0}, 5, true, 7.5, 0);
    const std::string longer = Read("Tmp.dat");
    WriteConnectionRecord({"X", start, 0}, 6, true, 9.0, 0);
    const std::string now = Read("Tmp.dat");
    // The shorter second write overwrites the start of the file and leaves its size alone, so the
    // longer record's tail stays behind it.
    ASSERT_EQ(now.size(), longer.size());
    // The "X" record: 3 name bytes, three 11-byte reals, 2 for the count and 11 for the cost, 49
    // bytes.
    const size_t shortSize = 2 + 1 + 11 * 3 + 2 + 11;
    EXPECT_EQ(now.substr(shortSize), longer.substr(shortSize));
    EXPECT_FALSE(Exists("Entry.dat"));  // only "Tmp.dat" is written on this path

    // Recovery reads only the first record and ignores the leftover tail.
    EXPECT_TRUE(RecoverTmpRecord());
    TValueReader r(File("Entry.dat").string());
    ConnectionRecord rec;
    ReadRecord(r, rec);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(rec.EntryName, "X");
    EXPECT_EQ(rec.Impulses, 6);
    EXPECT_EQ(rec.Cost, 9.0);
    // With an end of 0, the clock's 12:00 becomes the end, an hour after the 11:00 start.
    EXPECT_EQ(DateTimeToMSecs(rec.EndTime), DateTimeToMSecs(EncodeDateTime(2023, 2, 1, 12, 0, 0)));
    EXPECT_EQ(DateTimeToMSecs(rec.Duration), 3'600'000);
    EXPECT_TRUE(Exists("Tmp.dat"));  // the caller deletes it
}

TEST_F(RecordFiles, RecoveryTakesTheLaterOfEndAndStartPlusDuration) {
    const TDateTime start = 36526.5, duration = 0.25;
    struct Case {
        TDateTime end, expected;
    } cases[] = {{36526.6, start + duration}, {36527.0, 36527.0}};
    // Start plus duration is 36526.75: the first case's end of 36526.6 is earlier and is replaced,
    // while 36527.0 is later and stays.
    for (const Case& c : cases) {
        std::filesystem::remove(File("Entry.dat"));
        Write("Tmp.dat", TmpRecord("A", start, c.end, duration));
        ASSERT_TRUE(RecoverTmpRecord());
        TValueReader r(File("Entry.dat").string());
        ConnectionRecord rec;
        ReadRecord(r, rec);
        EXPECT_EQ(rec.EndTime, c.expected);
        EXPECT_EQ(rec.Impulses, 3);
    }
}

TEST_F(RecordFiles, MalformedTmpWritesNothing) {
    EXPECT_FALSE(RecoverTmpRecord());  // no "Tmp.dat"
    EXPECT_FALSE(Exists("Entry.dat"));

    AppendConnection("Old", 36526.5, 36527.0);
    const std::string entry = Read("Entry.dat");
    const std::string good = TmpRecord("A", 36526.5, 36527.0, 0.5);
    // 3 bytes for the tag, length and "A"; the three reals add 33.
    const size_t afterName = 3, afterReals = 3 + 33;
    // Each variant changes one value's kind: a long-form name, an integer in place of the first
    // real's 11 bytes, an 11-byte real where the 2-byte count was, and a file holding only bytes
    // 1, 0.
    const std::string malformed[] = {
        Bytes({12, 1, 0, 0, 0, 'A'}) + good.substr(afterName),          // a long-form name
        good.substr(0, afterName) + Bytes({2, 1}) + good.substr(afterName + 11),  // an integer for a real
        good.substr(0, afterReals) + Real(kOne) + good.substr(afterReals + 2),     // a real for the count
        Bytes({1, 0}),
    };
    for (const std::string& bytes : malformed) {
        Write("Tmp.dat", bytes);
        // Each returns false and leaves "Entry.dat" byte for byte as it was.
        EXPECT_FALSE(RecoverTmpRecord()) << Hex(bytes.substr(0, 6));
        EXPECT_EQ(Read("Entry.dat"), entry);
    }
    // Cut inside a value: the read error reaches the caller, nothing is written.
    Write("Tmp.dat", good.substr(0, good.size() - 4));
    // A cut inside a value throws instead of returning false.
    EXPECT_THROW(RecoverTmpRecord(), EReadError);
    EXPECT_EQ(Read("Entry.dat"), entry);
}

TEST_F(RecordFiles, DurationAndCallStartCutToWholeSeconds) {
    const TDateTime start = EncodeDateTime(2020, 1, 1, 10, 0, 0, 600);
    const TDateTime end = EncodeDateTime(2020, 1, 1, 10, 0, 10, 400);
    // 10:00:00.600 and 10:00:10.400 cut to 10:00:00 and 10:00:10 give 10 s; a TimeForConnection of
    // 5 adds 5 s.
    EXPECT_EQ(DateTimeToMSecs(ConnectionDuration(start, end, 0)), 10'000);
    EXPECT_EQ(DateTimeToMSecs(ConnectionDuration(start, end, 5)), 15'000);
    // A start of 0 gives 0 whatever the end.
    EXPECT_EQ(ConnectionDuration(0, end, 5), 0);
    TVirtualClock clock(EncodeDateTime(2020, 1, 1, 10, 1, 0, 999));
    // An end of 0 takes the clock, 10:01:00.999 cut to 10:01:00, giving 60 s.
    EXPECT_EQ(DateTimeToMSecs(ConnectionDuration(start, 0, 0)), 60'000);
}

TEST(GridData, AttachedRowsReadLikeTextRowsAndCanBeChanged) {
    // Three attached rows of two columns whose text is "row:column".
    struct Rows : TGridRows {
        size_t RowCount() const override { return 3; }
        int ColCount() const override { return 2; }
        std::string Text(size_t i, int c) const override { return std::to_string(i) + ":" + std::to_string(c); }
    };
    TGridData grid(3, 1);
    grid.SetCell(0, 0, "head");
    // Attached from row 1, below the header, giving four rows.
    grid.AttachRows(std::make_shared<Rows>(), 1);
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.Cell(1, 2), "1:1");
    // Column 2 lies beyond the attached rows' two columns and reads empty until it is set.
    EXPECT_EQ(grid.Cell(2, 2), "");
    grid.SetCell(2, 2, "x");
    EXPECT_EQ(grid.Cell(0, 2), "1:0");
    EXPECT_EQ(grid.Cell(2, 2), "x");
    grid.SetRowCount(2);  // drops rows 2 and 3
    EXPECT_EQ(grid.Cell(0, 2), "");
    // Regrowing adds empty rows; the dropped attached rows do not come back, but row 1 still reads
    // from them.
    grid.SetRowCount(4);
    EXPECT_EQ(grid.Cell(0, 2), "");
    EXPECT_EQ(grid.Cell(0, 1), "0:0");
    // ClearRows keeps the header text; row 1 is then past the end, so SetCell throws.
    grid.ClearRows();
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.Cell(0, 0), "head");
    EXPECT_THROW(grid.SetCell(0, 1, "out"), std::out_of_range);
}

// A record file whose last record was cut short by a crash: before the next append the torn
// end goes into a side file beside it, named in a box, and every record stays readable.
TEST_F(RecordFiles, ATornEndIsSetAsideBeforeTheNextAppend) {
    // "A" stays whole; each case tears a 49-byte "B" record after it.
    AppendConnection("A", 36526.5, 36527.0);
    const std::string whole = Read("Entry.dat");
    const std::string second = ShortString("B") + Real(k36526_5) + Real(k36527) + Real(kHalf) + Bytes({2, 1}) +
                               Real(kOne);
    struct Case {
        const char* name;
        size_t cut;  // bytes of the second record that reached the disk
        const char* side;
    } cases[] = {
        {"last 5 bytes lost", second.size() - 5, "Entry.dat.torn"},
        {"only the tag of the name", 1, "Entry.dat.torn.2"},
        {"cut inside a date", 7, "Entry.dat.torn.3"},
    };
    // Side files are not deleted between cases, so each later tear takes the next free name:
    // .torn, then .torn.2, then .torn.3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal().clear();
        const std::string torn = second.substr(0, c.cut);
        Write("Entry.dat", whole + torn);
        AppendConnection("C", 36526.5, 36527.0, 2, 3.0);
        // The torn bytes move to the side file exactly, and "C" follows "A" with nothing in
        // between.
        EXPECT_EQ(Read(c.side), torn);
        LoadConnectionRecords(grid, "*", false, 0, 0);
        ASSERT_EQ(grid.RowCount(), 3);
        EXPECT_EQ(grid.Cell(1, 1), "A");
        EXPECT_EQ(grid.Cell(1, 2), "C");
        EXPECT_EQ(grid.Cell(6, 2), "3,00");
        EXPECT_EQ(Boxes(), (std::vector<std::string>{
                               std::string("Upozornění|warning|Soubor \"Entry.dat\" nekončil celým záznamem (zápis do "
                                           "něj byl přerušen). Neúplný konec byl přesunut do souboru \"") +
                               c.side + "\"."}));
    }

    // The state changes the same way; a file that ends whole is left alone.
    Journal().clear();
    AppendStateChangeRecord("A", "Spojeno");
    const std::string states = Read("Status.dat");
    // A state record cut inside its text: the length byte says 9, but only 3 bytes follow.
    Write("Status.dat", states + ShortString("B") + Real(k36526_5) + Bytes({6, 9}) + "Spo");
    AppendStateChangeRecord("B", "Odpojeno");
    // This append finds the file whole and sets nothing more aside, so there is one box in all.
    AppendStateChangeRecord("B", "Nepřipojeno");
    EXPECT_EQ(Read("Status.dat.torn"), ShortString("B") + Real(k36526_5) + Bytes({6, 9}) + "Spo");
    TGridData rows(4, 1);
    LoadStateChangeRecords(rows, "*", false, 0, 0);
    ASSERT_EQ(rows.RowCount(), 4);
    EXPECT_EQ(rows.Cell(3, 3), "Nepřipojeno");
    EXPECT_EQ(Boxes().size(), 1u);
}

// Damage that is not a cut end (a value of the wrong kind) is the repair's: the append leaves
// the file's bytes as they are and sets nothing aside.
TEST_F(RecordFiles, DamageInsideTheFileIsLeftToTheRepair) {
    // A short string where a real belongs is not a cut end, so the append writes after it and
    // moves nothing.
    AppendConnection("A", 36526.5, 36527.0);
    const std::string damaged = Read("Entry.dat") + ShortString("B") + ShortString("x");
    Write("Entry.dat", damaged);
    AppendConnection("C", 36526.5, 36527.0);
    EXPECT_EQ(Read("Entry.dat").substr(0, damaged.size()), damaged);
    EXPECT_FALSE(Exists("Entry.dat.torn"));
    EXPECT_TRUE(Boxes().empty());
}

// "Tmp.dat" recovered into a torn "Entry.dat" lands on a record boundary too.
TEST_F(RecordFiles, RecoveryAppendsAfterSettingATornEndAside) {
    AppendConnection("A", 36526.5, 36527.0);
    const std::string whole = Read("Entry.dat");
    // "B" followed by a real cut after two of its bytes.
    Write("Entry.dat", whole + ShortString("B") + Bytes({5, 0, 0}));
    Write("Tmp.dat", TmpRecord("T", 36526.5, 36527.0, 0.5));
    // Recovery sets the torn end aside before appending, so "T" lists as the second record.
    ASSERT_TRUE(RecoverTmpRecord());
    EXPECT_EQ(Read("Entry.dat.torn"), ShortString("B") + Bytes({5, 0, 0}));
    LoadConnectionRecords(grid, "*", false, 0, 0);
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cell(1, 2), "T");
}

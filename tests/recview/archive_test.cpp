// Archiving: which records move, what the backups hold, and that a failed run changes nothing.
#include <gtest/gtest.h>

#include "monitor/recview/archive.h"
#include "platform/base/clock.h"
#include "tests/recview/recview_fixture.h"

using namespace zuv;
using namespace zuvtest;

namespace {

// a and b fall on 5 March and later on the 7th; overnight starts at 23:50 on the 4th and ends on
// the 5th. This lets the cases tell selection by start day from selection by end day.
class Archive : public RecordsTest {
protected:
    const ConnectionRecord a = Call("Praha", 2024, 3, 5, 8, 0, 10);
    const ConnectionRecord b = Call("Brno", 2024, 3, 5, 9, 0, 10);
    const ConnectionRecord overnight = Call("Praha", 2024, 3, 4, 23, 50, 20);
    const ConnectionRecord later = Call("Praha", 2024, 3, 7, 8, 0, 10);

    // The one-entry case shows that FromDate and ToDate of 0 set no date limit for connection
    // runs.
    static TArchiveRequest Filter(TDateTime from, TDateTime to, const std::string& entry) {
        TArchiveRequest r;
        r.Filtered = true;
        r.FromDate = from;
        r.ToDate = to;
        r.EntryFilter = entry;
        return r;
    }
};

TEST_F(Archive, ConnectionRuns) {
    const TDateTime day5 = EncodeDate(2024, 3, 5);
    struct Case {
        const char* name;
        std::vector<ConnectionRecord> records, archive;  // before
        TArchiveRequest request;
        std::vector<ConnectionRecord> keptAfter, archiveAfter;
        bool recordFileAfter;
    };
    // An unfiltered request moves every record and leaves no Entry.dat; a filtered one keeps the
    // file with what is left. The one-day case moves a and b but keeps overnight, so records are
    // chosen by their start day. Entry names match exactly, so "praha" moves nothing.
    const Case cases[] = {
        {"full run without an archive", {a, b}, {}, {}, {}, {a, b}, false},
        {"full run appends to the archive", {b}, {a}, {}, {}, {a, b}, false},
        {"one day, every entry: a call begun the day before stays", {overnight, a, b, later}, {},
         Filter(day5, day5, "*"), {overnight, later}, {a, b}, true},
        {"one entry: the others stay in their order", {a, b, later, overnight}, {}, Filter(0, 0, "Brno"),
         {a, later, overnight}, {b}, true},
        {"an entry is matched exactly, case included", {a, b}, {}, Filter(0, 0, "praha"), {a, b}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing all four files first keeps one case's backups or archive from reaching the next
        // case.
        for (const char* f : {"Entry.dat", "Entry_A.dat", "Entry.old", "Entry_A.old"}) std::filesystem::remove(File(f));
        Write("Entry.dat", RecordBytes(c.records));
        if (!c.archive.empty()) Write("Entry_A.dat", RecordBytes(c.archive));
        EXPECT_TRUE(ArchiveRecords(c.request));
        EXPECT_EQ(Exists("Entry.dat"), c.recordFileAfter);
        if (c.recordFileAfter) {
            EXPECT_EQ(Hex(Read("Entry.dat")), Hex(RecordBytes(c.keptAfter)));
        }
        EXPECT_EQ(Hex(Read("Entry_A.dat")), Hex(RecordBytes(c.archiveAfter)));
        // Every run backs up the record file as it was to Entry.old; Entry_A.old appears only when
        // an archive existed before the run.
        EXPECT_EQ(Hex(Read("Entry.old")), Hex(RecordBytes(c.records)));
        EXPECT_EQ(Exists("Entry_A.old"), !c.archive.empty());
        // The temporary archive written during the run must not be left behind.
        EXPECT_FALSE(Exists("Entry_A.dat.new"));
    }
    // No successful run shows a message box.
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Archive, StateRunsMoveTheEntrysChangesOfTheDays) {
    const TDateTime d4 = EncodeDate(2024, 3, 4), d5 = EncodeDate(2024, 3, 5), d6 = EncodeDate(2024, 3, 6);
    const std::vector<StateChangeRecord> all = {{"Praha", d4 + 0.5, "Připojeno"},
                                                {"Brno", d5 + 0.5, "Připojeno"},
                                                {"Praha", d5 + 0.9, "Odpojeno"},
                                                {"Praha", d6 + 0.1, "Vytáčení"}};
    Write("Status.dat", RecordBytes(all));
    // From d4 to d5 for "Praha" moves all[0] and all[2]; the Brno change and the Praha change on
    // the 6th stay, in their order.
    TArchiveRequest r = Filter(d4, d5, "Praha");
    r.Kind = TRecordKind::StateChange;
    std::vector<int64_t> progress;
    // The callback gets the position reached; four records give four calls, the first at 0.
    r.Progress = [&progress](int64_t at, int64_t) { progress.push_back(at); };
    EXPECT_TRUE(ArchiveRecords(r));
    EXPECT_EQ(Hex(Read("Status_A.dat")), Hex(RecordBytes(std::vector{all[0], all[2]})));
    EXPECT_EQ(Hex(Read("Status.dat")), Hex(RecordBytes(std::vector{all[1], all[3]})));
    EXPECT_EQ(progress.size(), 4u);
    EXPECT_EQ(progress.front(), 0);
    // Day 0 has no meaning of its own for state records: nothing lies before it and after it.
    r = Filter(0, d6, "*");
    r.Kind = TRecordKind::StateChange;
    EXPECT_TRUE(ArchiveRecords(r));
    // Every change lies between day 0 and the 6th, so all of them move and Status.dat is either
    // gone or empty.
    EXPECT_FALSE(Exists("Status.dat") && Read("Status.dat").size() > 0);
}

TEST_F(Archive, EmptyAndMissingRecordFiles) {
    Write("Entry.dat", "");
    // A filtered run over an empty file succeeds and leaves it empty. The unfiltered run then
    // removes it and makes an empty archive. A third run, with no record file, fails with a
    // warning.
    EXPECT_TRUE(ArchiveRecords(Filter(0, 0, "*")));
    EXPECT_TRUE(Exists("Entry.dat"));
    EXPECT_EQ(Read("Entry.dat"), "");
    EXPECT_TRUE(ArchiveRecords({}));
    EXPECT_FALSE(Exists("Entry.dat"));
    EXPECT_EQ(Read("Entry_A.dat"), "");
    EXPECT_FALSE(ArchiveRecords({}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Upozornění|warning|Nelze vytvořit archiv, protože neexistují záznamy"});
}

TEST_F(Archive, AFailedRunLeavesBothFilesAsTheyWere) {
    // An earlier run left backups that must never come back.
    Write("Entry_A.old", "stale archive backup");
    const std::string archive = RecordBytes(std::vector{a});
    struct Case {
        const char* name;
        std::string records;
        bool withArchive;
    };
    const std::string damaged = RecordBytes(std::vector{b, later});
    std::string wrongTag = damaged;
    wrongTag[2 + 4 + 11] = 6;  // StartTime of the first record made a string
    // Two whole records followed by the first 20 bytes of a third, so the cut falls inside a
    // record.
    std::string midway = damaged + RecordBytes(std::vector{overnight}).substr(0, 20);
    const Case cases[] = {
        {"a value of the wrong kind", wrongTag, true},
        {"cut inside the last record, after two good ones", midway, true},
        {"cut, with no archive yet", midway, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal().clear();
        std::filesystem::remove(File("Entry_A.dat"));
        Write("Entry.dat", c.records);
        if (c.withArchive) Write("Entry_A.dat", archive);
        // Each damaged file is tried both unfiltered and filtered, and both runs must fail with
        // the record file and the archive left byte for byte as they were.
        for (bool filtered : {false, true}) {
            TArchiveRequest r;
            r.Filtered = filtered;
            EXPECT_FALSE(ArchiveRecords(r));
            EXPECT_EQ(Read("Entry.dat"), c.records);
            EXPECT_EQ(Exists("Entry_A.dat"), c.withArchive);
            if (c.withArchive) {
                EXPECT_EQ(Read("Entry_A.dat"), archive);
            }
            EXPECT_FALSE(Exists("Entry_A.dat.new"));
        }
        // Each failed run shows one warning, two in all; "\\r" in the expected text is a literal
        // backslash and r, not a carriage return.
        ASSERT_EQ(Boxes().size(), 2u);
        EXPECT_EQ(Boxes()[0].rfind("Upozornění|warning|Při archivaci se vyskytla chyba: ", 0), 0u);
        EXPECT_NE(Boxes()[0].find("\\rVracím data"), std::string::npos);
    }
}

// A write-protected file makes ArchiveRecords throw instead of returning false, and no file's
// content or permissions may change.
TEST_F(Archive, AWriteProtectedFileStopsTheRunBeforeAnythingChanges) {
    struct Case {
        const char* name;
        const char* protectedFile;
        bool createError;  // the record file is created anew; the archive is opened
    };
    const Case cases[] = {
        {"read-only archive", "Entry_A.dat", false},
        {"read-only record file", "Entry.dat", true},
    };
    const char* files[] = {"Entry.dat", "Entry_A.dat", "Entry.old", "Entry_A.old"};
    using std::filesystem::perms;
    for (const Case& c : cases) {
        for (bool filtered : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (filtered ? ", filtered" : ", full"));
            Journal().clear();
            for (const char* f : files) {
                std::filesystem::remove(File(f));
                // Each file first holds its own name, so any overwrite or restored backup shows in
                // the comparison.
                Write(f, std::string(f) + " as it was");
            }
            Write("Entry.dat", RecordBytes(std::vector{a, b}));
            Write("Entry_A.dat", RecordBytes(std::vector{later}));
            // The file is made read-only for everyone; the owner's write bit is given back at the
            // end of the round so the next round can rewrite it.
            std::filesystem::permissions(File(c.protectedFile), perms::owner_read | perms::group_read | perms::others_read);
            std::vector<std::pair<std::string, perms>> before;
            // Contents and permissions as they were, to be compared after the failed run.
            for (const char* f : files) before.emplace_back(Read(f), std::filesystem::status(File(f)).permissions());

            TArchiveRequest r = filtered ? Filter(0, 0, "*") : TArchiveRequest{};
            try {
                ArchiveRecords(r);
                ADD_FAILURE() << "the run went on";
            } catch (const EFCreateError& e) {
                EXPECT_TRUE(c.createError) << e.what();
                EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"", 0), 0u) << e.what();
            } catch (const EFOpenError& e) {
                EXPECT_FALSE(c.createError) << e.what();
                EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"", 0), 0u) << e.what();
            }
            for (size_t i = 0; i < std::size(files); ++i) {
                SCOPED_TRACE(files[i]);
                ASSERT_TRUE(Exists(files[i]));
                EXPECT_EQ(Read(files[i]), before[i].first);
                EXPECT_EQ(std::filesystem::status(File(files[i])).permissions(), before[i].second);
            }
            EXPECT_FALSE(Exists("Entry_A.dat.new"));
            EXPECT_TRUE(Boxes().empty());  // the caller shows the error
            std::filesystem::permissions(File(c.protectedFile), perms::owner_write, std::filesystem::perm_options::add);
        }
    }
}

// A directory where the backup Entry.old should go makes the backup fail; the run returns false
// with a warning and Entry.dat is kept.
TEST_F(Archive, ABackupThatCannotBeMadeStopsTheRun) {
    Write("Entry.dat", RecordBytes(std::vector{a}));
    std::filesystem::create_directory(File("Entry.old"));  // no file can take its place
    EXPECT_FALSE(ArchiveRecords({}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Upozornění|warning|Problémy při archivaci dat"});
    EXPECT_EQ(Read("Entry.dat"), RecordBytes(std::vector{a}));
}

}  // namespace

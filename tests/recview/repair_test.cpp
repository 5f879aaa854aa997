// The repair of damaged record files, case by case.
#include <gtest/gtest.h>

#include <numeric>

#include "monitor/recview/repair.h"
#include "tests/recview/recview_fixture.h"

using namespace zuv;
using namespace zuvtest;

namespace {

class Repair : public RecordsTest {};

const ConnectionRecord kA = Call("Praha", 2024, 3, 5, 8, 0, 10);
const ConnectionRecord kB = Call("Brno", 2024, 3, 5, 9, 0, 10);
// 300 characters are more than a one-byte length can hold, so this name is written in the long
// form that two cases keep.
const ConnectionRecord kLong = Call(std::string(300, 'L'), 2024, 3, 5, 10, 0, 10);

// Takes the vector by value, so a braced list of records can be passed straight in.
std::string Conn(std::vector<ConnectionRecord> r) { return RecordBytes(r); }

TEST_F(Repair, Cases) {
    const std::string a = Conn({kA}), b = Conn({kB});
    // kA cut right after its EndTime: name (2 + 5) and two reals.
    const std::string cutAfterEnd = a.substr(0, 7 + 22);
    std::string many;  // records over more than one read buffer
    for (int i = 0; i < 100; ++i) many += (i % 2 ? a : b);
    const std::string oneState = RecordBytes(std::vector<StateChangeRecord>{{"Praha", 40000.5, "Připojeno"}});
    // A 400-character text takes the long form, as kLong's name does.
    const std::string longState =
        RecordBytes(std::vector<StateChangeRecord>{{"Praha", 40000.5, std::string(400, 's')}});
    struct Case {
        const char* name;
        TRepairFile file;
        std::string before, after;
        std::vector<int64_t> lost;  // the numbers of the result boxes, in order
    };
    // A cut record loses all of its bytes, here 7 + 22 = 29. A long-string claim loses its 5
    // bytes. In the state cases, 18 bytes of a cut record plus 2 stray bytes give 20. The buffers
    // case loses two claims of 5 bytes, 10, in one box.
    const Case cases[] = {
        {"undamaged", TRepairFile::Entry, a + b, a + b, {0}},
        {"three stray bytes between records", TRepairFile::Entry, a + "\xF0\x20\xFF" + b, a + b, {3}},
        {"list bytes before a record", TRepairFile::EntryArchive, Bytes({1, 1, 0}) + a, a, {3}},
        {"a record cut after its end time, then a whole one", TRepairFile::Entry, cutAfterEnd + b, b,
         {static_cast<int64_t>(cutAfterEnd.size())}},
        {"names in the long form are kept", TRepairFile::Entry, a + Conn({kLong}) + b, a + Conn({kLong}) + b, {0}},
        {"the copy ends inside the last cost", TRepairFile::Entry, a + b.substr(0, b.size() - 4), a,
         {static_cast<int64_t>(b.size() - 4), 0}},
        {"a stray byte, then the copy ends inside a name", TRepairFile::Entry, a + "\xF0" + b.substr(0, 4), a,
         {4, 1}},
        {"a long string claiming 2^31 bytes between records", TRepairFile::Entry,
         a + Bytes({12, 0, 0, 0, 0x80}) + b, a + b, {5}},
        {"a name claiming more bytes than follow, between records", TRepairFile::EntryArchive,
         a + Bytes({6, 0xFF}) + b + a, a + b + a, {2}},
        {"a long string claiming 2^31 bytes before a long name", TRepairFile::Entry,
         a + Bytes({12, 0, 0, 0, 0x80}) + Conn({kLong}) + b, a + Conn({kLong}) + b, {5}},
        {"long strings claiming 2^31 bytes amid buffers of records", TRepairFile::Entry,
         many + Bytes({12, 0, 0, 0, 0x80}) + many + Bytes({12, 0xFF, 0xFF, 0xFF, 0x7F}) + many, many + many + many,
         {10}},
        {"a long string claiming 2^31 bytes at the end", TRepairFile::Entry, a + Bytes({12, 0, 0, 0, 0x80}), a,
         {5, 0}},
        {"a state text running past the end, then whole records", TRepairFile::Status,
         oneState.substr(0, 18) + Bytes({6, 0xF0}) + oneState + oneState, oneState + oneState, {18 + 2}},
        {"state texts in the long form are kept", TRepairFile::Status, oneState + longState + oneState,
         oneState + longState + oneState, {0}},
        {"a state record with a number for its text", TRepairFile::StatusArchive,
         oneState.substr(0, 18) + Bytes({2, 5}) + oneState, oneState, {18 + 2}},
    };
    // Both arrays are indexed by the TRepairFile value, so they follow its order.
    const char* names[] = {"Entry.dat", "Status.dat", "Entry_A.dat", "Status_A.dat"};
    const char* copies[] = {"Entry.rep", "Status.rep", "Entry_A.rep", "Status_A.rep"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto i = static_cast<size_t>(c.file);
        std::filesystem::remove(File(copies[i]));
        Journal().clear();
        Write(names[i], c.before);
        // The boxes of a copy that ends inside a value split the bytes lost; none is counted twice.
        EXPECT_EQ(RepairRecordFile(c.file), std::accumulate(c.lost.begin(), c.lost.end(), int64_t{0}));
        EXPECT_EQ(Hex(Read(names[i])), Hex(c.after));
        // The .rep copy holds the file exactly as it was before the repair, damage included.
        EXPECT_EQ(Read(copies[i]), c.before);
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), c.lost.size());
        // Entry files take "á" and Status files take "é" in the box's last sentence.
        for (size_t k = 0; k < boxes.size(); ++k)
            EXPECT_EQ(boxes[k], "Upozornění|warning|Oprava dat byla provedena\\rZtratilo se " +
                                    std::to_string(c.lost[k]) + " bajtů dat\\rPoškozen" +
                                    (c.file == TRepairFile::Entry || c.file == TRepairFile::EntryArchive ? "á" : "é") +
                                    " data byla přejmenována na " + copies[i]);
    }
}

// The first repair drops the stray byte and keeps the damaged copy as Entry.rep. The second
// repair, of the now sound file, writes its own Entry.rep and moves the first copy to Entry.rep.1,
// so the damaged bytes survive.
TEST_F(Repair, ASecondRepairKeepsTheDamagedCopyOfTheFirst) {
    const std::string damaged = Conn({kA}) + "\xF0" + Conn({kB});
    Write("Entry.dat", damaged);
    EXPECT_EQ(RepairRecordFile(TRepairFile::Entry), 1);
    EXPECT_EQ(RepairRecordFile(TRepairFile::Entry), 0);
    EXPECT_EQ(Read("Entry.rep"), Conn({kA, kB}));
    EXPECT_EQ(Read("Entry.rep.1"), damaged);
    // A third repair of the same sound file has nothing new to keep aside.
    EXPECT_EQ(RepairRecordFile(TRepairFile::Entry), 0);
    EXPECT_FALSE(Exists("Entry.rep.2"));
}

TEST_F(Repair, AMissingFileIsNotRepaired) {
    // With no file there is nothing to repair: the result is -1, no copy or file is created and
    // one warning is shown.
    EXPECT_EQ(RepairRecordFile(TRepairFile::StatusArchive), -1);
    EXPECT_FALSE(Exists("Status_A.rep"));
    EXPECT_FALSE(Exists("Status_A.dat"));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Upozornění|warning|Nelze opravit data, protože neexistují záznamy"});
}

}  // namespace

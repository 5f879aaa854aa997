// The record loaders take usual records straight from the reader's buffer; these tests hold
// them to the value-by-value reader on files that mix every form a record may take, records
// lying across buffer refills, and damage at every byte of a record.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <random>

#include "monitor/records/records.h"
#include "tests/records/records_fixture.h"

using namespace zuv;
using namespace zuvtest;

namespace {

// Uses the fixture's own program folder, so Write and File here and the loaders work on the same
// "Entry.dat" and "Status.dat".
class LoadScan : public RecordsTest {};

// A connection record in bytes, with the name's and the reals' form chosen.
std::string ConnectionBytes(const std::string& name, bool longName, bool integerStart, double start, int32_t impulses,
                            double cost) {
    // Values go in the order name, start, end, duration, impulses, cost; end is start plus 0.5 and
    // duration is fixed at 0.5, so only name, start, impulses and cost vary between records.
    std::string out;
    if (longName) {
        const int n = static_cast<int>(name.size());
        // Tag 12 and a four-byte little-endian length, of which only the low two bytes are filled,
        // enough for names under 65536 bytes; 300 gives 12, 0x2C, 0x01, 0, 0.
        out += Bytes({12, n & 0xFF, n >> 8, 0, 0}) + name;
    } else {
        out += ShortString(name);
    }
    // Each real is tag 5 followed by the 10 bytes from DoubleToExtended, 11 bytes in all.
    auto real = [&out](double v) {
        uint8_t b[10];
        DoubleToExtended(v, b);
        out += '\x05';
        out.append(reinterpret_cast<const char*>(b), 10);
    };
    if (integerStart) {
        // Truncates toward zero, so a start of 40000.37 is written as tag 4 carrying 40000 in four
        // little-endian bytes.
        const auto v = static_cast<int32_t>(start);  // a real stored as an integer
        out += Bytes({4, v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, (v >> 24) & 0xFF});
    } else {
        real(start);
    }
    real(start + 0.5);
    real(0.5);
    // The narrowest tag that holds the count: 5 and 127 take tag 2 with one byte, -200 takes tag 3
    // with 0x38, 0xFF, and 40000 takes tag 4.
    if (impulses >= -128 && impulses <= 127) {
        out += Bytes({2, impulses & 0xFF});
    } else if (impulses >= -32768 && impulses <= 32767) {
        out += Bytes({3, impulses & 0xFF, (impulses >> 8) & 0xFF});
    } else {
        out += Bytes({4, impulses & 0xFF, (impulses >> 8) & 0xFF, (impulses >> 16) & 0xFF, (impulses >> 24) & 0xFF});
    }
    real(cost);
    return out;
}

// Every record of a connection file as the value-by-value reader reads it.
std::vector<ConnectionRecord> ReadAll(const std::string& path) {
    // Reads one value at a time until the position reaches the size, giving expected rows that do
    // not depend on the loaders; a cut or wrong-kind value throws out of here.
    std::vector<ConnectionRecord> out;
    TValueReader in(path);
    while (in.Position() < in.Size()) {
        ConnectionRecord r;
        r.EntryName = in.ReadString();
        r.StartTime = in.ReadFloat();
        r.EndTime = in.ReadFloat();
        r.Duration = in.ReadFloat();
        r.Impulses = in.ReadInteger();
        r.Cost = in.ReadFloat();
        out.push_back(r);
    }
    return out;
}

TEST_F(LoadScan, MixedFormsAcrossBufferRefillsListAsTheValueReaderReadsThem) {
    std::mt19937 rng(7);
    std::string file;
    // Each record is at least 49 bytes, so the file exceeds 140 KB and many records straddle
    // buffer refills.
    for (int i = 0; i < 3000; ++i) {
        const int len = static_cast<int>(rng() % 40);
        std::string name = "E" + std::string(static_cast<size_t>(len), static_cast<char>('a' + i % 11));
        // Form 0 is a 300 to 349 byte name that needs the long form, 1 a short name in long form,
        // 2 an integer start, and 3 to 9 the plain all-real record with a short name.
        const int form = static_cast<int>(rng() % 10);
        if (form == 0) name = std::string(300 + rng() % 50, 'L');  // only the long form holds it
        const int32_t impulses = std::array<int32_t, 4>{5, -200, 40000, 127}[rng() % 4];
        file += ConnectionBytes(name, form == 0 || form == 1, form == 2, 40000 + i * 0.01, impulses, i * 0.25);
    }
    Write("Entry.dat", file);
    const auto expected = ReadAll(File("Entry.dat").string());
    TGridData grid(7, 1);
    LoadConnectionRecords(grid, "*", false, 0, 0);
    // One header row plus one per record: 3001.
    ASSERT_EQ(grid.RowCount(), static_cast<int>(expected.size()) + 1);
    // ASSERT stops at the first wrong cell, which the message names by row and column.
    for (size_t i = 0; i < expected.size(); ++i)
        for (int c = 0; c < 7; ++c)
            ASSERT_EQ(grid.Cell(c, static_cast<int>(i) + 1), ConnectionCellText(i, expected[i], c))
                << "row " << i << " column " << c;
}

TEST_F(LoadScan, AFileCutAtAnyByteOfItsLastRecordListsTheRecordsBeforeAndFails) {
    // Whole "Praha" records of 53 bytes (7 for the name, 33 for three reals, 2 for impulses, 11
    // for cost) are added until the head reaches 4076 bytes: 77 records, 4081 bytes, so the
    // 53-byte "Brno" record lies across offset 4096.
    std::string head;
    while (head.size() < 4096 - 20) head += ConnectionBytes("Praha", false, false, 40000.25, 3, 4.5);
    // The head holds only whole records, so this is 4081 / 53 = 77.
    const size_t whole = head.size() / ConnectionBytes("Praha", false, false, 40000.25, 3, 4.5).size();
    const std::string last = ConnectionBytes("Brno", false, false, 40001.5, 300, 1.25);
    // Cuts 1 to 52 give every partial length of the last record, from its name tag alone to all
    // but the cost's final byte.
    for (size_t cut = 1; cut < last.size(); ++cut) {
        Write("Entry.dat", head + last.substr(0, cut));
        TGridData grid(7, 1);
        try {
            LoadConnectionRecords(grid, "*", false, 0, 0);
            FAIL() << "no error at cut " << cut;
        } catch (const EReadError& e) {
            EXPECT_EQ(e.kind(), EReadError::Kind::PastEnd) << cut;
        }
        // The 77 whole records stay listed under the header after the throw.
        EXPECT_EQ(grid.RowCount(), static_cast<int>(whole) + 1) << cut;
    }
    // A value of the wrong kind inside the record: the invalid-value error at that value.
    std::string wrongKind = last;
    // Offset 17 lies past the 6-byte name and the 11-byte start, so it is the end time's tag; 6 is
    // the short-string tag.
    wrongKind[2 + 4 + 11] = 6;  // EndTime's tag made a string's
    Write("Entry.dat", head + wrongKind);
    TGridData grid(7, 1);
    try {
        LoadConnectionRecords(grid, "*", false, 0, 0);
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.kind(), EReadError::Kind::InvalidValue);
        // The error names that tag's file offset: 4081 + 17 = 4098.
        EXPECT_EQ(e.position(), static_cast<int64_t>(head.size() + 2 + 4 + 11));
    }
    EXPECT_EQ(grid.RowCount(), static_cast<int>(whole) + 1);
}

TEST_F(LoadScan, ManyDistinctNamesAndStatesKeepTheirOwnTexts) {
    // More names than are compared one by one, several of equal length, with long-form states.
    std::string file;
    std::vector<StateChangeRecord> expected;
    for (int i = 0; i < 500; ++i) {
        // Names repeat every 37 records, so equal-length names such as Spoj10 and Spoj36 recur;
        // every fifth state is 260 bytes and needs the long form.
        StateChangeRecord r{"Spoj" + std::to_string(i % 37), 40000.0 + i, i % 5 == 0 ? std::string(260, 'S') : "Stav " + std::to_string(i % 13)};
        expected.push_back(r);
        file += ShortString(r.EntryName);
        uint8_t b[10];
        DoubleToExtended(r.ChangeTime, b);
        file += '\x05' + std::string(reinterpret_cast<const char*>(b), 10);
        // Length bytes 4, 1 read little-endian as 0x104 = 260, the long state's size.
        file += r.StateText.size() > 255 ? Bytes({12, 4, 1, 0, 0}) + r.StateText : ShortString(r.StateText);
    }
    Write("Status.dat", file);
    TGridData grid(4, 1);
    LoadStateChangeRecords(grid, "*", false, 0, 0);
    ASSERT_EQ(grid.RowCount(), 501);
    for (size_t i = 0; i < expected.size(); ++i)
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(grid.Cell(c, static_cast<int>(i) + 1), StateChangeCellText(i, expected[i], c)) << i;
    // Reloading the same grid with a name filter replaces the 500 rows rather than adding to them.
    LoadStateChangeRecords(grid, "Spoj36", false, 0, 0);
    EXPECT_EQ(grid.RowCount(), 1 + 13);  // i = 36, 73, …, 480
    // Column 1 holds the name; column 0 holds the row number.
    EXPECT_EQ(grid.Cell(1, 1), "Spoj36");
}

// The inline narrowing must give the same double, bit for bit, as ExtendedToDouble on every 80-bit
// pattern tried.
TEST(ExtendedInline, NarrowsAsTheFullConversion) {
    std::mt19937_64 rng(11);
    std::vector<std::array<uint8_t, 10>> cases;
    // The 64-bit mantissa goes into bytes 0 to 7 and the sign-and-exponent word into bytes 8 and
    // 9, both little-endian.
    auto add = [&cases](uint64_t mant, unsigned se) {
        std::array<uint8_t, 10> b{};
        for (int i = 0; i < 8; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(mant >> (8 * i));
        b[8] = static_cast<uint8_t>(se);
        b[9] = static_cast<uint8_t>(se >> 8);
        cases.push_back(b);
    };
    // Exponent fields of zero, one, all ones and the bias 16383, plus the edges of double's range:
    // 16383 - 1023 falls below the smallest normal double, 16383 - 1022 lands on it, 16383 + 1023
    // is the largest binade and 16383 + 1024 lies past it.
    const unsigned exps[] = {0, 1, 16383 - 1023, 16383 - 1022, 16383, 16383 + 1023, 16383 + 1024, 0x7FFF};
    // Narrowing 64 mantissa bits to 53 drops 11: 0x400 is an exact half with an even kept bit and
    // rounds down, 0xC00 is a half with an odd kept bit and rounds up to even, and 0x401 is just
    // over a half; the last value lacks the explicit integer bit.
    const uint64_t mants[] = {0, uint64_t{1} << 63, ~uint64_t{0}, (uint64_t{1} << 63) | 0x400, (uint64_t{1} << 63) | 0xC00,
                              (uint64_t{1} << 63) | 0x401, 0x7FFFFFFFFFFFFFFF};
    for (unsigned e : exps)
        for (uint64_t m : mants)
            for (unsigned sign : {0u, 0x8000u}) add(m, e | sign);
    // 20000 normalized random values with exponents from 16383 - 1100 to 16383 + 1099, reaching
    // subnormal and overflowing results.
    for (int i = 0; i < 20000; ++i) add(rng() | (uint64_t{1} << 63), static_cast<unsigned>(16383 - 1100 + rng() % 2200));
    for (const auto& b : cases) {
        const double full = ExtendedToDouble(b.data()), fast = ExtendedToDoubleInline(b.data());
        // Two NaNs only need both to be NaN; their payload bits are not compared.
        if (std::isnan(full)) {
            EXPECT_TRUE(std::isnan(fast));
        } else {
            // Comparing bits separates +0 from -0 and catches any difference in the last place.
            EXPECT_EQ(std::bit_cast<uint64_t>(fast), std::bit_cast<uint64_t>(full));
        }
    }
}

}  // namespace

// The filer value stream: tags, payloads, the extended real, buffering and errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <csignal>
#include <filesystem>
#include <cmath>
#include <functional>
#include <limits>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "monitor/records/filer.h"
#include "monitor/records/records.h"
#include "platform/base/profile.h"
#include "platform/base/replace_file.h"
#include "tests/records/records_fixture.h"

using namespace zuv;
using zuvtest::Bytes;
using zuvtest::Hex;

namespace {

// Encodes v as the 10-byte extended real and returns those bytes as a string, ready for Hex.
std::string Extended(double v) {
    uint8_t b[10];
    DoubleToExtended(v, b);
    return std::string(reinterpret_cast<const char*>(b), 10);
}

// Builds an extended real from its parts, low byte first: eight mantissa bytes, then the
// sign-and-exponent word. This matches KnownEncodings, where 1.0 is mantissa 0x8000000000000000
// with exponent 0x3FFF.
double FromExtended(uint64_t mantissa, uint16_t signExp) {
    uint8_t b[10];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(mantissa >> (8 * i));
    b[8] = static_cast<uint8_t>(signExp);
    b[9] = static_cast<uint8_t>(signExp >> 8);
    return ExtendedToDouble(b);
}

class FilerTest : public zuvtest::RecordsTest {
protected:
    std::string path(const std::string& name = "v.dat") const { return File(name).string(); }

    // Scoping the writer closes it before the file is read back. Without Commit the file would
    // stay as it was (see WriterModes).
    template <class F>
    std::string Written(F write) {
        {
            TValueWriter w(path(), TValueWriter::Mode::Rewrite);
            write(w);
            w.Commit();
        }
        return Read("v.dat");
    }
};

}  // namespace

// The mantissa keeps its integer bit explicitly and the exponent is biased by 0x3FFF. 36526.5 lies
// between 2^15 and 2^16, giving exponent 0x400E (bytes 0E 40). -2.0 is exponent 0x4000 plus the
// sign bit (00 C0). 2^-1074 gives 0x3FFF - 1074 = 0x3BCD.
TEST(ExtendedReal, KnownEncodings) {
    struct Case {
        double value;
        std::string hex;
    } cases[] = {
        {1.0, "00 00 00 00 00 00 00 80 FF 3F"},
        {36526.5, "00 00 00 00 00 80 AE 8E 0E 40"},
        {0.0, "00 00 00 00 00 00 00 00 00 00"},
        {-2.0, "00 00 00 00 00 00 00 80 00 C0"},
        {0.5, "00 00 00 00 00 00 00 80 FE 3F"},
        {std::numeric_limits<double>::infinity(), "00 00 00 00 00 00 00 80 FF 7F"},
        // The smallest subnormal double, 2^-1074, is a normal extended number.
        {std::numeric_limits<double>::denorm_min(), "00 00 00 00 00 00 00 80 CD 3B"},
    };
    for (const Case& c : cases) EXPECT_EQ(Hex(Extended(c.value)), c.hex) << c.value;
}

// Compared as bit patterns, so -0.0 must keep its sign. NaN is only checked with isnan, since it
// never equals itself.
TEST(ExtendedReal, EveryKindOfDoubleRoundTrips) {
    const double values[] = {0.0,
                             -0.0,
                             1.0 / 3.0,
                             -36526.123456789,
                             1e300,
                             -1e-300,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::min() / 3,
                             -std::numeric_limits<double>::infinity()};
    for (double v : values) {
        const std::string e = Extended(v);
        const double back = ExtendedToDouble(reinterpret_cast<const uint8_t*>(e.data()));
        EXPECT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(v)) << v;
    }
    const std::string nan = Extended(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(ExtendedToDouble(reinterpret_cast<const uint8_t*>(nan.data()))));
}

TEST(ExtendedReal, NarrowingRoundsToNearestEven) {
    const double ulp = std::ldexp(1.0, -52);
    // Narrowing keeps the top 53 of the 64 mantissa bits; the 11 dropped bits weigh 0x800 for one
    // ulp of 1.0. So 0x400 is exactly half: ...400 ties to the even 1.0, and ...C00 ties up from
    // an odd last bit to 1 + 2 ulp.
    EXPECT_EQ(FromExtended(0x8000000000000400, 0x3FFF), 1.0);              // halfway, to even
    EXPECT_EQ(FromExtended(0x8000000000000401, 0x3FFF), 1.0 + ulp);        // above halfway
    EXPECT_EQ(FromExtended(0x8000000000000C00, 0x3FFF), 1.0 + 2 * ulp);    // halfway, to even
    EXPECT_EQ(FromExtended(0xFFFFFFFFFFFFFFFF, 0x3FFF), 2.0);              // carries into the exponent
    // 2^1024 is above the largest double, so it overflows to infinity.
    EXPECT_EQ(FromExtended(0x8000000000000000, 0x3FFF + 1024), std::numeric_limits<double>::infinity());
    EXPECT_EQ(FromExtended(0x8000000000000000, 0x3FFF - 1100), 0.0);       // below every subnormal
    EXPECT_EQ(FromExtended(0x8000000000000000, 0x3FFF - 1074), std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(FromExtended(0x4000000000000000, 0x3FFF), 0.5);              // unnormal is normalised
    EXPECT_EQ(FromExtended(0, 0x1234), 0.0);
}

// Integers in -128..127 take tag 2 with one byte, those in the int16 range tag 3 with two, and the
// rest tag 4 with four, all little-endian. For example, -129 is 0xFF7F, written 7F FF.
TEST_F(FilerTest, IntegersTakeTheNarrowestTag) {
    struct Case {
        int32_t value;
        std::string hex;
    } cases[] = {
        {0, "02 00"},          {100, "02 64"},          {127, "02 7F"},          {-1, "02 FF"},
        {-128, "02 80"},       {128, "03 80 00"},       {200, "03 C8 00"},       {-129, "03 7F FF"},
        {32767, "03 FF 7F"},   {-32768, "03 00 80"},    {32768, "04 00 80 00 00"}, {40000, "04 40 9C 00 00"},
        {std::numeric_limits<int32_t>::min(), "04 00 00 00 80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(Written([&](TValueWriter& w) { w.WriteInteger(c.value); })), c.hex) << c.value;
        // Each value is read back from the file just written and must be the file's only content.
        TValueReader r(path());
        EXPECT_EQ(r.ReadInteger(), c.value);
        EXPECT_TRUE(r.AtEnd());
    }
}

TEST_F(FilerTest, OtherValuesAndTheirTags) {
    const std::string s255(255, 'x'), s256(256, 'y');
    const std::string bytes = Written([&](TValueWriter& w) {
        w.WriteListBegin();
        w.WriteBoolean(false);
        w.WriteBoolean(true);
        w.WriteFloat(1.0);
        w.WriteString("");
        w.WriteString(s255);
        w.WriteString(s256);
        w.WriteListEnd();
    });
    // Tags traced: 1 opens the list, 8 and 9 are false and true, and 5 comes before the 10-byte
    // real. 6 is a string with one length byte (up to 255), 12 a string with a four-byte length
    // (256 as 00 01 00 00), and 0 closes the list.
    const std::string expected = Bytes({1, 8, 9, 5}) + Extended(1.0) + Bytes({6, 0}) + Bytes({6, 255}) + s255 +
                                 Bytes({12, 0, 1, 0, 0}) + s256 + Bytes({0});
    EXPECT_EQ(Hex(bytes), Hex(expected));

    TValueReader r(path());
    r.ReadListBegin();
    EXPECT_FALSE(r.ReadBoolean());
    EXPECT_TRUE(r.ReadBoolean());
    EXPECT_EQ(r.ReadFloat(), 1.0);
    EXPECT_EQ(r.ReadString(), "");
    EXPECT_EQ(r.ReadString(), s255);
    // EndOfList only looks ahead: it is false before the last string and true once the closing 0
    // is next.
    EXPECT_FALSE(r.EndOfList());
    EXPECT_EQ(r.ReadString(), s256);
    EXPECT_TRUE(r.EndOfList());
    r.ReadListEnd();
    EXPECT_EQ(r.Position(), r.Size());
}

TEST_F(FilerTest, ReadRulesAcceptTheSpecifiedTags) {
    // Traced: 3 with 38 FF is the int16 -200, and 2 is an Int8 tag whose payload 7 is later taken
    // as a tag. Then 6, 1, 'a' is "a", and 4 with FF FF FF FF is -1.
    Write("v.dat", Bytes({3, 0x38, 0xFF, 2, 7, 6, 1, 'a', 4, 0xFF, 0xFF, 0xFF, 0xFF}));
    TValueReader r(path());
    EXPECT_EQ(r.ReadFloat(), -200.0);   // an integer read as a real
    EXPECT_TRUE(r.NextValue() == TValueTag::Int8);
    EXPECT_EQ(r.Position(), 3);         // looking does not consume
    EXPECT_FALSE(r.ReadBoolean());      // any tag; only the tag byte goes
    EXPECT_EQ(r.Position(), 4);
    EXPECT_FALSE(r.ReadBoolean());      // the 7 of the integer's payload, read as a tag
    EXPECT_EQ(r.ReadString(), "a");
    EXPECT_EQ(r.ReadInteger(), -1);
}

// The long-string length takes four bytes. 12, 4, 0, 0 stops inside it, FF FF FF 7F asks for far
// more than the file holds, and FF FF FF FF is negative; all of them must give PastEnd.
TEST_F(FilerTest, WrongTagsAndShortPayloadsFail) {
    struct Case {
        std::string bytes;
        int read;  // 0 integer, 1 real, 2 string, 3 list begin, 4 list end
        EReadError::Kind kind;
    } cases[] = {
        {Bytes({6, 1, 'a'}), 0, EReadError::Kind::InvalidValue},
        {Bytes({6, 1, 'a'}), 1, EReadError::Kind::InvalidValue},
        {Bytes({9}), 2, EReadError::Kind::InvalidValue},
        {Bytes({2, 1}), 3, EReadError::Kind::InvalidValue},
        {Bytes({1}), 4, EReadError::Kind::InvalidValue},
        {Bytes({}), 0, EReadError::Kind::PastEnd},
        {Bytes({4, 1, 2}), 0, EReadError::Kind::PastEnd},
        {Bytes({5, 0, 0, 0}), 1, EReadError::Kind::PastEnd},
        {Bytes({6, 5, 'a', 'b'}), 2, EReadError::Kind::PastEnd},
        {Bytes({12, 4, 0, 0}), 2, EReadError::Kind::PastEnd},
        // Damaged long-string lengths: far beyond the file, and negative.
        {Bytes({12, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}), 2, EReadError::Kind::PastEnd},
        {Bytes({12, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}), 2, EReadError::Kind::PastEnd},
    };
    // Every case reads from position 0, and the error must name that start, not the place where
    // the shortage was found.
    for (const Case& c : cases) {
        Write("v.dat", c.bytes);
        TValueReader r(path());
        try {
            switch (c.read) {
                case 0: r.ReadInteger(); break;
                case 1: r.ReadFloat(); break;
                case 2: r.ReadString(); break;
                case 3: r.ReadListBegin(); break;
                case 4: r.ReadListEnd(); break;
            }
            // Reached only when the read returned without throwing.
            ADD_FAILURE() << "no error for " << Hex(c.bytes);
        } catch (const EReadError& e) {
            EXPECT_EQ(e.kind(), c.kind) << Hex(c.bytes);
            EXPECT_EQ(e.position(), 0) << Hex(c.bytes);
        }
    }
}

TEST_F(FilerTest, ValuesAcrossBufferBoundariesReadBack) {
    // Odd-sized values so that many of them straddle the 4096-byte buffer edges.
    const int n = 3000;
    Written([&](TValueWriter& w) {
        for (int i = 0; i < n; ++i) {
            w.WriteString(std::string(static_cast<size_t>(i % 300), static_cast<char>('a' + i % 26)));
            w.WriteFloat(i * 0.25);
            // i * 37 - 50000 runs from -50000 up to 60963, so all three integer tags appear.
            w.WriteInteger(i * 37 - 50000);
        }
    });
    TValueReader r(path());
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(r.ReadString(), std::string(static_cast<size_t>(i % 300), static_cast<char>('a' + i % 26)));
        ASSERT_EQ(r.ReadFloat(), i * 0.25);
        ASSERT_EQ(r.ReadInteger(), i * 37 - 50000);
    }
    EXPECT_TRUE(r.AtEnd());
}

// Append writes after the existing bytes, and Overlay writes from the start over them (02 02
// replaces "ol" and the rest stays). Rewrite replaces the whole file, but only on Commit.
TEST_F(FilerTest, WriterModes) {
    Write("v.dat", "old bytes");
    {
        TValueWriter w(path(), TValueWriter::Mode::Append);
        w.WriteInteger(1);
        w.Commit();
    }
    EXPECT_EQ(Read("v.dat"), "old bytes" + Bytes({2, 1}));
    {
        TValueWriter w(path(), TValueWriter::Mode::Overlay);
        w.WriteInteger(2);
        w.Commit();
    }
    EXPECT_EQ(Read("v.dat"), Bytes({2, 2}) + "d bytes" + Bytes({2, 1}));
    {
        TValueWriter w(path(), TValueWriter::Mode::Rewrite);
        w.WriteInteger(3);
        // Not committed: the target stays as it was.
    }
    EXPECT_EQ(Read("v.dat"), Bytes({2, 2}) + "d bytes" + Bytes({2, 1}));
    {
        TValueWriter w(path(), TValueWriter::Mode::Rewrite);
        w.WriteInteger(3);
        w.Commit();
    }
    EXPECT_EQ(Read("v.dat"), Bytes({2, 3}));
    // No temporary file is left beside the target.
    int files = 0;
    // Only v.dat may remain: no temporary file is left, whether the Rewrite was committed or
    // abandoned.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1);
}

// The reader reports a missing file as an open error. A writer whose folder is missing reports a
// create error in Append and Rewrite alike.
TEST_F(FilerTest, OpenAndCreateErrors) {
    EXPECT_THROW(TValueReader(path("missing.dat")), EFOpenError);
    EXPECT_THROW(TValueWriter((dir / "no/such/dir.dat").string(), TValueWriter::Mode::Append), EFCreateError);
    EXPECT_THROW(TValueWriter((dir / "no/such/dir.dat").string(), TValueWriter::Mode::Rewrite), EFCreateError);
}

TEST_F(FilerTest, ReadOnlyFilesAreRefusedAndKept) {
    struct Case {
        TValueWriter::Mode mode;
        bool createError;  // else an open error
    } cases[] = {
        {TValueWriter::Mode::Append, false},
        {TValueWriter::Mode::Overlay, false},
        {TValueWriter::Mode::Rewrite, true},
    };
    // Append and Overlay must fail with an open error and Rewrite with a create error, each
    // leaving the bytes as they were.
    for (const Case& c : cases) {
        Write("v.dat", "kept");
        std::filesystem::permissions(File("v.dat"), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
        try {
            TValueWriter w(path(), c.mode);
            w.WriteInteger(1);
            w.Commit();
            ADD_FAILURE() << "a read-only file was written, mode " << static_cast<int>(c.mode);
        } catch (const EFCreateError&) {
            EXPECT_TRUE(c.createError);
        } catch (const EFOpenError&) {
            EXPECT_FALSE(c.createError);
        }
        EXPECT_EQ(Read("v.dat"), "kept");
        // Write permission is given back so the next case can rewrite the file and the folder can
        // be emptied.
        std::filesystem::permissions(File("v.dat"), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    }
    // The backup copy of a save is refused the same way.
    Write("a.dat", "new");
    Write("v.dat", "kept");
    std::filesystem::permissions(File("v.dat"), std::filesystem::perms::owner_read);
    // Copying onto a read-only target must fail before anything replaces it.
    EXPECT_THROW(CopyFileReplacing(path("a.dat"), path()), EFCreateError);
    EXPECT_EQ(Read("v.dat"), "kept");
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 2);  // no temporary file left
}

TEST_F(FilerTest, CopyListKeepsKindsAndRejectsOthers) {
    // Traced: a list holding int16 100, true and a long-form string "z", then its end; then a
    // second list holding tag 7.
    Write("a.dat", Bytes({1, 3, 0x64, 0, 9, 12, 1, 0, 0, 0, 'z', 0}) + Bytes({1, 7, 0}));
    {
        TValueReader in(path("a.dat"));
        {
            TValueWriter out(path(), TValueWriter::Mode::Rewrite);
            CopyList(in, out);
            out.Commit();
        }
        TValueWriter rest(path("b.dat"), TValueWriter::Mode::Rewrite);
        // The first CopyList consumed only the first list, so this call meets the second.
        EXPECT_THROW(CopyList(in, rest), EReadError);  // tag 7 inside a list is damage
    }
    // The integer is written again in its narrowest tag, the long-form string in the short form.
    EXPECT_EQ(Hex(Read("v.dat")), Hex(Bytes({1, 2, 100, 9, 6, 1, 'z', 0})));
}

// A record longer than the writer's buffer reaches the file in one write when the append is
// committed: nothing of it is in the file before, so an append cut short leaves no part behind.
TEST_F(FilerTest, AnAppendLongerThanTheBufferIsOneWrite) {
    Write("v.dat", "old");
    const std::string name(3 * kFilerBufferSize + 100, 'n');
    {
        TValueWriter w(path(), TValueWriter::Mode::Append);
        w.WriteString(name);
        w.WriteInteger(7);
        // Even with more than three buffers' worth written, nothing has reached the file before
        // Commit.
        EXPECT_EQ(Read("v.dat"), "old");
        // Not committed (an append broken off): the file is as it was.
    }
    EXPECT_EQ(Read("v.dat"), "old");
    {
        TValueWriter w(path(), TValueWriter::Mode::Append);
        w.WriteString(name);
        w.WriteInteger(7);
        w.Commit();
    }
    // With the 4096-byte buffer, the name is 3 * 4096 + 100 = 12388 = 0x3064 bytes, and that
    // length is written as 64 30 00 00.
    const std::string n = Bytes({12}) + Bytes({0x64, 0x30, 0, 0}) + name + Bytes({2, 7});
    EXPECT_EQ(Read("v.dat"), "old" + n);
}

// A file replaced whole is written under a recognisable temporary name that stays locked
// while written; a start removes the ones no writer holds.
TEST_F(FilerTest, ReplacementsUseLockedTemporaryFilesThatAStartCanTellFromLeftovers) {
    Write("v.dat", "old");
    // Of these four names, RemoveStaleReplacementTemps must remove only the first two. It must
    // also leave v.dat's live temporary alone while its writer holds it.
    Write("Suma.dat.zuvtmp.aB3xYz", "left by a killed writer");
    Write("Zuv.ini.zuvtmp.000000", "left by a killed writer");
    Write("notes.zuvtmp.txt", "not ours");
    Write("Entry.dat.zuvtmp.12345", "not ours");
    TValueWriter w(path(), TValueWriter::Mode::Rewrite);
    w.WriteInteger(5);
    std::vector<std::string> temps;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("v.dat.zuvtmp.", 0) == 0) temps.push_back(e.path().filename());
    ASSERT_EQ(temps.size(), 1u);

    EXPECT_EQ(RemoveStaleReplacementTemps(dir.str()), 2);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Entry.dat.zuvtmp.12345", "notes.zuvtmp.txt", "v.dat", temps[0]}));
    w.Commit();
    EXPECT_EQ(Read("v.dat"), Bytes({2, 5}));
    EXPECT_FALSE(Exists(temps[0]));
}

// A writer killed in the middle of a replacement (here by the file-size limit, as it writes the
// temporary file) leaves that file under the one recognisable name, which a start removes: the
// settings and the torn end of a record file set aside are replaced as every other file is.
TEST_F(FilerTest, AReplacementKilledMidWriteLeavesOnlyWhatAStartRemoves) {
    struct Writer {
        const char* name;
        const char* file;    // the file there before the write
        std::string before;  // its bytes
        std::function<void()> write;
    };
    // A record cut short: a long string of which 5000 bytes reached the disk.
    const std::string tornState = Bytes({12, 0xA0, 0x86, 0x01, 0}) + std::string(5000, 'x');
    const Writer writers[] = {
        {"the settings", "Zuv.ini", "[Setting]\r\nGetSound=1\r\n",
         [this] { TIniFile(path("Zuv.ini")).WriteString("Setting", "MessageLimit", std::string(8000, 'm')); }},
        {"the torn end set aside", "Status.dat", tornState, [] { AppendStateChangeRecord("A", "Spojeno"); }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove(e.path());
        Write(w.file, w.before);
        // The write runs in a child, so the process killed by the size limit is not the test
        // itself.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // Default handling makes crossing the limit kill the child with SIGXFSZ, rather than
            // let the write fail with an error.
            std::signal(SIGXFSZ, SIG_DFL);
            w.write();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that exited normally would have written everything under the limit, so no
        // replacement would have been cut off.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().filename() != w.file) left.push_back(e.path().filename());
        ASSERT_EQ(left.size(), 1u);
        EXPECT_TRUE(IsReplacementTempName(left[0])) << left[0];
        EXPECT_EQ(RemoveStaleReplacementTemps(dir.str()), 1);
        EXPECT_FALSE(Exists(left[0]));
        // The original file is untouched: the cut-off write only ever reached the temporary.
        EXPECT_EQ(Read(w.file), w.before);
    }
}

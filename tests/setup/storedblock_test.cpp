// Stored blocks: the golden empty block, a table of block cases with their results, the inflate
// driver's refusing writer and the checks made before a block's plain size is allocated.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <zlib.h>

#include "setup/data/storedblock.h"
#include "tests/common/test_support.h"
#include "tools/mksetup/setupwriter.h"

using namespace zuv::setup;
using zuv::mksetup::Deflate;
using zuv::mksetup::EncodeStoredBlock;

namespace {

void PutU32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Rewrites a block's header fields and its header sum.
std::string Reheader(std::string block, int32_t packed, uint32_t plain, uint32_t sum) {
    // The header layout these writes rely on is the packed size at offset 4, the plain size at 8
    // and the plain sum at 12, with offset 0 holding an Adler-32 seeded with 1 over bytes 4 to 15.
    // The header sum is written last, so a tampered header still passes its own check and the case
    // reaches the later check it aims at.
    PutU32(block, 4, static_cast<uint32_t>(packed));
    PutU32(block, 8, plain);
    PutU32(block, 12, sum);
    PutU32(block, 0, Adler32Of(1, block.data() + 4, 12));
    return block;
}

// Adler-32 of a whole string, seeded with 1 as a fresh Adler-32 is. This is the plain sum an
// honest header carries for that text.
uint32_t SumOf(const std::string& s) { return Adler32Of(1, s.data(), static_cast<uint32_t>(s.size())); }

// Appends numbered phrases until at least n bytes exist, then trims to exactly n. Text(5000) is
// therefore 5,000 bytes whatever the phrase lengths, and it is varied enough that deflate does not
// shrink it to nothing.
std::string Text(size_t n) {
    std::string s;
    for (size_t i = 0; s.size() < n; ++i) s += "Zuv instaluje soubor " + std::to_string(i * 7919 % 1000) + ". ";
    s.resize(n);
    return s;
}

// One value per branch of CheckOutcome. InternalMinus5 is zlib's Z_BUF_ERROR, which inflate gives
// when its input runs out before the stream ends.
enum class Outcome { Ok, DataError, InternalMinus5, InOutError };

struct BlockCase {
    const char* name;
    std::function<std::string()> fileBytes;  // what lies in the file (block and anything after it)
    // The plain size the caller asks for. It is passed to both readers and may differ from what
    // the header claims.
    uint32_t expectedSize;
    Outcome outcome;
    std::string plain = {};        // the bytes expected in the buffer when Ok
    // Checking the end position shows that the reader stopped exactly at the block's end and read
    // nothing behind it.
    uint64_t endPosition = 0;      // file position after an Ok read
};

// Lets gtest print a failing case by its name instead of dumping the std::function and the
// strings.
void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class StoredBlockCases : public ::testing::TestWithParam<BlockCase> {};

// Defined above Cases() and the instantiation, so within this translation unit it is initialised
// before either uses it.
const std::string kPlain = Text(5000);

std::vector<BlockCase> Cases() {
    // The form built with true is called packed and the form built with false is called raw
    // throughout the cases.
    std::string packed = EncodeStoredBlock(kPlain, true);
    std::string raw = EncodeStoredBlock(kPlain, false);
    // Adler-32 works modulo 65521. Adding 65,521 zero bytes leaves its A unchanged and adds
    // 65521·A to B, which is 0 modulo 65521, so the two sums match and only the plain size tells
    // the lie.
    std::string zeroTail = kPlain + std::string(65521, '\0');
    // The lambdas capture by value so that the encoded blocks outlive this function. A block with
    // an empty raw body ends after its 16-byte header, hence the end position 16.
    return {
        {"raw", [=] { return raw; }, 5000, Outcome::Ok, kPlain, raw.size()},
        {"packed", [=] { return packed; }, 5000, Outcome::Ok, kPlain, packed.size()},
        {"empty_raw", [] { return EncodeStoredBlock("", false); }, 0, Outcome::Ok, "", 16},
        {"header_bit_flipped",
         [=] {
             std::string b = packed;
             // Byte 9 lies in the plain size field. The header sum is left stale, so the header
             // check itself must fail.
             b[9] ^= 0x04;
             return b;
         },
         5000, Outcome::DataError},
        {"plain_size_not_expected", [=] { return packed; }, 4999, Outcome::DataError},
        {"one_byte_more",
         [] {
             // The stream really holds 5,001 bytes, and the header's packed size matches it, but
             // the header claims 5,000 plain bytes with kPlain's sum. The reader must notice the
             // one surplus byte.
             std::string b = EncodeStoredBlock(kPlain + "!", true);
             return Reheader(b, static_cast<int32_t>(b.size() - 16), 5000, SumOf(kPlain));
         },
         5000, Outcome::DataError},
        {"cut_short", [=] { return packed.substr(0, packed.size() - 10); }, 5000, Outcome::InOutError},
        {"raw_cut_short", [=] { return raw.substr(0, raw.size() - 1); }, 5000, Outcome::InOutError},
        {"packed_size_smaller",
         [=] { return Reheader(packed, static_cast<int32_t>(packed.size() - 16 - 3), 5000, SumOf(kPlain)); },
         5000, Outcome::InternalMinus5},
        {"trailing_garbage", [=] { return packed + "garbage behind the block"; }, 5000, Outcome::Ok, kPlain,
         packed.size()},
        {"plain_sum_wrong",
         [=] { return Reheader(packed, static_cast<int32_t>(packed.size() - 16), 5000, SumOf(kPlain) ^ 1); },
         5000, Outcome::DataError},
        {"corrupt_stream",
         [=] {
             std::string b = packed;
             // Offsets 16+40 and 16+41 lie inside the deflate data. Whether inflate rejects the
             // stream or the plain sum no longer matches, the result must be a data error.
             b[16 + 40] ^= 0x55;
             b[16 + 41] ^= 0x55;
             return b;
         },
         5000, Outcome::DataError},
        // The stream holds only the text; the header claims 65,521 more zero bytes, whose
        // Adler-32 equals the text's own.
        {"short_stream_65521_zeros",
         [=] {
             // This expectation runs each time the test calls fileBytes(), once per parameter run.
             EXPECT_EQ(SumOf(zeroTail), SumOf(kPlain));
             return Reheader(packed, static_cast<int32_t>(packed.size() - 16),
                             static_cast<uint32_t>(zeroTail.size()), SumOf(zeroTail));
         },
         static_cast<uint32_t>(zeroTail.size()), Outcome::DataError},
        {"negative_packed_size",
         [=] { return Reheader(packed, -2, 5000, SumOf(kPlain)); }, 5000, Outcome::DataError},
        // The stream gives its 5,000 bytes; the header claims as many as deflate could ever
        // give for a stream of that length.
        {"claims_1032_times_its_stream",
         [=] {
             // The claimed size is the stream length times 1032, the most deflate can expand, so a
             // check on the ratio alone would let it through. The read must still fail once the
             // stream gives only 5,000 bytes.
             const uint32_t claimed = static_cast<uint32_t>((packed.size() - 16) * 1032);
             return Reheader(packed, static_cast<int32_t>(packed.size() - 16), claimed, SumOf(kPlain));
         },
         static_cast<uint32_t>((packed.size() - 16) * 1032), Outcome::DataError},
    };
}

// buffer refers to the caller's string, which read() fills through its captured reference, so the
// comparison made after the call sees the result. The two error kinds are checked for their
// message and, for the internal error, its code.
void CheckOutcome(const BlockCase& c, const std::function<void()>& read, const std::string& buffer,
                  const zuv::winsys::TWinFile& file) {
    switch (c.outcome) {
    case Outcome::Ok:
        ASSERT_NO_THROW(read());
        EXPECT_EQ(buffer, c.plain);
        EXPECT_EQ(file.Position(), c.endPosition);
        break;
    case Outcome::DataError:
        try {
            read();
            // FAIL() returns from CheckOutcome, so reaching it means read() threw nothing.
            FAIL() << "no error";
        } catch (const EZlibDataError& e) {
            EXPECT_STREQ(e.what(), "zlib: Compressed data is corrupted");
        }
        break;
    case Outcome::InternalMinus5:
        try {
            read();
            FAIL() << "no error";
        } catch (const EZlibInternalError& e) {
            EXPECT_EQ(e.Code, -5);
            EXPECT_STREQ(e.what(), "zlib: Internal error. Code -5");
        }
        break;
    case Outcome::InOutError:
        EXPECT_THROW(read(), EInOutError);
        break;
    }
}

// Each case is read into a caller's buffer of the plain size and into a string that grows with
// what the block gives; both readers agree.
TEST_P(StoredBlockCases, ReadsOrFailsWithItsResult) {
    const BlockCase& c = GetParam();
    zuvtest::TempDir dir;
    // The file is written once and then read by both readers.
    zuvtest::WriteFile(dir / "block", c.fileBytes());
    for (bool growing : {false, true}) {
        SCOPED_TRACE(growing ? "growing string" : "caller's buffer");
        // A fresh file object for each reader, so that each read starts at position 0.
        zuv::winsys::TWinFile file;
        ASSERT_TRUE(file.OpenHost((dir / "block").string(), zuv::winsys::TWinFile::Mode::Read));
        std::string buffer;
        // The caller's buffer is prefilled with 0xAA at the expected size, so an Ok read has to
        // overwrite every byte to equal the plain text. The growing string starts empty and is
        // replaced by what the reader returns.
        if (!growing) buffer.assign(c.expectedSize, '\xAA');
        auto read = [&] {
            if (growing) buffer = ReadStoredBlockBytes(file, c.expectedSize);
            else ReadStoredBlock(file, buffer.data(), c.expectedSize);
        };
        CheckOutcome(c, read, buffer, file);
    }
}

// Each test is named after its case, so case names must stay unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Blocks, StoredBlockCases, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StoredBlock, EmptyRawBlockHasGoldenBytes) {
    const unsigned char golden[] = {0xfe, 0x03, 0xe6, 0x29, 0xff, 0xff, 0xff, 0xff,
                                    0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    // Pins the exact bytes of an empty raw block, so that any change to the writer's encoding
    // shows here.
    EXPECT_EQ(EncodeStoredBlock("", false), std::string(reinterpret_cast<const char*>(golden), 16));
}

TEST(StoredBlock, FlippedHeaderFailsBeforeAnyDataIsRead) {
    zuvtest::TempDir dir;
    std::string b = EncodeStoredBlock(kPlain, true);
    // Byte 5 lies in the packed size field.
    b[5] ^= 0x01;
    zuvtest::WriteFile(dir / "block", b);
    zuv::winsys::TWinFile file;
    ASSERT_TRUE(file.OpenHost((dir / "block").string(), zuv::winsys::TWinFile::Mode::Read));
    std::string buffer(5000, '\0');
    EXPECT_THROW(ReadStoredBlock(file, buffer.data(), 5000), EZlibDataError);
    // Position 16 shows that the reader took the header, found its sum wrong and stopped before
    // touching the stream.
    EXPECT_EQ(file.Position(), 16u);
}

TEST(StoredBlock, ConsecutiveBlocksReadWithoutGaps) {
    zuvtest::TempDir dir;
    // Three blocks lie back to back in alternating forms. Each read must end exactly at the next
    // header, or the following read would fail.
    zuvtest::WriteFile(dir / "blocks", EncodeStoredBlock("first", true) + EncodeStoredBlock("second", false) +
                                           EncodeStoredBlock("third!", true));
    zuv::winsys::TWinFile file;
    ASSERT_TRUE(file.OpenHost((dir / "blocks").string(), zuv::winsys::TWinFile::Mode::Read));
    std::string a(5, '\0'), b(6, '\0'), c(6, '\0');
    ReadStoredBlock(file, a.data(), 5);
    ReadStoredBlock(file, b.data(), 6);
    ReadStoredBlock(file, c.data(), 6);
    EXPECT_EQ(a + b + c, "firstsecondthird!");
    EXPECT_EQ(file.Position(), file.Size());
}

// The inflate driver over memory: a full transfer, and a sink that refuses bytes.
struct MemoryTransfer {
    std::string source;
    // Read cursor into source. It advances by what ReadMem hands out.
    size_t taken = 0;
    std::string sink;
    // The sink accepts bytes only up to this total. SIZE_MAX means it never refuses.
    size_t sinkLimit = SIZE_MAX;
    int calls = 0;
};

int32_t ReadMem(uint8_t* buffer, int32_t wanted, void* ctx) {
    auto* t = static_cast<MemoryTransfer*>(ctx);
    // Hands out at most `wanted` bytes and returns 0 once the source is used up.
    size_t n = std::min<size_t>(static_cast<size_t>(wanted), t->source.size() - t->taken);
    std::memcpy(buffer, t->source.data() + t->taken, n);
    t->taken += n;
    return static_cast<int32_t>(n);
}

int32_t WriteMem(const uint8_t* buffer, int32_t count, void* ctx) {
    auto* t = static_cast<MemoryTransfer*>(ctx);
    ++t->calls;
    EXPECT_LE(count, InflateChunkSize);
    // Takes no more than the limit leaves room for. Returning fewer than `count` is how the driver
    // is told that the writer refused.
    size_t n = std::min<size_t>(static_cast<size_t>(count), t->sinkLimit - t->sink.size());
    t->sink.append(reinterpret_cast<const char*>(buffer), n);
    return static_cast<int32_t>(n);
}

TEST(InflateDriver, StreamsInChunksAndSumsWhatItProduced) {
    MemoryTransfer t;
    std::string plain = Text(300000);
    t.source = Deflate(plain);
    uint32_t sum = 0;
    ASSERT_TRUE(InflateDriver(ReadMem, WriteMem, &t, sum));
    EXPECT_EQ(t.sink, plain);
    EXPECT_EQ(sum, SumOf(plain));
    EXPECT_GE(t.calls, 5);  // 300,000 bytes never come in one chunk
}

TEST(InflateDriver, RefusingWriterGivesFalseWithoutError) {
    MemoryTransfer t;
    t.source = Deflate(Text(200000));
    t.sinkLimit = 70000;
    // The sum is preset to 12345, so the check below shows that the driver leaves the sum
    // untouched when it returns false.
    uint32_t sum = 12345;
    EXPECT_FALSE(InflateDriver(ReadMem, WriteMem, &t, sum));
    EXPECT_EQ(sum, 12345u);
    // The writer took exactly its limit before refusing: 70,000 bytes.
    EXPECT_EQ(t.sink.size(), 70000u);
}

// The driver keeps its stream and buffers from one inflation to the next: a stream left
// unfinished (a refusing writer, corrupt data) leaves nothing behind for the next one.
TEST(InflateDriver, AStreamLeftUnfinishedDoesNotDisturbTheNext) {
    const std::string plain = Text(150000);
    MemoryTransfer refused;
    refused.source = Deflate(Text(200000));
    // The sink refuses after 100 bytes, abandoning the stream almost at once.
    refused.sinkLimit = 100;
    uint32_t sum = 0;
    EXPECT_FALSE(InflateDriver(ReadMem, WriteMem, &refused, sum));
    MemoryTransfer corrupt;
    corrupt.source = Deflate(plain);
    // A byte in the middle of the stream is flipped, so inflate fails partway with data already
    // produced.
    corrupt.source[corrupt.source.size() / 2] ^= 0x55;
    EXPECT_THROW(InflateDriver(ReadMem, WriteMem, &corrupt, sum), EZlibError);
    MemoryTransfer whole;
    whole.source = Deflate(plain);
    // This runs after both abandoned inflations and must still give the whole text and a sum of
    // its own, not one carried over from them.
    ASSERT_TRUE(InflateDriver(ReadMem, WriteMem, &whole, sum));
    EXPECT_EQ(whole.sink, plain);
    EXPECT_EQ(sum, SumOf(plain));
}

TEST(InflateDriver, InflateIntoMemoryHonoursBothLimits) {
    std::string plain = Text(1000);
    std::string stream = Deflate(plain);
    std::string out(1000, '\0');
    uint32_t sum = 0;
    EXPECT_TRUE(InflateInto(stream.data(), static_cast<int64_t>(stream.size()), false, sum, false, 1000, out.data()));
    EXPECT_EQ(out, plain);
    EXPECT_EQ(sum, SumOf(plain));
    std::string small(999, '\0');
    // A limit one byte short of the 1,000 plain bytes gives false instead of throwing.
    EXPECT_FALSE(InflateInto(stream.data(), static_cast<int64_t>(stream.size()), false, sum, false, 999, small.data()));
}

TEST(CheckBlockFits, RefusesImpossiblePlainSizesBeforeAllocating) {
    // Raw plain bytes must lie in the file, so claiming nearly 4 GiB with 1,000 bytes left is an
    // I/O error.
    StoredBlockHeader raw{0, RawPackedSize, 0xFFFFFFF0u, 1};
    EXPECT_THROW(CheckBlockFits(raw, 1000), EInOutError);
    // Ten stream bytes cannot inflate to 0x7FFFFFFF bytes, so the claim is treated as corrupt
    // data.
    StoredBlockHeader packed{0, 10, 0x7FFFFFFFu, 1};
    EXPECT_THROW(CheckBlockFits(packed, 1000), EZlibDataError);
    // A packed size of 2,000 with only 1,000 bytes left is an I/O error.
    StoredBlockHeader longer{0, 2000, 5000, 1};
    EXPECT_THROW(CheckBlockFits(longer, 1000), EInOutError);
    StoredBlockHeader negative{0, -7, 5, 1};
    EXPECT_THROW(CheckBlockFits(negative, 1000), EZlibDataError);
    // 100 stream bytes claiming 50,000 plain bytes is a ratio of 500, which is accepted.
    StoredBlockHeader fine{0, 100, 50000, 1};
    EXPECT_NO_THROW(CheckBlockFits(fine, 100));
}

}  // namespace

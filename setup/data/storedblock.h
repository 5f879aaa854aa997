#pragma once
// Stored blocks: every record and text of the setup data is a 16-byte header (two Adler-32
// sums, the packed and the plain size) followed by a zlib stream, or by the raw bytes when the
// packed size is -1. The inflate driver streams any zlib source into any sink in 64 KB steps,
// handing back the Adler-32 of what it produced.
#include <cstdint>
#include <string>

#include "setup/winsys/files.h"
#include "setup/winsys/rtl.h"

namespace zuv::setup {

class EZlibError : public Exception {
public:
    using Exception::Exception;
};

class EZlibDataError : public EZlibError {
public:
    EZlibDataError() : EZlibError("zlib: Compressed data is corrupted") {}
};

class EZlibInternalError : public EZlibError {
public:
    explicit EZlibInternalError(int code);
    int Code;
};

constexpr int32_t StoredBlockHeaderSize = 16;
constexpr int32_t RawPackedSize = -1;
constexpr int32_t InflateChunkSize = 65536;

// The header as it lies in a file.
struct StoredBlockHeader {
    uint32_t HeaderSum = 0;
    int32_t PackedSize = 0;
    uint32_t PlainSize = 0;
    uint32_t PlainSum = 1;
};

// Decodes 16 header bytes.
StoredBlockHeader DecodeBlockHeader(const uint8_t* bytes);
// The Adler-32 of the 12 bytes behind HeaderSum matches HeaderSum.
bool BlockHeaderSumOk(const uint8_t* bytes);

// One transfer between a source and a sink (the context of the two transfer procedures).
struct InflateTransfer {
    winsys::TWinFile* SourceFile = nullptr;
    const uint8_t* SourceMemory = nullptr;
    winsys::TWinFile* SinkFile = nullptr;
    uint8_t* SinkMemory = nullptr;
    int64_t SourceLeft = 0;
    int64_t SinkLeft = -1;  // -1: no limit
    bool SourceIsFile = false;
    bool SinkIsFile = false;
};

// A read procedure answers the count it put into the buffer (0: the source is exhausted); a write
// procedure answers the count it accepted (fewer than offered: the sink is full).
using InflateReadProc = int32_t (*)(uint8_t* buffer, int32_t wanted, void* context);
using InflateWriteProc = int32_t (*)(const uint8_t* buffer, int32_t count, void* context);

// Inflates one zlib stream; true when it ended and every byte was accepted (sum set), false when
// the writer refused bytes. Raises EZlibDataError, EZlibInternalError, std::bad_alloc, and what
// the procedures raise.
bool InflateDriver(InflateReadProc read, InflateWriteProc write, void* context, uint32_t& sum);

int32_t InflateSourceRead(uint8_t* buffer, int32_t wanted, void* transfer);
int32_t InflateSinkWrite(const uint8_t* buffer, int32_t count, void* transfer);

// Fills a transfer from its arguments and runs InflateDriver with the two procedures above.
// source / sink: a winsys::TWinFile* when the matching flag is set, else a memory pointer.
bool InflateInto(void* source, int64_t sourceLimit, bool sourceIsFile, uint32_t& sum,
                 bool sinkIsFile, int64_t sinkLimit, void* sink);

// Reads the block at the file's position into buffer (exactly expectedSize bytes). Raises
// EZlibDataError when a check fails: plain size other than expected, header sum, a negative
// packed size other than -1, a stream that unpacks to more or fewer bytes than the plain size,
// plain sum; EZlibInternalError for other zlib failures; EInOutError when the file ends inside
// the block.
void ReadStoredBlock(winsys::TWinFile& file, void* buffer, uint32_t expectedSize);
// The same read into a string that grows with what the block actually gives, in the inflate
// driver's steps: a block claiming far more than its stream holds is refused without that much
// ever being allocated.
std::string ReadStoredBlockBytes(winsys::TWinFile& file, uint32_t expectedSize);

// Checks a header read at the file's position before its plain size is allocated: the packed
// size is -1 or not negative, the block's data fits in the rest of the file (else the
// input/output error of a file that ends inside the block), and a packed stream of that length
// can unpack to the plain size at all.
void CheckBlockFits(const StoredBlockHeader& header, uint64_t bytesLeftAfterHeader);

uint32_t Adler32Of(uint32_t start, const void* data, uint32_t length);

}  // namespace zuv::setup

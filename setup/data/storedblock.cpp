#include "setup/data/storedblock.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <zlib.h>

namespace zuv::setup {

namespace {

// zlib's allocation hooks on the program heap: null (not an exception) when it is exhausted.
voidpf HeapAlloc(voidpf, uInt items, uInt size) { return std::calloc(items, size); }
void HeapFree(voidpf, voidpf address) { std::free(address); }

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

[[noreturn]] void RaiseZlib(int code) {
    if (code == Z_DATA_ERROR) throw EZlibDataError();
    if (code == Z_MEM_ERROR) throw std::bad_alloc();
    throw EZlibInternalError(code);
}

// The zlib stream and its two 64 KB buffers. One is kept per thread and reused (the stream
// reset for each new one), so placing many files allocates nothing per file; a nested
// inflation while it is in use gets a workspace of its own.
struct InflateWorkspace {
    z_stream stream{};
    bool initialised = false;
    bool busy = false;
    uint8_t input[InflateChunkSize];
    uint8_t output[InflateChunkSize];

    // Readies the stream for a new zlib-framed stream.
    void start() {
        stream.next_in = input;
        stream.avail_in = 0;
        if (initialised) {
            int rc = inflateReset(&stream);
            if (rc != Z_OK) RaiseZlib(rc);
            return;
        }
        stream.zalloc = HeapAlloc;
        stream.zfree = HeapFree;
        stream.opaque = nullptr;
        int rc = inflateInit_(&stream, ZLIB_VERSION, static_cast<int>(sizeof(z_stream)));
        if (rc != Z_OK) RaiseZlib(rc);
        initialised = true;
    }
    ~InflateWorkspace() {
        if (initialised) inflateEnd(&stream);
    }
};

thread_local std::unique_ptr<InflateWorkspace> keptWorkspace;

// The kept workspace while the driver runs, or a fresh one when it is in use.
class WorkspaceLease {
public:
    WorkspaceLease() {
        if (!keptWorkspace) keptWorkspace = std::make_unique<InflateWorkspace>();
        if (keptWorkspace->busy) own_ = std::make_unique<InflateWorkspace>();
        ws_ = own_ ? own_.get() : keptWorkspace.get();
        ws_->busy = true;
    }
    ~WorkspaceLease() { ws_->busy = false; }
    InflateWorkspace& operator*() const { return *ws_; }

private:
    std::unique_ptr<InflateWorkspace> own_;
    InflateWorkspace* ws_;
};

}  // namespace

EZlibInternalError::EZlibInternalError(int code)
    : EZlibError(Format("zlib: Internal error. Code %d", code)), Code(code) {}

StoredBlockHeader DecodeBlockHeader(const uint8_t* bytes) {
    StoredBlockHeader h;
    h.HeaderSum = Le32(bytes);
    h.PackedSize = static_cast<int32_t>(Le32(bytes + 4));
    h.PlainSize = Le32(bytes + 8);
    h.PlainSum = Le32(bytes + 12);
    return h;
}

bool BlockHeaderSumOk(const uint8_t* bytes) { return Adler32Of(1, bytes + 4, 12) == Le32(bytes); }

uint32_t Adler32Of(uint32_t start, const void* data, uint32_t length) {
    return static_cast<uint32_t>(adler32(start, static_cast<const Bytef*>(data), length));
}

bool InflateDriver(InflateReadProc read, InflateWriteProc write, void* context, uint32_t& sum) {
    WorkspaceLease lease;
    InflateWorkspace& ws = *lease;
    ws.start();
    z_stream& z = ws.stream;

    bool sourceEnded = false;
    for (;;) {
        if (z.avail_in == 0) {
            z.next_in = ws.input;
            if (!sourceEnded) {
                int32_t got = read(ws.input, InflateChunkSize, context);
                if (got <= 0) sourceEnded = true;
                z.avail_in = got > 0 ? static_cast<uInt>(got) : 0;
            }
        }
        z.next_out = ws.output;
        z.avail_out = InflateChunkSize;
        int rc = inflate(&z, sourceEnded ? Z_FINISH : Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) RaiseZlib(rc);
        int32_t produced = InflateChunkSize - static_cast<int32_t>(z.avail_out);
        if (produced > 0 && write(ws.output, produced, context) < produced) return false;
        if (rc == Z_STREAM_END) break;
    }
    // zlib keeps the running Adler-32 of what it produced (and has checked it against the
    // stream's own at its end), so the data is not passed over a second time.
    sum = static_cast<uint32_t>(z.adler);
    return true;
}

int32_t InflateSourceRead(uint8_t* buffer, int32_t wanted, void* context) {
    auto* t = static_cast<InflateTransfer*>(context);
    int32_t count = static_cast<int32_t>(std::min<int64_t>(wanted, t->SourceLeft));
    if (count <= 0) return 0;
    if (t->SourceIsFile) {
        t->SourceFile->ReadExact(buffer, static_cast<size_t>(count));
    } else {
        std::memcpy(buffer, t->SourceMemory, static_cast<size_t>(count));
        t->SourceMemory += count;
    }
    t->SourceLeft -= count;
    return count;
}

int32_t InflateSinkWrite(const uint8_t* buffer, int32_t count, void* context) {
    auto* t = static_cast<InflateTransfer*>(context);
    int32_t accepted = count;
    if (t->SinkLeft != -1) accepted = static_cast<int32_t>(std::min<int64_t>(count, t->SinkLeft));
    if (accepted <= 0) return 0;
    if (t->SinkIsFile) {
        t->SinkFile->Write(buffer, static_cast<size_t>(accepted));
    } else {
        std::memcpy(t->SinkMemory, buffer, static_cast<size_t>(accepted));
        t->SinkMemory += accepted;
    }
    if (t->SinkLeft != -1) t->SinkLeft -= accepted;
    return accepted;
}

namespace {
InflateTransfer MakeTransfer(void* source, int64_t sourceLimit, bool sourceIsFile, bool sinkIsFile,
                             int64_t sinkLimit, void* sink) {
    InflateTransfer t;
    t.SourceIsFile = sourceIsFile;
    t.SinkIsFile = sinkIsFile;
    if (sourceIsFile) t.SourceFile = static_cast<winsys::TWinFile*>(source);
    else t.SourceMemory = static_cast<const uint8_t*>(source);
    if (sinkIsFile) t.SinkFile = static_cast<winsys::TWinFile*>(sink);
    else t.SinkMemory = static_cast<uint8_t*>(sink);
    t.SourceLeft = sourceLimit;
    t.SinkLeft = sinkLimit;
    return t;
}
}  // namespace

bool InflateInto(void* source, int64_t sourceLimit, bool sourceIsFile, uint32_t& sum,
                 bool sinkIsFile, int64_t sinkLimit, void* sink) {
    InflateTransfer t = MakeTransfer(source, sourceLimit, sourceIsFile, sinkIsFile, sinkLimit, sink);
    return InflateDriver(InflateSourceRead, InflateSinkWrite, &t, sum);
}

void CheckBlockFits(const StoredBlockHeader& header, uint64_t bytesLeftAfterHeader) {
    if (header.PackedSize < RawPackedSize) throw EZlibDataError();
    if (header.PackedSize == RawPackedSize) {
        if (header.PlainSize > bytesLeftAfterHeader) throw EInOutError(100);
        return;
    }
    // Deflate cannot expand beyond 1032 bytes per packed byte.
    if (static_cast<uint64_t>(header.PlainSize) > static_cast<uint64_t>(header.PackedSize) * 1032u + 64u)
        throw EZlibDataError();
    if (static_cast<uint64_t>(header.PackedSize) > bytesLeftAfterHeader) throw EInOutError(100);
}

namespace {

// Where a block's plain bytes go: a caller's buffer of exactly the plain size, or a string that
// grows with what the stream actually gives, never beyond the plain size.
struct TBlockTransfer {
    InflateTransfer Source;
    uint8_t* Fixed = nullptr;
    std::string* Growing = nullptr;
    uint32_t Limit = 0;
    uint32_t Stored = 0;
};

int32_t BlockRead(uint8_t* buffer, int32_t wanted, void* context) {
    return InflateSourceRead(buffer, wanted, &static_cast<TBlockTransfer*>(context)->Source);
}

int32_t BlockWrite(const uint8_t* buffer, int32_t count, void* context) {
    auto* t = static_cast<TBlockTransfer*>(context);
    uint32_t accepted = std::min(static_cast<uint32_t>(count), t->Limit - t->Stored);
    if (t->Growing) t->Growing->append(reinterpret_cast<const char*>(buffer), accepted);
    else std::memcpy(t->Fixed + t->Stored, buffer, accepted);
    t->Stored += accepted;
    return static_cast<int32_t>(accepted);
}

// What a growing string reserves at first: enough for any ordinary record or text.
constexpr uint32_t FirstReserve = 1u << 20;

void ReadBlock(winsys::TWinFile& file, uint32_t expectedSize, uint8_t* fixed, std::string* growing) {
    uint8_t raw[StoredBlockHeaderSize];
    file.ReadExact(raw, 4);
    file.ReadExact(raw + 4, 12);
    StoredBlockHeader h = DecodeBlockHeader(raw);
    if (h.PlainSize != expectedSize || !BlockHeaderSumOk(raw)) throw EZlibDataError();
    if (h.PackedSize < RawPackedSize) throw EZlibDataError();

    uint32_t sum = 1;
    if (h.PackedSize == RawPackedSize) {
        if (growing) {
            // Raw bytes the file does not hold are never allocated.
            if (file.Size() < file.Position() + expectedSize) throw EInOutError(100);
            growing->resize(expectedSize);
            fixed = reinterpret_cast<uint8_t*>(growing->data());
        }
        file.ReadExact(fixed, expectedSize);
        sum = Adler32Of(1, fixed, expectedSize);
    } else {
        TBlockTransfer t;
        t.Source = MakeTransfer(&file, h.PackedSize, true, false, -1, nullptr);
        t.Fixed = fixed;
        t.Growing = growing;
        t.Limit = expectedSize;
        if (growing) growing->reserve(std::min(expectedSize, FirstReserve));
        // A stream that would give more than the plain size is refused when it gets there; one
        // that ends short of it is refused by the count (a sum match alone can miss a stream
        // that stops short by a run of zero bytes).
        if (!InflateDriver(BlockRead, BlockWrite, &t, sum) || t.Stored != expectedSize) throw EZlibDataError();
    }
    if (sum != h.PlainSum) throw EZlibDataError();
}

}  // namespace

void ReadStoredBlock(winsys::TWinFile& file, void* buffer, uint32_t expectedSize) {
    ReadBlock(file, expectedSize, static_cast<uint8_t*>(buffer), nullptr);
}

std::string ReadStoredBlockBytes(winsys::TWinFile& file, uint32_t expectedSize) {
    std::string plain;
    ReadBlock(file, expectedSize, nullptr, &plain);
    return plain;
}

}  // namespace zuv::setup

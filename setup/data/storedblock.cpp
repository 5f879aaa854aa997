#include "setup/data/storedblock.h"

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

// The zlib stream and both buffers, released on every way out.
struct InflateState {
    z_stream stream{};
    bool open = false;
    std::unique_ptr<uint8_t[]> input{new uint8_t[InflateChunkSize]};
    std::unique_ptr<uint8_t[]> output{new uint8_t[InflateChunkSize]};

    void end() {
        if (!open) return;
        open = false;
        int rc = inflateEnd(&stream);
        if (rc != Z_OK) RaiseZlib(rc);
    }
    ~InflateState() {
        if (open) inflateEnd(&stream);
    }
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
    InflateState st;
    st.stream.zalloc = HeapAlloc;
    st.stream.zfree = HeapFree;
    st.stream.opaque = nullptr;
    int rc = inflateInit_(&st.stream, ZLIB_VERSION, static_cast<int>(sizeof(z_stream)));
    if (rc != Z_OK) {
        if (rc == Z_MEM_ERROR) throw std::bad_alloc();
        throw EZlibInternalError(rc);
    }
    st.open = true;

    uint32_t running = 1;
    bool sourceEnded = false;
    for (;;) {
        if (st.stream.avail_in == 0) {
            st.stream.next_in = st.input.get();
            if (!sourceEnded) {
                int32_t got = read(st.input.get(), InflateChunkSize, context);
                if (got <= 0) sourceEnded = true;
                st.stream.avail_in = got > 0 ? static_cast<uInt>(got) : 0;
            }
        }
        st.stream.next_out = st.output.get();
        st.stream.avail_out = InflateChunkSize;
        rc = inflate(&st.stream, sourceEnded ? Z_FINISH : Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) RaiseZlib(rc);
        int32_t produced = InflateChunkSize - static_cast<int32_t>(st.stream.avail_out);
        if (produced > 0) {
            if (write(st.output.get(), produced, context) < produced) {
                st.end();
                return false;
            }
            running = Adler32Of(running, st.output.get(), static_cast<uint32_t>(produced));
        }
        if (rc == Z_STREAM_END) break;
    }
    sum = running;
    st.end();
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

void ReadStoredBlock(winsys::TWinFile& file, void* buffer, uint32_t expectedSize) {
    uint8_t raw[StoredBlockHeaderSize];
    file.ReadExact(raw, 4);
    file.ReadExact(raw + 4, 12);
    StoredBlockHeader h = DecodeBlockHeader(raw);
    if (h.PlainSize != expectedSize || !BlockHeaderSumOk(raw)) throw EZlibDataError();
    if (h.PackedSize < RawPackedSize) throw EZlibDataError();

    uint32_t sum = 1;
    if (h.PackedSize == RawPackedSize) {
        file.ReadExact(buffer, expectedSize);
        sum = Adler32Of(1, buffer, expectedSize);
    } else {
        InflateTransfer t = MakeTransfer(&file, h.PackedSize, true, false, expectedSize, buffer);
        if (!InflateDriver(InflateSourceRead, InflateSinkWrite, &t, sum)) throw EZlibDataError();
        // The stream must give every plain byte: a sum match alone can miss a stream that
        // stops short by a run of zero bytes.
        if (t.SinkLeft != 0) throw EZlibDataError();
    }
    if (sum != h.PlainSum) throw EZlibDataError();
}

}  // namespace zuv::setup

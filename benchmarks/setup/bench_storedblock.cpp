// Reading a 100 MB packed stored block from a file (64 KB steps, running Adler-32, all checks)
// against zlib inflating the same stream from memory into memory in one call.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <zlib.h>

#include "setup/data/storedblock.h"
#include "tools/mksetup/setupwriter.h"

namespace {

constexpr size_t PlainSize = 100u * 1024 * 1024;

// Program-like data: runs of words and numbers with some noise, packing about 3:1.
const std::string& Plain() {
    // Built on first use by the lambda. The fixed seed 42 makes every run pack the same bytes.
    static const std::string plain = [] {
        std::mt19937 rng(42);
        static const char* words[] = {"Zuv", "spojení", "impuls", "tarif", "0x7fff", "Entry.dat", "mov eax,",
                                      "\r\n", "    ", "Status", "{app}\\", "0123456789"};
        std::string s;
        s.reserve(PlainSize);
        while (s.size() < PlainSize) {
            // One draw in seven (r % 7 == 0) adds a single noise byte taken from bits 8 and up of
            // r. The other draws add one of the 12 words, picked by bits 4 and up. For example r =
            // 14 adds byte 0, and r = 15 adds words[0].
            unsigned r = rng();
            if (r % 7 == 0) s += static_cast<char>(r >> 8);
            else s += words[(r >> 4) % 12];
        }
        // The last word can run past PlainSize; resize cuts the text to exactly 100 MiB.
        s.resize(PlainSize);
        return s;
    }();
    return plain;
}

struct Fixture {
    std::string block;
    std::string path;
    Fixture() {
        block = zuv::mksetup::EncodeStoredBlock(Plain(), true);
        // The process id in the name keeps runs that happen at the same time off each other's
        // file.
        path = (std::filesystem::temp_directory_path() / ("bench-storedblock-" + std::to_string(getpid()))).string();
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(block.data(), 1, block.size(), f);
        std::fclose(f);
    }
    ~Fixture() { std::remove(path.c_str()); }
};

Fixture& Data() {
    static Fixture f;
    return f;
}

// The file is opened inside the loop, so each timed pass includes opening it. The output buffer is
// allocated once outside.
void BM_ReadStoredBlock(benchmark::State& state) {
    Fixture& f = Data();
    std::string buffer(PlainSize, '\0');
    for (auto _ : state) {
        zuv::winsys::TWinFile file;
        file.OpenHost(f.path, zuv::winsys::TWinFile::Mode::Read);
        zuv::setup::ReadStoredBlock(file, buffer.data(), static_cast<uint32_t>(PlainSize));
        benchmark::DoNotOptimize(buffer.data());
    }
    // Counts unpacked bytes, so the MB/s figure compares directly with BM_ZlibInflateInMemory.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PlainSize));
    state.counters["packed_MB"] = static_cast<double>(f.block.size()) / 1048576.0;
}

void BM_ZlibInflateInMemory(benchmark::State& state) {
    Fixture& f = Data();
    std::string buffer(PlainSize, '\0');
    for (auto _ : state) {
        // uncompress takes the buffer's capacity in size and returns the length it produced. A
        // result other than PlainSize means the stream gave the wrong amount of data.
        uLongf size = PlainSize;
        int rc = uncompress(reinterpret_cast<Bytef*>(buffer.data()), &size,
                            reinterpret_cast<const Bytef*>(f.block.data() + 16), static_cast<uLong>(f.block.size() - 16));
        if (rc != Z_OK || size != PlainSize) state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PlainSize));
}

// MinTime(2.0) runs each benchmark for at least two seconds, so a 100 MB pass is repeated enough
// times for a stable timing.
BENCHMARK(BM_ZlibInflateInMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadStoredBlock)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();

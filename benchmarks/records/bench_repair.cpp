// The record file repair over damaged copies of a few megabytes: records with a long string
// claiming 2^31 bytes after every hundredth of them, random bytes before one whole record,
// and random bytes with no whole record after them. Each value that runs past the end of the
// copy makes the repair look for the next whole record; the time grows with the copy's size,
// not with its square.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "monitor/recview/repair.h"
#include "monitor/records/records.h"
#include "platform/base/paths.h"

using namespace zuv;

namespace {

struct Fixture {
    std::filesystem::path dir;
    std::string claims, randomThenRecord, randomOnly;
    Fixture() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zuvbench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        dir = tmpl;
        SetProgramDir(dir.string());
        const std::string path = ProgramFile(kEntryFile);
        {
            TValueWriter out(path, TValueWriter::Mode::Rewrite);
            WriteRecord(out, ConnectionRecord{"Praha", 40000.3, 40000.4, 0.1, 12, 18.0});
            out.Commit();
        }
        const std::string record = ReadAll(path);
        const std::string claim("\x0C\x00\x00\x00\x80", 5);
        for (int i = 0; i < 50'000; ++i) claims += (i % 100 == 99 ? claim : std::string()) + record;
        std::mt19937 rng(7);
        std::string noise(2'000'000, '\0');
        for (char& c : noise) c = static_cast<char>(rng());
        randomThenRecord = noise + record;
        randomOnly = noise;
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
    static std::string ReadAll(const std::string& path) {
        TValueReader in(path);
        std::string bytes(static_cast<size_t>(in.Size()), '\0');
        size_t avail = 0;
        const uint8_t* p = in.Peek(bytes.size(), avail);
        bytes.assign(reinterpret_cast<const char*>(p), avail);
        return bytes;
    }
};

Fixture& Data() {
    static Fixture f;
    return f;
}

void Repair(benchmark::State& state, const std::string& bytes) {
    const std::string path = ProgramFile(kEntryFile);
    for (auto _ : state) {
        state.PauseTiming();
        {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(RepairRecordFile(TRepairFile::Entry));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_RepairRecordsWithLongStringClaims(benchmark::State& state) { Repair(state, Data().claims); }
void BM_RepairRandomBytesBeforeOneRecord(benchmark::State& state) { Repair(state, Data().randomThenRecord); }
void BM_RepairRandomBytesOnly(benchmark::State& state) { Repair(state, Data().randomOnly); }

BENCHMARK(BM_RepairRecordsWithLongStringClaims)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepairRandomBytesBeforeOneRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepairRandomBytesOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

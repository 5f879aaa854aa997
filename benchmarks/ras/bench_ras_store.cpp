// Costs of the remote-access store: what a poll pays when nothing changed (cached state),
// when another process changed the store (parse), and what one change costs (locked write).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ras/ras.h"
#include "platform/ras/store.h"

namespace {

// A store with 50 entries and 5 connections in a temporary folder, for one benchmark.
class BenchStore {
public:
    // Creates a fresh folder from the template (mkdtemp replaces the XXXXXX in place), points the
    // store at it, then fills it in one locked update.
    BenchStore() {
        dir_ = (std::filesystem::temp_directory_path() / "zuv-bench-ras-XXXXXX").string();
        if (!mkdtemp(dir_.data())) throw std::runtime_error("no temporary folder");
        // Set before Update so the write lands in the temporary folder.
        RasSetStoreDir(dir_);
        zuv::ras::Update([](zuv::ras::State& s) {
            for (int i = 0; i < 50; ++i) {
                zuv::ras::Entry e;
                e.name = "Připojení " + std::to_string(i);
                e.phoneNumber = "97100" + std::to_string(i);
                e.dial.userName = "uzivatel";
                s.entries.push_back(e);
            }
            for (int i = 0; i < 5; ++i) {
                uint32_t h = 0;
                // Dials entries 0, 10, 20, 30 and 40; the handle written to h is not kept.
                zuv::ras::DialEntry(s, "Připojení " + std::to_string(i * 10), "", 45000.5, h);
            }
            return true;
        });
    }
    ~BenchStore() {
        // Detaches the store before its folder is deleted.
        RasSetStoreDir("");
        std::filesystem::remove_all(dir_);
    }

private:
    std::string dir_;
};

void BM_EnumEntriesAndConnectionsUnchanged(benchmark::State& state) {
    BenchStore store;
    // 50 records fit the 50 entries exactly and 100 leave room for the 5 connections, so neither
    // call should need a second, larger buffer.
    std::vector<RASENTRYNAMEA> names(50);
    std::vector<RASCONNA> conns(100);
    for (auto _ : state) {
        names[0].dwSize = sizeof(RASENTRYNAMEA);
        conns[0].dwSize = sizeof(RASCONNA);
        // cb is reset on each pass because the calls take it in and may write a size back.
        DWORD cb = 50 * sizeof(RASENTRYNAMEA), count = 0;
        benchmark::DoNotOptimize(RasEnumEntriesA(nullptr, nullptr, names.data(), &cb, &count));
        cb = 100 * sizeof(RASCONNA);
        benchmark::DoNotOptimize(RasEnumConnectionsA(conns.data(), &cb, &count));
    }
}
BENCHMARK(BM_EnumEntriesAndConnectionsUnchanged);

void BM_ParseFiftyEntries(benchmark::State& state) {
    BenchStore store;
    // Parses the text of the very store built above, so the figure covers 50 entries and 5
    // connections.
    const std::string text = zuv::ras::Serialize(*zuv::ras::ReadState());
    for (auto _ : state) benchmark::DoNotOptimize(zuv::ras::Parse(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseFiftyEntries);

void BM_SetStateLockedWrite(benchmark::State& state) {
    BenchStore store;
    uint32_t n = 0;
    for (auto _ : state) {
        zuv::ras::Update([&](zuv::ras::State& s) {
            // Alternates two values so each pass writes a changed state; front() relies on the
            // connections dialled in the constructor.
            s.connections.front().explicitState = (++n % 2) ? 8192u : 14u;
            return true;
        });
    }
}
BENCHMARK(BM_SetStateLockedWrite)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// One poll of the connection list against the bare enumeration of the store it starts with, at
// 50 phonebook entries with 5 active connections, 500 with 50 and 1000 with 100 (a poll should
// grow with entries + active, as the enumeration does, not with entries × active).
//
//   taskset -c 3 build/bin/bench_poll --benchmark_repetitions=7 --benchmark_report_aggregates_only=true
//
// The last lines give each poll against the enumeration of the same size (medians).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_ratios.h"
#include "monitor/connections/rasconnections.h"
#include "platform/ras/ras.h"
#include "platform/ras/store.h"

namespace {

// A store of `entries` entries of which every tenth is connected, in a temporary folder.
class PollStore {
public:
    PollStore(int entries, int active) {
        dir_ = (std::filesystem::temp_directory_path() / "zuv-bench-poll-XXXXXX").string();
        if (!mkdtemp(dir_.data())) throw std::runtime_error("no temporary folder");
        RasSetStoreDir(dir_);
        zuv::ras::Update([&](zuv::ras::State& s) {
            for (int i = 0; i < entries; ++i) {
                zuv::ras::Entry e;
                e.name = "Připojení " + std::to_string(i);
                e.deviceType = "modem";
                e.deviceName = "Standard Modem";
                s.entries.push_back(e);
            }
            for (int i = 0; i < active; ++i) {
                zuv::ras::Connection c;
                c.entryName = "Připojení " + std::to_string(i * entries / active);
                c.handle = s.TakeHandle();
                c.explicitState = RASCS_Connected;
                s.connections.push_back(c);
            }
            return true;
        });
    }
    ~PollStore() {
        RasSetStoreDir("");
        std::filesystem::remove_all(dir_);
    }

private:
    std::string dir_;
};

// The phonebook enumeration a poll starts with: one record, too small, then room for all.
void BM_EnumerateEntries(benchmark::State& state) {
    PollStore store(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        std::vector<RASENTRYNAMEA> records(1);
        records[0].dwSize = sizeof(RASENTRYNAMEA);
        DWORD cb = sizeof(RASENTRYNAMEA), count = 0;
        if (RasEnumEntriesA(nullptr, nullptr, records.data(), &cb, &count) == ERROR_BUFFER_TOO_SMALL) {
            records.assign(cb / sizeof(RASENTRYNAMEA), RASENTRYNAMEA{});
            records[0].dwSize = sizeof(RASENTRYNAMEA);
            if (RasEnumEntriesA(nullptr, nullptr, records.data(), &cb, &count) != 0) state.SkipWithError("enumeration");
        }
        benchmark::DoNotOptimize(records.data());
    }
}

// One poll in the steady state: every active connection counting, nothing changed.
void BM_Poll(benchmark::State& state) {
    PollStore store(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    zuv::TRasConnectionsList list;
    list.SetScanning(true);
    list.ScanTimerTick();
    if (list.ActiveCount != state.range(1)) state.SkipWithError("wrong active count");
    for (auto _ : state) list.ScanTimerTick();
    list.SetScanning(false);
}

void Sizes(benchmark::internal::Benchmark* b) { b->Args({50, 5})->Args({500, 50})->Args({1000, 100}); }
BENCHMARK(BM_EnumerateEntries)->Apply(Sizes);
BENCHMARK(BM_Poll)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    std::vector<zuv::bench::Ratio> ratios;
    for (const char* size : {"50/5", "500/50", "1000/100"})
        ratios.push_back({std::string("poll ") + size, std::string("BM_Poll/") + size,
                          std::string("BM_EnumerateEntries/") + size});
    return zuv::bench::RunWithRatios(argc, argv, ratios);
}

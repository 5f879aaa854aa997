// One poll of the connection list with 50 phonebook entries and 5 active connections.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "monitor/connections/rasconnections.h"
#include "platform/ras/ras.h"
#include "platform/ras/store.h"

namespace {

void BM_PollFiftyEntriesFiveActive(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "zuv-bench-poll-XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    RasSetStoreDir(dir);
    zuv::ras::Update([](zuv::ras::State& s) {
        for (int i = 0; i < 50; ++i) {
            zuv::ras::Entry e;
            e.name = "Připojení " + std::to_string(i);
            e.deviceType = "modem";
            e.deviceName = "Standard Modem";
            s.entries.push_back(e);
        }
        for (int i = 0; i < 5; ++i) {
            zuv::ras::Connection c;
            c.entryName = "Připojení " + std::to_string(i * 10);
            c.handle = s.TakeHandle();
            c.explicitState = RASCS_Connected;
            s.connections.push_back(c);
        }
        return true;
    });
    zuv::TRasConnectionsList list;
    list.SetScanning(true);
    list.ScanTimerTick();  // the steady state: five entries counting
    for (auto _ : state) list.ScanTimerTick();
    list.SetScanning(false);
    RasSetStoreDir("");
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PollFiftyEntriesFiveActive);

}  // namespace

BENCHMARK_MAIN();

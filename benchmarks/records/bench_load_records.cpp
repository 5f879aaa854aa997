// LoadConnectionRecords over "Entry.dat" holding 1,000,000 and 4,000,000 records, against
// reading the same bytes plainly (4096-byte reads, every byte looked at). The loader keeps the
// decoded records and makes cell texts when a cell is read; BM_LoadAndFormatAllCells adds
// reading every cell. The overview's "Výpis" (load, totals, the texts of the 40 rows a grid
// shows), unfiltered and filtered, and a chart over all records, measure what the record views
// add to loading.
//
//   taskset -c 3 build/bin/bench_load_records --benchmark_repetitions=7 --benchmark_report_aggregates_only=true
//
// The last lines give each load against the plain read of the same file (medians).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "bench_ratios.h"
#include "monitor/recview/chart.h"
#include "monitor/recview/totals.h"
#include "monitor/records/records.h"
#include "platform/base/paths.h"

using namespace zuv;

namespace {

constexpr int kRecords = 1'000'000;

// A program folder with a record file of `records` records, made once per run.
struct Fixture {
    std::filesystem::path dir;
    std::string entryFile;
    explicit Fixture(int records) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zuvbench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        dir = tmpl;
        entryFile = (dir / kEntryFile).string();
        const char* names[] = {"Praha", "Brno", "Internet Online", "Ostrava 2"};
        TValueWriter out(entryFile, TValueWriter::Mode::Rewrite);
        TDateTime start = 40000.3;
        for (int i = 0; i < records; ++i) {
            const double duration = (60 + i % 3600) / 86400.0;
            WriteRecord(out, ConnectionRecord{names[i % 4], start, start + duration, duration, 1 + i % 200,
                                              (1 + i % 200) * 1.5});
            start += 0.01;
        }
        out.Commit();
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
};

// The program folder holding `records` records (the loaders read the current program folder).
Fixture& Data(int records = kRecords) {
    static std::map<int, Fixture> fixtures;
    Fixture& f = fixtures.try_emplace(records, records).first->second;
    SetProgramDir(f.dir.string());
    return f;
}

void BM_PlainRead(benchmark::State& state) {
    const std::string& path = Data(static_cast<int>(state.range(0))).entryFile;
    unsigned char buf[4096];
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        uint64_t sum = 0;
        int64_t total = 0;
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
            for (ssize_t i = 0; i < n; ++i) sum += buf[i];
            total += n;
        }
        ::close(fd);
        benchmark::DoNotOptimize(sum);
        state.SetBytesProcessed(state.bytes_processed() + total);
    }
}
BENCHMARK(BM_PlainRead)->Arg(kRecords)->Arg(4 * kRecords)->Unit(benchmark::kMillisecond);

void BM_LoadConnectionRecords(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    Data(records);
    for (auto _ : state) {
        TGridData grid(7, 1);
        LoadConnectionRecords(grid, "*", false, 0, 0);
        if (grid.RowCount() != records + 1) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(grid);
    }
}
BENCHMARK(BM_LoadConnectionRecords)->Arg(kRecords)->Arg(4 * kRecords)->Unit(benchmark::kMillisecond);

void BM_LoadOneEntryOneMonth(benchmark::State& state) {
    Data();
    for (auto _ : state) {
        TGridData grid(7, 1);
        LoadConnectionRecords(grid, "Brno", false, 41000, 41030);
        benchmark::DoNotOptimize(grid);
    }
}
BENCHMARK(BM_LoadOneEntryOneMonth)->Unit(benchmark::kMillisecond);

void BM_LoadAndFormatAllCells(benchmark::State& state) {
    Data();
    for (auto _ : state) {
        TGridData grid(7, 1);
        LoadConnectionRecords(grid, "*", false, 0, 0);
        size_t chars = 0;
        for (int row = 1; row < grid.RowCount(); ++row)
            for (int col = 0; col < 7; ++col) chars += grid.Cell(col, row).size();
        benchmark::DoNotOptimize(chars);
    }
}
BENCHMARK(BM_LoadAndFormatAllCells)->Unit(benchmark::kMillisecond);

constexpr int kShownRows = 40;

void List(benchmark::State& state, const char* entry, TDateTime from, TDateTime to) {
    Data();
    for (auto _ : state) {
        TGridData grid(7, 1);
        LoadConnectionRecords(grid, entry, false, from, to);
        const TConnectionTotals totals = ConnectionTotals(grid);
        std::string shown = SecondsTimeText(totals.Seconds) + CentsText(totals.Cents);
        for (int row = 1; row < std::min(grid.RowCount(), 1 + kShownRows); ++row)
            for (int col = 0; col < 7; ++col) shown += grid.Cell(col, row);
        benchmark::DoNotOptimize(shown);
    }
}

void BM_OverviewListAll(benchmark::State& state) { List(state, "*", 0, 0); }
BENCHMARK(BM_OverviewListAll)->Unit(benchmark::kMillisecond);

void BM_OverviewListFiltered(benchmark::State& state) { List(state, "Brno", 41000, 45000); }
BENCHMARK(BM_OverviewListFiltered)->Unit(benchmark::kMillisecond);

void BM_ChartByHour(benchmark::State& state) {
    Data();
    TGridData grid(7, 1);
    LoadConnectionRecords(grid, "*", false, 0, 0);
    for (auto _ : state) benchmark::DoNotOptimize(BuildChart(ckHours, grid));
}
BENCHMARK(BM_ChartByHour)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zuv::bench::RunWithRatios(
        argc, argv,
        {{"load 1M", "BM_LoadConnectionRecords/1000000", "BM_PlainRead/1000000"},
         {"load 4M", "BM_LoadConnectionRecords/4000000", "BM_PlainRead/4000000"}});
}

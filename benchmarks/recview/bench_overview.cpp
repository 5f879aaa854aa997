// The overview's "Výpis" over "Entry.dat" holding 1,000,000 records: loading, the totals and
// the texts of the rows a grid shows (40), unfiltered and filtered, against loading alone and
// against formatting every cell (what a grid of texts would do).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "monitor/recview/chart.h"
#include "monitor/recview/totals.h"
#include "monitor/records/records.h"
#include "platform/base/paths.h"

using namespace zuv;

namespace {

// Number of records the fixture writes; the list and chart benchmarks all read this one file.
constexpr int kRecords = 1'000'000;
// At most this many record rows get their cell texts built in List, like the rows a grid shows at
// once.
constexpr int kShownRows = 40;

// Temporary program folder holding a record file, built once; SetProgramDir points the loaders at
// it. Record i gets entry name i % 4, a length of 60 + i % 3600 seconds (as a day fraction), 1 + i
// % 200 units and 1.5 times that as price. For example i = 5 gives "Brno", 65 seconds, 6 units,
// 9.0. Each record starts 0.01 day after the one before.
struct Fixture {
    std::filesystem::path dir;
    Fixture() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zuvbench-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place; without a folder no benchmark can run, so it
        // aborts.
        if (!mkdtemp(tmpl.data())) std::abort();
        dir = tmpl;
        SetProgramDir(dir.string());
        const char* names[] = {"Praha", "Brno", "Internet Online", "Ostrava 2"};
        TValueWriter out(ProgramFile(kEntryFile), TValueWriter::Mode::Rewrite);
        TDateTime start = 40000.3;
        for (int i = 0; i < kRecords; ++i) {
            const double duration = (60 + i % 3600) / 86400.0;
            WriteRecord(out, ConnectionRecord{names[i % 4], start, start + duration, duration, 1 + i % 200,
                                              (1 + i % 200) * 1.5});
            start += 0.01;
        }
        out.Commit();
    }
    // The fixture is a function-local static, so the folder and record file are removed at program
    // exit.
    ~Fixture() { std::filesystem::remove_all(dir); }
};

// Each benchmark calls this before its timed loop, so writing the million records happens on the
// first call only and is never timed.
void Data() { static Fixture f; }

// One timed pass loads with the given entry and date filter, sums the totals and builds the texts
// of the shown rows. Rows start at 1 because row 0 holds no record.
void List(benchmark::State& state, const char* entry, TDateTime from, TDateTime to) {
    Data();
    for (auto _ : state) {
        TGridData grid(7, 1);
        LoadConnectionRecords(grid, entry, false, from, to);
        const TConnectionTotals totals = ConnectionTotals(grid);
        std::string shown = SecondsTimeText(totals.Seconds) + CentsText(totals.Cents);
        // The bound keeps a short filtered result in range: 5 matching records give rows 1 to 5.
        for (int row = 1; row < std::min(grid.RowCount(), 1 + kShownRows); ++row)
            for (int col = 0; col < 7; ++col) shown += grid.Cell(col, row);
        benchmark::DoNotOptimize(shown);
    }
}

// Baseline for the list benchmarks: the same unfiltered load, without totals or cell texts.
void BM_LoadOnly(benchmark::State& state) {
    Data();
    for (auto _ : state) {
        TGridData grid(7, 1);
        LoadConnectionRecords(grid, "*", false, 0, 0);
        benchmark::DoNotOptimize(grid);
    }
}
BENCHMARK(BM_LoadOnly)->Unit(benchmark::kMillisecond);

void BM_OverviewListAll(benchmark::State& state) { List(state, "*", 0, 0); }
BENCHMARK(BM_OverviewListAll)->Unit(benchmark::kMillisecond);

void BM_OverviewListFiltered(benchmark::State& state) { List(state, "Brno", 41000, 45000); }
BENCHMARK(BM_OverviewListFiltered)->Unit(benchmark::kMillisecond);

// The grid is loaded once outside the loop, so only BuildChart is timed.
void BM_ChartByHour(benchmark::State& state) {
    Data();
    TGridData grid(7, 1);
    LoadConnectionRecords(grid, "*", false, 0, 0);
    for (auto _ : state) benchmark::DoNotOptimize(BuildChart(ckHours, grid));
}
BENCHMARK(BM_ChartByHour)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

#pragma once
// A benchmark main that prints, after the usual table, each measured figure against its
// baseline from the same run: the medians when the run has repetitions
// (--benchmark_repetitions=7), otherwise the single figures; CPU time and wall time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace zuv::bench {

struct Ratio {
    std::string label;     // what is measured
    std::string measured;  // benchmark names as the table shows them, without "_median"
    std::string baseline;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.str();
            Figure& f = figures_[name];
            // A median wins over the single runs of the repetitions that led to it.
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name != "median") continue;
                f.median = true;
            } else if (f.median) {
                continue;
            }
            // Seconds per iteration, as the table shows them in its unit.
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            f.cpu = run.GetAdjustedCPUTime() / unit;
            f.real = run.GetAdjustedRealTime() / unit;
            f.set = true;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Ratio& r : ratios_) {
            const auto m = figures_.find(r.measured), b = figures_.find(r.baseline);
            if (m == figures_.end() || b == figures_.end() || !m->second.set || !b->second.set) continue;
            std::printf("%s: %s %.4g us against %s %.4g us (cpu): %.2fx cpu, %.2fx wall%s\n", r.label.c_str(),
                        r.measured.c_str(), m->second.cpu * 1e6, r.baseline.c_str(), b->second.cpu * 1e6,
                        m->second.cpu / b->second.cpu, m->second.real / b->second.real,
                        m->second.median ? " (medians)" : "");
        }
        std::fflush(stdout);
    }

private:
    struct Figure {
        double cpu = 0, real = 0;
        bool median = false, set = false;
    };
    std::vector<Ratio> ratios_;
    std::map<std::string, Figure> figures_;
};

// The body of main(): runs the benchmarks selected on the command line, then the ratios.
inline int RunWithRatios(int argc, char** argv, std::vector<Ratio> ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace zuv::bench

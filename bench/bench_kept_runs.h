// Google Benchmark's console report that also keeps what each run measured, so that a benchmark's
// main can judge its goals after the runs (bench_verdict.h): per iteration the CPU and the wall
// seconds, and the user counters, by the benchmark's name and arguments without the options the
// console adds ("BM_Pipeline/32768/4", not ".../min_time:0.200" or ".../real_time"). Runs that
// ended with an error and the aggregates of repetitions are not kept; of repeated runs the last
// one is.
#ifndef BENCH_BENCH_KEPT_RUNS_H
#define BENCH_BENCH_KEPT_RUNS_H

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "bench_verdict.h"

namespace zbench {

class TKeptRuns : public benchmark::ConsoleReporter {
public:
    struct TRun {
        double cpuSeconds = 0;   // per iteration (the process's with MeasureProcessCPUTime)
        double realSeconds = 0;  // per iteration
        benchmark::UserCounters counters;
    };

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations <= 0) continue;
            const auto n = static_cast<double>(run.iterations);
            const benchmark::BenchmarkName& name = run.run_name;
            kept_[name.args.empty() ? name.function_name : name.function_name + "/" + name.args] = {run.cpu_accumulated_time / n, run.real_accumulated_time / n, run.counters};
        }
    }

    // The run of that name; null when it did not run (filtered out or failed).
    const TRun* Find(const std::string& name) const {
        const auto it = kept_.find(name);
        return it == kept_.end() ? nullptr : &it->second;
    }

    // Whether the runs the goal `goal` is judged on all took place; when one did not, the goal is
    // reported not judged (a miss, bench_verdict.h), naming the runs missing.
    bool Need(std::initializer_list<std::string> names, const char* goal) const {
        std::string missing;
        for (const std::string& name : names)
            if (Find(name) == nullptr) missing += (missing.empty() ? "" : ", ") + name;
        if (missing.empty()) return true;
        NotJudged(("no run " + missing + ": filtered out or failed").c_str(), "%s", goal);
        return false;
    }

private:
    std::map<std::string, TRun> kept_;
};

}  // namespace zbench

#endif

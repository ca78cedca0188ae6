// The spectrum's cost. Per block, the whole pipeline (conversion and window, transform, levels,
// average) beside the transform alone, at every transform length. The reference is FFTW's own
// transform planned FFTW_MEASURE in this process (what any program on FFTW would pick); the
// pipeline runs the display planner's measured plans (the benchmark waits for them). Goals: the
// pipeline within 1.5x the reference at 32768 points and within 2x at every length. On a shared
// machine one run of each can land in a busy and a quiet moment, so each ratio comes from
// kPairs pairs, the reference and the pipeline measured back to back, pair after pair: the table
// after the runs gives the median ratio and the spread of the pairs, and the verdict is the
// median's. The per-value steps alone, on each path this processor runs (plain, AVX2, AVX-512),
// show where the rest goes. And the open window at the top rate: a second of signal at the
// highest clock (5200 kHz) with a buffer handed over and a frame painted 25 times, as CPU time per
// second of signal (the goal: under 0.30 of a core). The window is never shown; it runs on Qt's
// offscreen platform, so no display is needed.
//
// Run pinned to two cores of a quiet machine: taskset -c 2,3 bench_program_fft_pipeline
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLayout>

#include <qcustomplot.h>

#include <fftw3.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench_kept_runs.h"
#include "bench_verdict.h"
#include "displays/DisplayCapture.h"
#include "displays/DisplayHandover.h"
#include "base/GuiPoster.h"
#include "displays/spectrum/SpectrUnit.h"
#include "displays/spectrum/SpectrumKernels.h"
#include "displays/spectrum/SpectrumPipeline.h"
#include "displays/spectrum/TransformPlanner.h"
#include "base/SystemDialogs.h"

namespace {

// 16-bit IQ words of a tone in noise.
std::vector<std::byte> Signal(size_t samples) {
    std::vector<std::byte> words(4 * samples);
    std::mt19937 random(1);
    std::normal_distribution<double> noise(0, 300);
    for (size_t i = 0; i < samples; ++i) {
        const double phase = 0.0123 * static_cast<double>(i);
        const auto re = static_cast<int16_t>(std::lround(6000 * std::cos(phase) + noise(random)));
        const auto im = static_cast<int16_t>(std::lround(6000 * std::sin(phase) + noise(random)));
        std::memcpy(words.data() + 4 * i, &re, 2);
        std::memcpy(words.data() + 4 * i + 2, &im, 2);
    }
    return words;
}

// Pairs of a reference and a pipeline run a transform length; the time each run takes.
constexpr int kPairs = 7;
constexpr double kPairSeconds = 0.2;

// The reference: FFTW's forward transform of n points planned FFTW_MEASURE, out of place, on
// aligned arrays (as the pipeline's).
void Transform(benchmark::State& state, uint32_t n) {
    const prog::TFftwPlan plan = prog::PlanForward(n, FFTW_MEASURE);
    auto in = prog::AlignedComplex(n);
    auto out = prog::AlignedComplex(n);
    for (uint32_t i = 0; i < n; ++i) in[i] = {std::cos(0.01f * i), std::sin(0.01f * i)};
    auto* src = reinterpret_cast<fftwf_complex*>(in.get());
    auto* dst = reinterpret_cast<fftwf_complex*>(out.get());
    for (auto _ : state) {
        fftwf_execute_dft(plan.get(), src, dst);
        benchmark::DoNotOptimize(out.get());
    }
    state.SetItemsProcessed(state.iterations());
}

// The whole pipeline on blocks of n points, averaged over 20 with the power given.
void Pipeline(benchmark::State& state, uint32_t n, uint32_t power) {
    prog::TSpectrumPipeline pipeline(prog::TSpectrumSettings{n, 20, power});
    prog::DisplayTransformPlanner().WaitIdle();
    const std::vector<std::byte> block = Signal(n);
    for (auto _ : state) benchmark::DoNotOptimize(pipeline.Process(block, 0).data());
    state.SetItemsProcessed(state.iterations());
}

void BM_Pipeline(benchmark::State& state) {
    Pipeline(state, static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1)));
}
// The other powers of the averaging at the largest length (no goal of their own).
BENCHMARK(BM_Pipeline)->ArgsProduct({{32768}, {4, 16}})->Unit(benchmark::kMicrosecond);

std::string PairName(const char* what, int64_t n, int pair) {
    char name[64];
    std::snprintf(name, sizeof name, "Pair/%s/%lld/%d", what, static_cast<long long>(n), pair);
    return name;
}

// The pairs, registered in the order they run: at each length the reference and the pipeline
// one after the other, kPairs times.
void RegisterPairs() {
    for (int64_t n = prog::kSpectrumMinSize; n <= prog::kSpectrumMaxSize; n *= 2) {
        const auto points = static_cast<uint32_t>(n);
        for (int pair = 0; pair < kPairs; ++pair) {
            benchmark::RegisterBenchmark(PairName("FFTW", n, pair).c_str(),
                                         [points](benchmark::State& state) { Transform(state, points); })
                ->MinTime(kPairSeconds)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(PairName("pipeline", n, pair).c_str(),
                                         [points](benchmark::State& state) { Pipeline(state, points, 1); })
                ->MinTime(kPairSeconds)
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

// The ratio table and its verdicts: CPU time (a shared machine stretches wall time).
void JudgePairs(const zbench::TKeptRuns& runs) {
    struct TRow {
        int64_t n;
        std::vector<double> reference, pipeline, ratios;  // us, us, pipeline / reference
    };
    const auto goal = [](int64_t n) { return n == prog::kSpectrumMaxSize ? 1.5 : 2.0; };
    std::vector<TRow> rows;
    for (int64_t n = prog::kSpectrumMinSize; n <= prog::kSpectrumMaxSize; n *= 2) {
        TRow row{n, {}, {}, {}};
        // A length is judged on all its pairs or not at all: a median of fewer is another figure.
        std::string missing;
        for (int pair = 0; pair < kPairs; ++pair) {
            const zbench::TKeptRuns::TRun* t = runs.Find(PairName("FFTW", n, pair));
            const zbench::TKeptRuns::TRun* p = runs.Find(PairName("pipeline", n, pair));
            if (t == nullptr || p == nullptr || t->cpuSeconds <= 0) {
                missing += (missing.empty() ? "" : ", ") + std::to_string(pair);
                continue;
            }
            row.reference.push_back(t->cpuSeconds * 1e6);
            row.pipeline.push_back(p->cpuSeconds * 1e6);
            row.ratios.push_back(p->cpuSeconds / t->cpuSeconds);
        }
        if (missing.empty()) {
            rows.push_back(std::move(row));
        } else {
            zbench::NotJudged(("no run of pair " + missing + ": filtered out or failed").c_str(),
                              "pipeline at %lld points within %.1fx FFTW", static_cast<long long>(n), goal(n));
        }
    }
    if (rows.empty()) return;
    std::printf("\n%8s %16s %14s %7s %17s %6s %14s   (CPU time, medians of %d pairs run back to back)\n", "N",
                "FFTW measured us", "pipeline us", "ratio", "spread of pairs", "goal", "measured plan", kPairs);
    for (const TRow& row : rows) {
        const zbench::TSpread ratio = zbench::Spread(row.ratios);
        const bool measured = prog::TForwardTransform(static_cast<uint32_t>(row.n)).Measured();
        std::printf("%8lld %16.2f %14.2f %6.2fx %7.2fx to %5.2fx %5.1fx %14s\n", static_cast<long long>(row.n),
                    zbench::Spread(row.reference).median, zbench::Spread(row.pipeline).median, ratio.median,
                    ratio.low, ratio.high, goal(row.n), measured ? "yes" : "no");
    }
    for (const TRow& row : rows) {
        const double median = zbench::Spread(row.ratios).median;
        zbench::Goal(median <= goal(row.n), "pipeline at %lld points within %.1fx FFTW (median %.2fx of %zu pairs)",
                     static_cast<long long>(row.n), goal(row.n), median, row.ratios.size());
    }
}

// The per-value steps of one 32768-point block on each path: 0 conversion and window, 1 levels,
// 2 averaging (depth 20).
void BM_Step(benchmark::State& state) {
    const auto path = static_cast<prog::TKernelPath>(state.range(0));
    if (!prog::KernelPathAvailable(path)) {
        state.SkipWithError("this processor cannot run the path");
        return;
    }
    const prog::TSpectrumKernels& k = prog::Kernels(path);
    constexpr size_t n = 32768;
    const std::vector<std::byte> block = Signal(n);
    const std::vector<float> window = prog::BlackmanWindow(n);
    auto complex = prog::AlignedComplex(n);
    float* values = reinterpret_cast<float*>(complex.get());
    std::vector<float> db(n), out(n), ring(20 * n);
    std::vector<double> sum(n);
    k.IQ16Windowed(block.data(), window.data(), values, n);
    size_t slot = 0;
    for (auto _ : state) {
        switch (state.range(1)) {
            case 0:
                k.IQ16Windowed(block.data(), window.data(), values, n);
                break;
            case 1:
                k.LevelsDbInterleaved(values, db.data(), n);
                break;
            default:
                k.Accumulate(db.data(), ring.data() + slot * n, sum.data(), out.data(), 1.0 / 20, 0.0f, n);
                slot = (slot + 1) % 20;
                break;
        }
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string(k.Name) + (state.range(1) == 0 ? " conversion+window" : state.range(1) == 1 ? " levels" : " averaging"));
}
BENCHMARK(BM_Step)
    ->ArgsProduct({{static_cast<int64_t>(prog::TKernelPath::Plain), static_cast<int64_t>(prog::TKernelPath::Avx2),
                    static_cast<int64_t>(prog::TKernelPath::Avx512)},
                   {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

// The window as the record thread and the frame clock drive it. The board object is not opened
// (the window is not shown, so nothing is written to a board; the boxes its release would show
// go nowhere); the plot is drawn at the window's size.
void BM_WindowAtTopRate(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "bench_program_fft_pipeline";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);  // lives as long as the process
    prog::TSilentDialogs silent;
    prog::SetDialogs(&silent);
    {
        auto board = std::make_unique<prog::TZandoHWClass>();
        prog::TDisplayCapture capture(*board);
        prog::TTaskQueue gui;
        prog::TDisplayHandover handover(gui, [] { return prog::THandoverContext{}; }, [](const std::string&) {});
        prog::TfmSpectr window(capture, handover, {});
        window.resize(820, 520);
        window.layout()->activate();  // the plot takes its size in the window without a show
        QCustomPlot* scope = window.Scope();
        constexpr double kTopClock = 5200;  // kHz
        const std::vector<std::byte> buffer = Signal(32768);
        for (auto _ : state) {
            for (int frame = 0; frame < 25; ++frame) {
                window.FFT(buffer, static_cast<float>(2 * kTopClock));
                window.PaintFrame();
                scope->replot(QCustomPlot::rpImmediateRefresh);
            }
        }
        state.counters["plot_width"] = scope->width();
        state.counters["plot_height"] = scope->height();
    }
    prog::SetDialogs(nullptr);
}
BENCHMARK(BM_WindowAtTopRate)->Unit(benchmark::kMillisecond);  // CPU time: the share of one core

// The window's share of one core: its CPU time per second of signal.
constexpr double kWindowGoal = 0.30;
void JudgeWindow(const zbench::TKeptRuns& runs) {
    char goal[96];
    std::snprintf(goal, sizeof goal, "the window at the top rate under %.2f of a core", kWindowGoal);
    if (!runs.Need({"BM_WindowAtTopRate"}, goal)) return;
    const double share = runs.Find("BM_WindowAtTopRate")->cpuSeconds;
    zbench::Goal(share < kWindowGoal, "%s (%.3f of a core)", goal, share);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");  // the window is never shown: no display needed
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return zbench::kExitCannotRun;
    RegisterPairs();
    prog::TTransformPlanner& planner = prog::DisplayTransformPlanner();
    std::printf("reference: FFTW %s, forward complex, out of place, planned FFTW_MEASURE\n", fftwf_version);
    std::printf("pipeline: the display planner's measured plans (wisdom %s), per-value loops on the %s path\n",
                planner.WisdomFile().empty() ? "kept nowhere" : planner.WisdomFile().c_str(), prog::Kernels().Name);
    zbench::TKeptRuns runs;
    benchmark::RunSpecifiedBenchmarks(&runs);
    benchmark::Shutdown();
    JudgePairs(runs);
    JudgeWindow(runs);
    return zbench::ExitCode();
}

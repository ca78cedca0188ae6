// The spectrum's cost. Per block, the whole pipeline (split, window, transform, level, average)
// beside the transform alone, for every transform length, in one run: the goal is the pipeline
// within twice the bare transform at 32768 points. And the open window at the top rate: a second
// of signal at the highest clock (5200 kHz) with a buffer handed over and a frame painted 25
// times, as CPU time per second of signal (the goal: under 30 % of one core).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLayout>

#include <qcustomplot.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "displays/DisplayCapture.h"
#include "displays/DisplayHandover.h"
#include "app/GuiPoster.h"
#include "displays/spectrum/SpectrUnit.h"
#include "displays/spectrum/SpectrumPipeline.h"
#include "app/SystemDialogs.h"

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

void Sizes(benchmark::internal::Benchmark* b) {
    for (int64_t n = prog::kSpectrumMinSize; n <= prog::kSpectrumMaxSize; n *= 2) b->Arg(n);
}

void BM_Transform(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    prog::TForwardTransform transform(n);
    auto in = prog::AlignedComplex(n);
    auto out = prog::AlignedComplex(n);
    for (uint32_t i = 0; i < n; ++i) in[i] = {std::cos(0.01f * i), std::sin(0.01f * i)};
    for (auto _ : state) {
        transform.RunUnscaled({in.get(), n}, {out.get(), n});
        benchmark::DoNotOptimize(out.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Transform)->Apply(Sizes);

void BM_Pipeline(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    const auto power = static_cast<uint32_t>(state.range(1));
    prog::TSpectrumPipeline pipeline(prog::TSpectrumSettings{n, 20, power});
    const std::vector<std::byte> block = Signal(n);
    for (auto _ : state) benchmark::DoNotOptimize(pipeline.Process(block, 0).data());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Pipeline)->ArgsProduct({{1024, 2048, 4096, 8192, 16384, 32768}, {1}})->ArgsProduct({{32768}, {4, 16}});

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
        state.counters["core_share"] =
            benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    prog::SetDialogs(nullptr);
}
BENCHMARK(BM_WindowAtTopRate)->Unit(benchmark::kMillisecond);  // CPU time: the share of one core

}  // namespace

BENCHMARK_MAIN();

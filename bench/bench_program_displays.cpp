// The vector diagram's and the histogram's display path at the top buffer rate: the hand-over
// copy of a 0x20000-byte format-0 buffer, its pacing, the walk of the block shown with the
// statistics or the counting, and the paint of one frame into an offscreen image (the
// constellation's back buffer; the histogram's two charts rendered offscreen).
//
// BM_DisplaysOneSecond does one second of the work at the top clock (5200 kHz: 317 buffers a
// second, each handed to both displays) and 25 frames of each display: its CPU time per
// iteration is the share of one core the two displays take. Goal: under 0.30 of a core, the bar
// of the other display paths at the top rate, here for the two together (the program opens one
// display at a time, so each alone takes less).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench_kept_runs.h"
#include "bench_verdict.h"
#include "displays/vectdiag/ConstellationWidget.h"
#include "displays/histogram/HistogramCore.h"
#include "displays/IQWordFormats.h"
#include "displays/ReplayPacing.h"
#include "displays/vectdiag/VectDiagCore.h"

namespace {

constexpr size_t kBufferBytes = 0x20000;
constexpr double kTopClockKHz = 5200.0;
constexpr int kFramesPerSecond = 25;
constexpr int kBuffersPerSecond = static_cast<int>(kTopClockKHz * 1000.0 / (kBufferBytes / 8) + 0.5);  // 317

// A QPSK buffer in format 0, the noise of about 12 dB Eb/N0.
std::vector<std::byte> MakeBuffer() {
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 12.0);
    std::vector<uint32_t> words;
    while (words.size() * 4 < kBufferBytes) {
        const auto v = [&](bool neg) {
            return static_cast<uint8_t>(static_cast<int8_t>(std::lround(std::fmax(-127, std::fmin(127, (neg ? -60 : 60) + noise(rng))))));
        };
        const uint8_t i = v(rng() & 1), q = v(rng() & 1);
        words.push_back((uint32_t{i} << 24) | (uint32_t{q} << 16) | 1u);
        words.push_back(q);
    }
    std::vector<std::byte> bytes(kBufferBytes);
    std::memcpy(bytes.data(), words.data(), kBufferBytes);
    return bytes;
}

struct Displays {
    std::vector<std::byte> buffer = MakeBuffer();
    // Vector diagram.
    std::vector<uint32_t> vectWords;
    prog::TBlockReplay vectReplay;
    prog::TVectStats stats;
    std::vector<prog::TIQSample> points;
    prog::TVectGeometry geometry = prog::TVectGeometry::ForClientHeight(400);
    QImage picture;
    // Histogram.
    std::vector<uint32_t> histoWords;
    prog::TBlockReplay histoReplay;
    prog::THistogram histogram;
    QCustomPlot upper, lower;

    Displays() {
        for (QCustomPlot* chart : {&upper, &lower}) {
            chart->resize(786, 278);
            QCPGraph* g = chart->addGraph();
            QVector<double> x(prog::kHistoBins), y(prog::kHistoBins, 0.0);
            for (int k = 0; k < prog::kHistoBins; ++k) x[k] = prog::HistogramBinX(k);
            g->setData(x, y, true);
        }
    }

    void HandOver() {
        prog::CopyWords(buffer, vectWords);
        vectReplay.Start(prog::PaceFormat0(buffer.size(), kTopClockKHz));
        if (auto block = vectReplay.Next()) {
            const auto span = std::span<const uint32_t>(vectWords).subspan(*block * 4096u, 4096u);
            benchmark::DoNotOptimize(prog::DrawVectBlock(span, {1, 1, 1, 1, 1}, stats, points));
        }
        prog::CopyWords(buffer, histoWords);
        histoReplay.Start(prog::PaceFormat0(buffer.size(), kTopClockKHz));
        if (auto block = histoReplay.Next())
            histogram.CountBlock(std::span<const uint32_t>(histoWords).subspan(*block * 4096u, 4096u), 1);
    }

    void PaintVect() {
        prog::TConstellationWidget::DrawFrameInto(picture, geometry, points);
        benchmark::DoNotOptimize(picture.constBits());
    }

    void PaintHisto() {
        const auto paint = [](QCustomPlot& chart, const prog::THistogram::TCounts& counts) {
            auto data = chart.graph(0)->data();
            int k = 0;
            for (auto it = data->begin(); it != data->end(); ++it, ++k) it->value = counts[static_cast<size_t>(k)];
            chart.yAxis->setRange(0, *std::max_element(counts.begin(), counts.end()) * 1.05 + 1);
            QPixmap frame = chart.toPixmap(786, 278);
            benchmark::DoNotOptimize(frame.cacheKey());
        };
        paint(upper, histogram.CountsI());
        paint(lower, histogram.CountsQ());
    }
};

// Made and destroyed inside main, while the application exists.
Displays* gDisplays = nullptr;
Displays& Shared() { return *gDisplays; }

void BM_HandOverBothDisplays(benchmark::State& state) {
    Displays& d = Shared();
    for (auto _ : state) d.HandOver();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandOverBothDisplays);

void BM_PaintVectDiagFrame(benchmark::State& state) {
    Displays& d = Shared();
    d.HandOver();
    for (auto _ : state) d.PaintVect();
}
BENCHMARK(BM_PaintVectDiagFrame);

void BM_PaintHistogramFrame(benchmark::State& state) {
    Displays& d = Shared();
    d.HandOver();
    for (auto _ : state) d.PaintHisto();
}
BENCHMARK(BM_PaintHistogramFrame);

void BM_DisplaysOneSecond(benchmark::State& state) {
    Displays& d = Shared();
    for (auto _ : state) {
        for (int b = 0; b < kBuffersPerSecond; ++b) d.HandOver();
        for (int f = 0; f < kFramesPerSecond; ++f) {
            d.PaintVect();
            d.PaintHisto();
        }
    }
    state.counters["buffers_per_s"] = kBuffersPerSecond;
    state.counters["frames_per_s"] = kFramesPerSecond;
}
BENCHMARK(BM_DisplaysOneSecond)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

constexpr double kDisplaysGoal = 0.30;

void Judge(const zbench::TKeptRuns& runs) {
    char goal[160];
    std::snprintf(goal, sizeof goal, "vector diagram and histogram together at the top clock under %.2f of a core",
                  kDisplaysGoal);
    if (!runs.Need({"BM_DisplaysOneSecond"}, goal)) return;
    const double share = runs.Find("BM_DisplaysOneSecond")->cpuSeconds;
    zbench::Goal(share < kDisplaysGoal, "%s (%.3f of a core)", goal, share);
}

// What this measures, printed with the figures: the work and the paint alone, into images of
// windows never shown.
constexpr const char* kWhatIsMeasured =
    "note: the display paths alone, painted into offscreen images of windows that are never shown\n"
    "      (Qt's offscreen platform; no window system, no timers, no event loop). A shown window in\n"
    "      the running program costs more (2-4x in measurements of the program); bench/display_cpu\n"
    "      measures the program itself with each display open.\n";

}  // namespace

int main(int argc, char** argv) {
    std::fputs(kWhatIsMeasured, stdout);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return zbench::kExitCannotRun;
    auto displays = std::make_unique<Displays>();
    gDisplays = displays.get();
    zbench::TKeptRuns runs;
    benchmark::RunSpecifiedBenchmarks(&runs);
    gDisplays = nullptr;
    displays.reset();
    benchmark::Shutdown();
    Judge(runs);
    return zbench::ExitCode();
}

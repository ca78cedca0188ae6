// The panorama's paths at their top rates, on the GUI thread's share of one core:
//  - the waterfall at the 5200 kHz clock: a buffer of 32768 IQ samples at 10400 kHz every
//    3.15 ms (317 buffers a second), each one 16384-point transform averaged over 2, mapped onto
//    the fine axis and written as one row of the ring; plus the widget painted at the 40 ms
//    frame clock;
//  - the coarse page at its fastest refresh (50 ms): one 32768-point transform of an ADC buffer,
//    the L-band axis, and the plot's data replaced and redrawn.
// After the runs each path's share of one core at its rate (CPU time per item x items a second)
// is printed and judged. Goals: the waterfall (a row for every buffer, on the program's ring of
// 512 rows, plus painting) under 0.30 of a core; the coarse page under 0.15.
// Rows a second sustained = 1 / (time per row); the top buffer rate is 317.4 a second.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <qcustomplot.h>

#include "bench_kept_runs.h"
#include "bench_verdict.h"
#include "displays/panorama/PanoramaAxes.h"
#include "displays/panorama/PanoramaControl.h"
#include "displays/panorama/PanoramaCore.h"
#include "displays/spectrum/SpectrumPipeline.h"
#include "displays/spectrum/TransformPlanner.h"
#include "displays/panorama/WaterfallRing.h"
#include "displays/panorama/WaterfallWidget.h"

namespace {

constexpr double kTopClockKHz = 5200;
constexpr double kTopBufferRate = 2 * kTopClockKHz * 1000 / 32768;  // buffers a second
constexpr double kFrameRate = 25;                                   // the 40 ms frame clock
constexpr double kCoarseRate = 20;                                  // 50 ms refresh

std::vector<std::byte> IqNoiseAndTone(size_t words) {
    std::vector<std::byte> bytes(words * 4);
    uint32_t seed = 12345;
    for (size_t n = 0; n < words; ++n) {
        seed = seed * 1664525u + 1013904223u;
        const double ph = 2 * std::numbers::pi * 0.1 * double(n);
        const auto i = static_cast<int16_t>(4000 * std::cos(ph) + double(seed >> 24) - 128);
        const auto q = static_cast<int16_t>(4000 * std::sin(ph) + double((seed >> 16) & 0xFF) - 128);
        const uint32_t w = uint32_t(uint16_t(i)) | uint32_t(uint16_t(q)) << 16;
        std::memcpy(bytes.data() + 4 * n, &w, 4);
    }
    return bytes;
}

QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_program_waterfall";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);  // lives as long as the process
    }
    return *static_cast<QApplication*>(QApplication::instance());
}

// One waterfall row per buffer: transform, average, fine axis, ring row. `rows`: ring height.
void BM_WaterfallRow(benchmark::State& state) {
    const auto buffer = IqNoiseAndTone(32768);
    prog::TSpectrumPipeline pipeline(prog::TSpectrumSettings{16384, 2, 1});
    prog::DisplayTransformPlanner().WaitIdle();  // timed on the measured plan, as the program runs
    prog::TWaterfallRing ring(prog::kFinePoints / 4, static_cast<size_t>(state.range(0)));
    std::vector<double> row(prog::kFinePoints);
    for (auto _ : state) {
        const auto spectrum = pipeline.Process(std::span(buffer).first(16384 * 4), 0);
        prog::FinePoints(1000000, 2 * kTopClockKHz, spectrum, {}, row);
        ring.AddRow(std::span<const double>(row));
        benchmark::DoNotOptimize(ring.Pixels().data());
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WaterfallRow)->Arg(64)->Arg(static_cast<int64_t>(prog::kWaterfallRows))->Arg(4096)->Unit(benchmark::kMicrosecond);

// The ring row alone, against the ring's height: the cost of a row must not grow with it.
void BM_WaterfallRingRowOnly(benchmark::State& state) {
    prog::TWaterfallRing ring(prog::kFinePoints / 4, static_cast<size_t>(state.range(0)));
    std::vector<double> row(prog::kFinePoints, -40.0);
    for (auto _ : state) {
        ring.AddRow(std::span<const double>(row));
        benchmark::DoNotOptimize(ring.Pixels().data());
    }
}
BENCHMARK(BM_WaterfallRingRowOnly)->Arg(64)->Arg(512)->Arg(4096)->Arg(32768)->Unit(benchmark::kMicrosecond);

// The waterfall widget painted once per frame (a full ring, 800 x 450 pixels).
void BM_WaterfallPaint(benchmark::State& state) {
    App();
    prog::TWaterfallRing ring(prog::kFinePoints / 4, 512);
    std::vector<double> row(prog::kFinePoints);
    for (size_t r = 0; r < 700; ++r) {
        for (size_t k = 0; k < row.size(); ++k) row[k] = -80 + double((k * 7 + r * 13) % 160);
        ring.AddRow(std::span<const double>(row));
    }
    prog::TWaterfallWidget widget;
    widget.resize(800, 450);
    widget.SetRing(&ring);
    widget.SetBand(1000, 1005.2);
    QImage target(800, 450, QImage::Format_RGB32);
    for (auto _ : state) {
        widget.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_WaterfallPaint)->Unit(benchmark::kMillisecond);

// The coarse page at 50 ms: transform, L-band axis, plot data replaced and drawn.
void BM_CoarseRefresh(benchmark::State& state) {
    App();
    std::vector<std::byte> buffer(32768 * 4);
    uint32_t seed = 1;
    for (auto& b : buffer) {
        seed = seed * 1664525u + 1013904223u;
        b = std::byte(seed >> 24);
    }
    prog::TCoarseTransform transform(8);
    prog::DisplayTransformPlanner().WaitIdle();
    const prog::TCoarseGeometry g = prog::CoarseGeometry(prog::kDemModeLBand);
    std::vector<double> x(g.Points), y(g.Points);
    QCustomPlot plot;
    plot.resize(900, 420);
    QCPGraph* graph = plot.addGraph();
    graph->setAdaptiveSampling(true);
    QVector<QCPGraphData> data(static_cast<qsizetype>(g.Points));
    for (auto _ : state) {
        const auto spectrum = transform.Transform(buffer, 0);
        prog::CoarsePoints(g, 1000000, spectrum, x, y);
        for (size_t i = 0; i < g.Points; ++i) data[static_cast<qsizetype>(i)] = QCPGraphData(x[i], y[i]);
        graph->data()->set(data, true);
        plot.xAxis->setRange(x.front(), x.back());
        plot.yAxis->setRange(-200, 0);
        plot.replot(QCustomPlot::rpImmediateRefresh);
        QImage picture = plot.toPixmap().toImage();
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_CoarseRefresh)->Unit(benchmark::kMillisecond);

constexpr double kWaterfallGoal = 0.30;  // rows and painting together
constexpr double kCoarseGoal = 0.15;

// Each path's share of one core at its rate, and the verdicts.
void Judge(const zbench::TKeptRuns& runs) {
    const std::string rowName = "BM_WaterfallRow/" + std::to_string(prog::kWaterfallRows);
    char goal[160];
    std::snprintf(goal, sizeof goal, "waterfall, a row for every buffer and painted, under %.2f of a core",
                  kWaterfallGoal);
    if (runs.Need({rowName, "BM_WaterfallPaint"}, goal)) {
        const zbench::TKeptRuns::TRun* row = runs.Find(rowName);
        const double rows = row->cpuSeconds * kTopBufferRate;
        const double painting = runs.Find("BM_WaterfallPaint")->cpuSeconds * kFrameRate;
        std::printf("waterfall at the 5200 kHz clock: rows %.3f of a core (%.0f rows a second sustained, %.1f "
                    "arrive), painting %.3f of a core\n",
                    rows, 1 / row->cpuSeconds, kTopBufferRate, painting);
        zbench::Goal(rows + painting < kWaterfallGoal, "%s (%.3f of a core)", goal, rows + painting);
    }
    std::snprintf(goal, sizeof goal, "coarse page at its 50 ms refresh under %.2f of a core", kCoarseGoal);
    if (runs.Need({"BM_CoarseRefresh"}, goal)) {
        const double share = runs.Find("BM_CoarseRefresh")->cpuSeconds * kCoarseRate;
        zbench::Goal(share < kCoarseGoal, "%s (%.3f of a core)", goal, share);
    }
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return zbench::kExitCannotRun;
    zbench::TKeptRuns runs;
    benchmark::RunSpecifiedBenchmarks(&runs);
    benchmark::Shutdown();
    Judge(runs);
    return zbench::ExitCode();
}

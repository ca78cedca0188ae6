// Cost of one register access through the library's exports on a plain-memory register window,
// beside a raw volatile 32-bit access through a function pointer (one call and the access).
// Goal: at most 2x the raw one. What stands between the two is about one call's worth of work:
// the export's call into the library, the device table's look-up (number in range, the slot's
// context, its access object), the object's open check, the out-of-line access call and its
// checks (address inside the window, the board's handle, a mapped window) and the result code,
// all of them predicted branches and cached loads. Twice the raw access leaves room for that and
// no more: a lock, an error text written on success or a driver call on the way would each
// break it. Judged on CPU time, which a loaded machine stretches far less than wall time; run it
// pinned to one core (taskset -c N) on an otherwise quiet machine all the same.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_kept_runs.h"
#include "bench_verdict.h"
#include "rivak/control.h"
#include "zando.h"
#include "zport/zport.h"

namespace {

void anchor() {}

using DevInp = int32_t (*)(uint8_t*, TPortIO*);
using DevOutp = int32_t (*)(uint8_t*, const TPortIO*);

struct Exports {
    DevInp devinp = nullptr;
    DevOutp devoutp = nullptr;
    uint8_t device = 0;
};

// Opens board 0 (model E) with a plain-memory register window through libzandoe.
const Exports& exports() {
    static Exports e = [] {
        Exports x;
        rivak::Control::reload();
        rivak::Control::set_window_mode(0, rivak::WindowMode::Memory);
        void* lib = zp_load_library("zandoe.dll", reinterpret_cast<const void*>(&anchor));
        if (!lib) zbench::CannotRun("cannot load zandoe");
        auto create = reinterpret_cast<int32_t (*)(uint8_t*)>(zp_get_proc(lib, "CreateDeviceInstance"));
        x.devinp = reinterpret_cast<DevInp>(zp_get_proc(lib, "_devinp"));
        x.devoutp = reinterpret_cast<DevOutp>(zp_get_proc(lib, "_devoutp"));
        if (!create || !x.devinp || !x.devoutp) zbench::CannotRun("zandoe lacks CreateDeviceInstance, _devinp or _devoutp");
        create(&x.device);  // register access works once the access step is through
        TPortIO probe{0x100, 0};
        const uint32_t driver_reads = rivak::Control::calls(0, rivak::Call::Read);
        if (x.devinp(&x.device, &probe) != 0) zbench::CannotRun("register access is not available");
        if (rivak::Control::calls(0, rivak::Call::Read) != driver_reads)
            zbench::CannotRun("register access goes through the driver, not the plain window");
        return x;
    }();
    return e;
}

alignas(64) uint32_t g_window[0x4000];

__attribute__((noinline)) uint32_t raw_read(volatile uint32_t* window, uint32_t address) {
    return window[address >> 2];
}
__attribute__((noinline)) void raw_write(volatile uint32_t* window, uint32_t address, uint32_t value) {
    window[address >> 2] = value;
}
uint32_t (*volatile g_raw_read)(volatile uint32_t*, uint32_t) = raw_read;
void (*volatile g_raw_write)(volatile uint32_t*, uint32_t, uint32_t) = raw_write;

void BM_RawRead(benchmark::State& state) {
    auto fn = g_raw_read;
    uint32_t a = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fn(g_window, a));
        a = (a + 4) & 0xFFFC;
    }
}
BENCHMARK(BM_RawRead);

void BM_RawWrite(benchmark::State& state) {
    auto fn = g_raw_write;
    uint32_t a = 0;
    for (auto _ : state) {
        fn(g_window, a, a);
        a = (a + 4) & 0xFFFC;
    }
}
BENCHMARK(BM_RawWrite);

void BM_DevInp(benchmark::State& state) {
    const Exports& e = exports();
    uint8_t dev = e.device;
    TPortIO io{0, 0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(e.devinp(&dev, &io));
        io.Address = (io.Address + 4) & 0xFFFC;
    }
}
BENCHMARK(BM_DevInp);

void BM_DevOutp(benchmark::State& state) {
    const Exports& e = exports();
    uint8_t dev = e.device;
    TPortIO io{0, 0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(e.devoutp(&dev, &io));
        io.Address = (io.Address + 4) & 0xFFFC;
        ++io.Value;
    }
}
BENCHMARK(BM_DevOutp);

// The library's access against the raw one (see the top of this file).
constexpr double kGoalRatio = 2.0;

// The library's access against the raw one, on the CPU time of each (both run on this thread).
void Ratio(const zbench::TKeptRuns& runs, const std::string& ours, const std::string& raw) {
    char goal[128];
    std::snprintf(goal, sizeof goal, "%s at most %.1fx %s", ours.c_str(), kGoalRatio, raw.c_str());
    if (!runs.Need({ours, raw}, goal)) return;
    const zbench::TKeptRuns::TRun* o = runs.Find(ours);
    const zbench::TKeptRuns::TRun* r = runs.Find(raw);
    if (r->cpuSeconds <= 0) {
        zbench::NotJudged("no CPU time measured for the raw access", "%s", goal);
        return;
    }
    const double ratio = o->cpuSeconds / r->cpuSeconds;
    std::printf("%-11s %.2f ns  %-11s %.2f ns  ratio %.2f  (CPU time)\n", ours.c_str(), o->cpuSeconds * 1e9,
                raw.c_str(), r->cpuSeconds * 1e9, ratio);
    zbench::Goal(ratio <= kGoalRatio, "%s (%.2fx)", goal, ratio);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return zbench::kExitCannotRun;
    zbench::TKeptRuns runs;
    benchmark::RunSpecifiedBenchmarks(&runs);
    benchmark::Shutdown();
    Ratio(runs, "BM_DevInp", "BM_RawRead");
    Ratio(runs, "BM_DevOutp", "BM_RawWrite");
    std::printf("between the two: the export's call, the device look-up and open check, the access call "
                "and its address and window checks, the result code\n");
    return zbench::ExitCode();
}

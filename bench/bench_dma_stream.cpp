// Streams the IQ channel of the simulated model E board in the counter test pattern through
// ReadChannelData, as a reader of the library would, and reports what arrived: MB/s delivered,
// buffers lost (gaps in the pattern's sequence and the board's overflow count) and the CPU time
// of the driver's DMA engine. For each run it also reports how long the reader (this thread) and
// the engine's thread waited, runnable, for a core (the kernel's run-queue delay) and how often
// they were preempted: with the default ring of 4 buffers (about 1.1 ms at 480 MB/s) a reader
// kept from its core for longer than that loses buffers, which is the machine's load, not the
// library's or the driver's work.
//   - at the highest rate the board takes: 60 Msymbol/s in format 0 (8 bytes a symbol,
//     480 MB/s); goal: no buffer lost;
//   - at the operator program's highest clock, 5200 kHz, set through the program's clock
//     registers, in the counter pattern and in format 1 generated from the signal scene; goals:
//     no buffer lost in the counter pattern, the engine below a quarter of one core.
// Every run is also judged on the rate: an engine that falls further behind than the board holds
// skips that time and loses nothing, so no loss alone does not prove the rate was kept; the
// buffers made may fall short of what the rate asks for in the time only by what can be in
// flight (ShortfallTolerance).
// Usage: bench_dma_stream [--seconds=N] [--buffers-per-channel=B] [benchmark options]; N defaults
// to 10 seconds a run, B to the driver's default ring of 4 buffers (2..32).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include "bench_kept_runs.h"
#include "bench_verdict.h"
#include "driver_registry.h"
#include "rivak/control.h"
#include "zando.h"
#include "zport/zport.h"

namespace {

void anchor() {}

double g_seconds = 10.0;
uint32_t g_ring = 0;  // 0: the driver's default

constexpr uint8_t kBoard = 0;  // the default model E board
constexpr uint32_t kDemBase = 0x2000;
constexpr uint32_t kIqChannel = 1;
constexpr uint32_t kBufferBytes = 0x20000;
constexpr uint32_t kBuffersPerRead = 8;

struct Library {
    int32_t (*Create)(uint8_t*) = nullptr;
    void (*Release)(uint8_t*) = nullptr;
    const char* (*Error)() = nullptr;
    int32_t (*DevOut)(uint8_t*, const TPortIO*) = nullptr;
    int32_t (*GetBuffers)(uint8_t*, TMapMemData*) = nullptr;
    int32_t (*Load)(uint8_t*, const TMapMemData*) = nullptr;
    int32_t (*Start)(uint8_t*, const uint32_t*) = nullptr;
    int32_t (*Stop)(uint8_t*) = nullptr;
    int32_t (*Read)(uint8_t*, uint32_t, void*, uint32_t, uint32_t*, uint32_t) = nullptr;
    int32_t (*Overflows)(uint8_t*, TOverflowCounters*) = nullptr;
};

template <class Fn>
void bind(void* lib, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(zp_get_proc(lib, name));
    if (!fn) zbench::CannotRun("zandoe: missing export %s", name);
}

const Library& library() {
    static const Library l = [] {
        Library x;
        void* lib = zp_load_library("zandoe.dll", reinterpret_cast<const void*>(&anchor));
        if (!lib) zbench::CannotRun("cannot load zandoe");
        bind(lib, "CreateDeviceInstance", x.Create);
        bind(lib, "ReleaseDeviceInstance", x.Release);
        bind(lib, "GetErrorMessage", x.Error);
        bind(lib, "_devoutp", x.DevOut);
        bind(lib, "MasterGetBuffers", x.GetBuffers);
        bind(lib, "MasterLoad", x.Load);
        bind(lib, "MasterStart", x.Start);
        bind(lib, "MasterStop", x.Stop);
        bind(lib, "ReadChannelData", x.Read);
        bind(lib, "OverflowCounters", x.Overflows);
        return x;
    }();
    return l;
}

void write_dem(uint32_t index, uint32_t value) {
    uint8_t n = kBoard;
    const TPortIO io{(kDemBase + index) * 4, value};
    if (library().DevOut(&n, &io) != 0) zbench::CannotRun("register write failed: %s", library().Error());
}

// The operator program's clock words for a symbol clock of `khz` above Fs / 64 (Kdec 4).
void set_program_clock(double khz) {
    constexpr double kFs = 186666667.0;
    constexpr uint32_t kKdec = 4;
    const double c = khz * 1000.0 * 8 * kKdec;
    const auto nco = static_cast<uint32_t>(std::nearbyint(67108864.0 * c / kFs)) & 0x3FFFFFFu;
    const uint32_t high = static_cast<uint32_t>(std::trunc(32.0 * kFs / c)) & 0x3Fu;
    write_dem(0x70, (high << 26) | nco);
    write_dem(0x50, kKdec - 1);
}

// What a thread of this process waited for a core: the kernel's run-queue delay and its
// involuntary context switches, from /proc (zero when they cannot be read).
struct ThreadWait {
    double run_delay_s = 0;
    uint64_t preempted = 0;
};

ThreadWait thread_wait(pid_t tid) {
    ThreadWait w;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", static_cast<int>(tid));
    unsigned long long on_cpu = 0, waited = 0;
    if (std::FILE* f = std::fopen(path, "r")) {
        if (std::fscanf(f, "%llu %llu", &on_cpu, &waited) == 2) w.run_delay_s = static_cast<double>(waited) / 1e9;
        std::fclose(f);
    }
    std::snprintf(path, sizeof path, "/proc/self/task/%d/status", static_cast<int>(tid));
    if (std::FILE* f = std::fopen(path, "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f) != nullptr) {
            unsigned long long n = 0;
            if (std::sscanf(line, "nonvoluntary_ctxt_switches: %llu", &n) == 1) w.preempted = n;
        }
        std::fclose(f);
    }
    return w;
}

ThreadWait since(const ThreadWait& before, const ThreadWait& now) {
    return {now.run_delay_s - before.run_delay_s, now.preempted - before.preempted};
}

// The thread ids of this process.
std::vector<pid_t> threads() {
    std::vector<pid_t> ids;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.') ids.push_back(static_cast<pid_t>(std::atoi(entry->d_name)));
        }
        ::closedir(dir);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

struct Outcome {
    double seconds = 0;
    uint64_t bytes = 0;
    uint64_t lost = 0;       // sequence numbers never read
    uint32_t overflow = 0;   // buffers the board itself could not deliver
    uint32_t reads_failed = 0;
    uint32_t overruns = 0;   // reads that reported -1
    uint32_t stale = 0;      // reads that reported -2
    uint64_t largest_gap = 0;
    uint64_t produced = 0;   // buffers the engine completed: the last sequence read, plus one (the
                             // counter pattern); the buffers read (the scene's signal)
    double buffers_per_second = 0;  // the rate
    double nominal = 0;             // buffers the rate asks for in the time
    double engine_cpu = 0;
    ThreadWait reader;
    ThreadWait engine;   // none found: zero
    bool engine_found = false;
};

// Opens the board, streams the IQ channel for g_seconds and closes it again.
// format: the IQ control word's (0: 8-bit IQ, 1: 16-bit IQ). The counter pattern proves what is
// lost; the scene's signal (counter false) measures what generating it costs the engine.
Outcome stream(double override_rate, double program_clock_khz, bool counter = true, uint32_t format = 0) {
    const Library& lib = library();
    rivak::Control::reload();
    rivak::Control::set_dma_content(kBoard, counter ? rivak::DmaContent::Counter : rivak::DmaContent::Signal);
    rivak::Control::set_dma_symbol_rate(kBoard, override_rate);
    uint8_t n = kBoard;
    if (lib.Create(&n) != 0) zbench::CannotRun("CreateDeviceInstance: %s", lib.Error());
    if (program_clock_khz > 0) set_program_clock(program_clock_khz);
    TMapMemData table{};
    lib.GetBuffers(&n, &table);
    for (uint32_t k = 0; k < table.Count; ++k) table.Buffers[k].Size = kBufferBytes;
    const uint32_t mode = 0x40000000;
    const std::vector<pid_t> before_start = threads();
    if (lib.Load(&n, &table) != 0 || lib.Start(&n, &mode) != 0) zbench::CannotRun("master: %s", lib.Error());
    const double cpu_before = rivak::Control::dma_engine_cpu_seconds(kBoard);
    // The engine's thread: the one the master's start added.
    pid_t engine = 0;
    for (pid_t id : threads())
        if (!std::binary_search(before_start.begin(), before_start.end(), id)) engine = id;
    const pid_t reader = static_cast<pid_t>(::gettid());
    const ThreadWait reader0 = thread_wait(reader);
    const ThreadWait engine0 = engine != 0 ? thread_wait(engine) : ThreadWait{};

    std::vector<uint8_t> data(size_t{kBuffersPerRead} * kBufferBytes);
    Outcome out;
    uint32_t expected = 0;
    const auto begin = std::chrono::steady_clock::now();
    write_dem(0xF0, 0x111 | format << 29);  // capture on
    for (;;) {
        uint32_t got = 0;
        const int32_t r = lib.Read(&n, kIqChannel, data.data(), static_cast<uint32_t>(data.size()), &got, 1000);
        if (r == -1) ++out.overruns;
        if (r == -2) ++out.stale;
        if (r != 0 && r != -1 && r != -2) ++out.reads_failed;
        for (uint32_t at = 0; counter && at + 8 <= got; at += kBufferBytes) {
            uint32_t sequence = 0;
            std::memcpy(&sequence, data.data() + at, sizeof sequence);
            if (sequence != expected) {
                out.lost += sequence - expected;
                out.largest_gap = std::max<uint64_t>(out.largest_gap, sequence - expected);
            }
            expected = sequence + 1;
        }
        out.bytes += got;
        out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (out.seconds >= g_seconds || out.reads_failed > 10) break;
    }
    write_dem(0xF0, 0);
    out.produced = counter ? expected : out.bytes / kBufferBytes;
    // Formats 0 and 1 carry 8 bytes a symbol.
    out.buffers_per_second = 8.0 * (override_rate > 0 ? override_rate : program_clock_khz * 1000) / kBufferBytes;
    out.nominal = out.buffers_per_second * out.seconds;
    out.reader = since(reader0, thread_wait(reader));
    if (engine != 0) {
        out.engine = since(engine0, thread_wait(engine));
        out.engine_found = true;
    }
    TOverflowCounters overflows{};
    lib.Overflows(&n, &overflows);
    out.overflow = overflows.IQOverflow;
    lib.Stop(&n);
    out.engine_cpu = rivak::Control::dma_engine_cpu_seconds(kBoard) - cpu_before;
    lib.Release(&n);
    return out;
}

// The goals a run is judged against (the rate always).
struct Goals {
    bool no_loss = false;         // no buffer lost
    bool engine_quarter = false;  // the engine below a quarter of one core
};

uint32_t ring_buffers() { return g_ring != 0 ? g_ring : 4u; }

// Buffers an engine that kept the rate may still be short of it at the end of a run: the first
// buffer's own length (capture starts inside the timed span), as far behind as the board holds
// before the engine skips time (20 ms, or two buffers if more) and a full ring completed but not
// yet read.
double ShortfallTolerance(double buffers_per_second) {
    return 1.0 + std::max(0.020 * buffers_per_second, 2.0) + ring_buffers();
}

void report(benchmark::State& state, const char* name, const Outcome& o, Goals goals) {
    const double mbps = static_cast<double>(o.bytes) / 1e6 / o.seconds;
    const double engine_share = o.engine_cpu / o.seconds;
    state.counters["MB/s"] = mbps;
    state.counters["buffers_lost"] = static_cast<double>(o.lost);
    state.counters["board_overflow"] = o.overflow;
    state.counters["engine_cpu_s"] = o.engine_cpu;
    std::printf("%s, ring of %u: %.1f s, %.1f MB/s delivered, %llu buffers lost (largest gap %llu, %u "
                "overrun and %u stale reads; board overflow %u), engine %.3f CPU s (%.3f of a core)%s\n",
                name, ring_buffers(), o.seconds, mbps, static_cast<unsigned long long>(o.lost),
                static_cast<unsigned long long>(o.largest_gap), o.overruns, o.stale, o.overflow, o.engine_cpu,
                engine_share, o.reads_failed ? ", reads failed" : "");
    state.counters["reader_wait_ms"] = o.reader.run_delay_s * 1e3;
    state.counters["engine_wait_ms"] = o.engine.run_delay_s * 1e3;
    std::printf("  waiting for a core: reader %.1f ms (%llu preemptions), engine %s%.1f ms (%llu preemptions)\n",
                o.reader.run_delay_s * 1e3, static_cast<unsigned long long>(o.reader.preempted),
                o.engine_found ? "" : "(thread not found) ", o.engine.run_delay_s * 1e3,
                static_cast<unsigned long long>(o.engine.preempted));
    // An engine that falls further behind than the board holds skips that time, losing nothing
    // (a late host thread, not a full board): what it delivered against the rate.
    const double shortfall = o.nominal - static_cast<double>(o.produced);
    const double tolerance = ShortfallTolerance(o.buffers_per_second);
    std::printf("  engine %s %llu buffers, %.1f%% of the %.0f the rate asks for\n",
                goals.no_loss ? "completed" : "delivered", static_cast<unsigned long long>(o.produced),
                o.nominal > 0 ? 100.0 * static_cast<double>(o.produced) / o.nominal : 0.0, o.nominal);
    zbench::Goal(shortfall <= tolerance, "%s: the rate kept, at most %.0f buffers short (%.0f)", name, tolerance,
                 shortfall);
    if (goals.no_loss) {
        zbench::Goal(o.lost == 0 && o.overflow == 0 && o.reads_failed == 0, "%s: no buffer lost", name);
    }
    if (goals.engine_quarter) {
        zbench::Goal(engine_share < 0.25, "%s: the engine below 0.25 of a core (%.3f of a core)", name, engine_share);
    }
}

// The runs: each streams once and judges its goals (report) as it ends.
struct TStreamRun {
    const char* name;   // the benchmark's
    const char* label;  // the goals'
    double override_rate;
    double program_clock_khz;
    bool counter;
    uint32_t format;
    Goals goals;
};
const TStreamRun kRuns[] = {
    {"DmaStream/Iq60MSymbols", "IQ 60 Msymbol/s, format 0", 60e6, 0, true, 0, {.no_loss = true}},
    {"DmaStream/IqProgramHighestClock", "IQ 5200 kHz (program clock registers), format 0", 0, 5200, true, 0,
     {.no_loss = true, .engine_quarter = true}},
    {"DmaStream/IqProgramHighestClockScene",
     "IQ 5200 kHz, format 1 generated from the signal scene (losses not told apart)", 0, 5200, false, 1,
     {.engine_quarter = true}},
};

void BM_Stream(benchmark::State& state, const TStreamRun* run) {
    for (auto _ : state)
        report(state, run->label, stream(run->override_rate, run->program_clock_khz, run->counter, run->format),
               run->goals);
}

// The goals of a run that did not take place, each reported not judged.
void JudgeMissing(const zbench::TKeptRuns& runs) {
    for (const TStreamRun& run : kRuns) {
        if (runs.Find(run.name) != nullptr) continue;
        char why[128];
        std::snprintf(why, sizeof why, "no run %s: filtered out or failed", run.name);
        zbench::NotJudged(why, "%s: the rate kept", run.label);
        if (run.goals.no_loss) zbench::NotJudged(why, "%s: no buffer lost", run.label);
        if (run.goals.engine_quarter) zbench::NotJudged(why, "%s: the engine below 0.25 of a core", run.label);
    }
}

}  // namespace

// A registry file with the driver's BuffersPerCH, for the library and the driver alike.
void use_ring(uint32_t buffers) {
    char path[64];
    std::snprintf(path, sizeof path, "/tmp/bench_dma_stream_%d.reg", static_cast<int>(::getpid()));
    zando_test::use_driver_registry(path, zando_test::registry_dword("BuffersPerCH", buffers));
}

// A number option "--name=value" within [low, high]; false when arg is another option.
bool number_option(const std::string& arg, const char* name, double low, double high, double& value) {
    const std::string prefix = std::string("--") + name + "=";
    if (arg.rfind(prefix, 0) != 0) return false;
    char* end = nullptr;
    const char* text = arg.c_str() + prefix.size();
    value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(value >= low && value <= high))
        zbench::CannotRun("--%s takes a number from %g to %g", name, low, high);
    return true;
}

int main(int argc, char** argv) {
    // Our own option first; the rest is Google Benchmark's.
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        double value = 0;
        if (i > 0 && number_option(arg, "seconds", 0.1, 3600, value)) {
            g_seconds = value;
        } else if (i > 0 && number_option(arg, "buffers-per-channel", 2, 32, value)) {
            g_ring = static_cast<uint32_t>(value);
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (g_ring != 0) use_ring(g_ring);
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return zbench::kExitCannotRun;
    for (const TStreamRun& run : kRuns)
        benchmark::RegisterBenchmark(run.name, BM_Stream, &run)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
    zbench::TKeptRuns runs;
    benchmark::RunSpecifiedBenchmarks(&runs);
    benchmark::Shutdown();
    JudgeMissing(runs);
    return zbench::ExitCode();
}

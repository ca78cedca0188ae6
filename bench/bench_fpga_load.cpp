// An FPGA image download ("DEM", 1 MB) end to end through the exports, libtervio and the
// simulated board (the board checks every byte), for each model's default board.
//
// The runs (Google Benchmark) go on the virtual clock, which takes the loader's pauses out of the
// figure: what remains is the download itself, one register write per word (model E) or per byte
// (M1, M), and its throughput.
//
// Goal, judged after the runs as bench_open judges the open: on the real clock a download takes
// at least the pauses the loader prescribes (less means it skipped some) and at most 1.05x those
// pauses and the image's register writes; the writes' time is the same download on the virtual
// clock, run right before it (kPairs pairs, the median ratio judged, so that a loaded machine
// stretches both alike). The prescribed pauses of a successful "DEM" download:
//  - model E: 100 ms after the reset request, 10 ms before the done test, 10 ms after the release
//    (120 ms); the FPGA is ready well within the first pause, so the reset wait takes no time;
//  - models M1 and M (readiness checks always made for "DEM"): 50 ms before the readiness test,
//    10 ms before the reset's release, 10 ms before the done test (70 ms), and the reset wait: the
//    simulated FPGA is ready 0.5 ms after the release (FPGA.ReadyTime of the default boards).
// Nothing else in a download pauses.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "bench_verdict.h"
#include "rivak/control.h"
#include "rivak/firmware_image.h"
#include "zando.h"
#include "zport/zport.h"

namespace {

void anchor() {}

constexpr int64_t kPayloadBytes = 1 << 20;
constexpr double kResetReadyMs = 0.5;
constexpr int kPairs = 5;
constexpr double kGoalRatio = 1.05;

struct TTarget {
    const char* library;
    const char* what;
    uint8_t board;
    uint8_t modelBit;
    double pausesMs;
};
const TTarget kTargets[] = {
    {"zandoe.dll", "model E", 0, rivak::firmware::kModelE, 100.0 + 10.0 + 10.0},
    {"zandom1.dll", "model M1", 1, rivak::firmware::kModelM1, 50.0 + 10.0 + 10.0 + kResetReadyMs},
    {"zandom.dll", "model M", 2, rivak::firmware::kModelM, 50.0 + 10.0 + 10.0 + kResetReadyMs},
};

using LoadFn = int32_t (*)(uint8_t*, const char*, const char*);

// One board opened through its library build; released again at the end.
class TOpenBoard {
public:
    explicit TOpenBoard(const TTarget& target) : number_(target.board) {
        void* lib = zp_load_library(target.library, reinterpret_cast<const void*>(&anchor));
        if (!lib) zbench::CannotRun("cannot load %s", target.library);
        auto create = reinterpret_cast<int32_t (*)(uint8_t*)>(zp_get_proc(lib, "CreateDeviceInstance"));
        release_ = reinterpret_cast<void (*)(uint8_t*)>(zp_get_proc(lib, "ReleaseDeviceInstance"));
        load_ = reinterpret_cast<LoadFn>(zp_get_proc(lib, "FPGALoad"));
        message_ = reinterpret_cast<const char* (*)()>(zp_get_proc(lib, "GetErrorMessage"));
        if (!create || !release_ || !load_ || !message_) zbench::CannotRun("%s lacks an export", target.library);
        if (create(&number_) != 0) zbench::CannotRun("%s: the open failed: %s", target.what, message_());
    }
    ~TOpenBoard() { release_(&number_); }
    TOpenBoard(const TOpenBoard&) = delete;
    TOpenBoard& operator=(const TOpenBoard&) = delete;

    // One "DEM" download of the file at `path`; the library's text when it failed.
    bool Load(const std::string& path, std::string* why) {
        if (load_(&number_, "DEM", path.c_str()) == 0) return true;
        *why = message_();
        return false;
    }

private:
    uint8_t number_;
    void (*release_)(uint8_t*) = nullptr;
    LoadFn load_ = nullptr;
    const char* (*message_)() = nullptr;
};

// The image files of the models, made once in a folder of this process's own (mkdtemp) and
// removed with it at the end, also when the benchmark ends through CannotRun (std::exit).
class TImageFiles {
public:
    TImageFiles() {
        std::string pattern = "/tmp/zando-bench-fpga-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) zbench::CannotRun("mkdtemp failed");
        folder_ = pattern;
        std::vector<uint8_t> bytes(kPayloadBytes);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
        for (const TTarget& t : kTargets) {
            const std::vector<uint8_t> image =
                rivak::firmware::make_image(rivak::firmware::Kind::Dem, t.modelBit, "bench", bytes);
            const std::string path = folder_ + "/" + std::to_string(t.board) + ".bit";
            FILE* file = std::fopen(path.c_str(), "wbx");
            const bool written = file != nullptr && std::fwrite(image.data(), 1, image.size(), file) == image.size();
            if (file != nullptr && std::fclose(file) != 0) zbench::CannotRun("cannot write %s", path.c_str());
            if (!written) zbench::CannotRun("cannot write %s", path.c_str());
            paths_.push_back(path);
            sizes_.push_back(image.size());
        }
    }
    ~TImageFiles() {
        for (const std::string& path : paths_) std::remove(path.c_str());
        ::rmdir(folder_.c_str());
    }
    TImageFiles(const TImageFiles&) = delete;
    TImageFiles& operator=(const TImageFiles&) = delete;

    const std::string& Path(size_t target) const { return paths_[target]; }
    size_t Size(size_t target) const { return sizes_[target]; }

private:
    std::string folder_;
    std::vector<std::string> paths_;
    std::vector<size_t> sizes_;
};

TImageFiles& Images() {
    static TImageFiles files;
    return files;
}

void BM_FpgaLoad(benchmark::State& state) {
    const auto index = static_cast<size_t>(state.range(0));
    const TTarget& t = kTargets[index];
    zp_clock_set_virtual(1);
    rivak::Control::reload();
    TOpenBoard board(t);
    std::string why;
    for (auto _ : state) {
        if (!board.Load(Images().Path(index), &why)) {
            state.SkipWithError(("the download failed: " + why).c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Images().Size(index)));
    state.SetLabel(t.library);
}
BENCHMARK(BM_FpgaLoad)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One download of `board` timed on the steady clock, with the zport clock virtual or real; false
// when it failed (why in *why).
bool TimedLoad(TOpenBoard& board, const std::string& path, bool virtualClock, double* ms, std::string* why) {
    zp_clock_set_virtual(virtualClock ? 1 : 0);
    const auto start = std::chrono::steady_clock::now();
    const bool loaded = board.Load(path, why);
    *ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return loaded;
}

// Each model's download on the real clock against its pauses and the same download on the
// virtual clock, run back to back in pairs (a loaded machine then stretches both alike).
void Judge() {
    std::printf("\n%-9s %11s %10s %11s %9s %9s %17s   (medians of %d pairs)\n", "download", "real ms",
                "pauses ms", "virtual ms", "/pauses", "/both", "spread of /both", kPairs);
    for (size_t index = 0; index < std::size(kTargets); ++index) {
        const TTarget& t = kTargets[index];
        char goal[160];
        std::snprintf(goal, sizeof goal, "%s: from 1.0x the pauses to %.2fx the pauses and the download", t.what,
                      kGoalRatio);
        rivak::Control::reload();
        TOpenBoard board(t);
        std::vector<double> real, virt, both;
        std::string why;
        for (int pair = 0; pair < kPairs; ++pair) {
            double v = 0, r = 0;
            if (!TimedLoad(board, Images().Path(index), true, &v, &why) ||
                !TimedLoad(board, Images().Path(index), false, &r, &why))
                break;
            virt.push_back(v);
            real.push_back(r);
            both.push_back(r / (t.pausesMs + v));
        }
        zp_clock_set_virtual(0);
        if (both.size() != kPairs) {
            zbench::NotJudged(("a download failed: " + why).c_str(), "%s", goal);
            continue;
        }
        const zbench::TSpread realMs = zbench::Spread(real);
        const zbench::TSpread ratio = zbench::Spread(both);
        // No pause can be skipped on one download and made up on another: the floor holds for each.
        const double toPauses = realMs.low / t.pausesMs;
        std::printf("%-9s %11.1f %10.1f %11.1f %8.3fx %8.3fx %7.3fx to %.3fx\n", t.what, realMs.median, t.pausesMs,
                    zbench::Spread(virt).median, realMs.median / t.pausesMs, ratio.median, ratio.low, ratio.high);
        zbench::Goal(toPauses >= 1.0 && ratio.median <= kGoalRatio,
                     "%s (shortest %.3fx the pauses, median %.3fx both)", goal, toPauses, ratio.median);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return zbench::kExitCannotRun;
    // The default boards, whatever the environment says.
    ::setenv("ZANDO_SIM", "", 1);
    ::setenv("ZANDO_REGISTRY", "", 1);
    Images();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Judge();
    return zbench::ExitCode();
}

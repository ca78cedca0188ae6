// The program's board bring-up (TZandoHWClass::InitializeHW) on the real clock, for the default
// board of each model, against the pauses it prescribes; goal: between 1.0x and 1.05x. And the
// heap allocations of its register writes, which should be none on the success path.
//
// The prescribed pauses are the sleeps the bring-up asks for: the library's around each FPGA
// download (reset and settling: 120 ms a download on model E, 70 ms on models M1 and M) and the
// ADC's set-up (20 ms); the program's own code asks for none. The carrier's synthesizer pauses
// (model E 13 ms, model M 1 ms) come only with the first bring-up of an open board: the library
// loads the LO again only when its frequency changes, and every timed bring-up follows one that
// tuned the same carrier. This program interposes zp_sleep_ms and sums what the measuring thread
// asks for during such a repeated bring-up on the virtual clock, where the library asks for each
// pause whole. The figure is the median of five bring-ups on the real clock.
//
// The downloads column times the two images and the RAM table as the bring-up makes them: with
// the DMA master stopped (a running master makes the board recompute what it receives at every
// byte of an image).
//
// Allocations are counted on the measuring thread with a replaced global operator new: those of
// one whole bring-up (file names, the images and the RAM table the library reads), and those
// the program's register path adds: the tables and control words written through the board
// object against the same words straight through the library's export (the simulated board's
// models allocate on some registers themselves). The goal is none.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench_verdict.h"
#include "board_defaults.h"
#include "board/FirmwareFolders.h"
#include "base/ProgramGlobals.h"
#include "board/RunUnitHWFunctions.h"
#include "base/SystemDialogs.h"
#include "board/ZandoHWClass.h"
#include "zport/zport.h"

namespace {

// Only the measuring thread counts: the DMA engine's threads run meanwhile.
thread_local bool t_counting = false;
std::atomic<uint64_t> g_allocations{0};
thread_local bool t_summingPauses = false;
uint64_t g_pausesMs = 0;

}  // namespace

// Every module's sleep comes here first (the program exports it); the platform's own does the rest.
extern "C" void zp_sleep_ms(uint32_t ms) {
    using TSleep = void (*)(uint32_t);
    static const auto real = reinterpret_cast<TSleep>(::dlsym(RTLD_NEXT, "zp_sleep_ms"));
    if (t_summingPauses) g_pausesMs += ms;
    real(ms);
}

void* operator new(std::size_t size) {
    if (t_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Boxes go to stderr and are counted: a bring-up that shows one did not succeed.
class TConsoleDialogs final : public prog::TSilentDialogs {
public:
    int boxes = 0;
    prog::TMsgAnswer MessageBox(std::string_view text, std::string_view caption, prog::TMsgIcon icon,
                                prog::TMsgButtons buttons) override {
        ++boxes;
        std::fprintf(stderr, "box: %.*s\n", static_cast<int>(text.size()), text.data());
        return prog::TSilentDialogs::MessageBox(text, caption, icon, buttons);
    }
};

struct TBoard {
    uint8_t model;
    uint8_t index;
    const char* what;
};

const TBoard kBoards[] = {
    {prog::kModelE, 0, "model E"},
    {prog::kModelM1, 1, "model M1"},
    {prog::kModelM, 2, "model M"},
};

constexpr int kRuns = 5;

class TCounting {
public:
    TCounting() {
        g_allocations = 0;
        t_counting = true;
    }
    ~TCounting() { t_counting = false; }
    uint64_t Count() const { return g_allocations.load(); }
};

}  // namespace

int main() {
    ::setenv("ZANDO_SIM", "", 1);
    ::setenv("ZANDO_REGISTRY", "", 1);
    TConsoleDialogs dialogs;
    prog::SetDialogs(&dialogs);
    std::string problem;
    if (!prog::BindStaticImports(&problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 2;
    }
    prog::ProgramDir = prog::ProgramFolder();

    std::printf("%-10s %12s %12s %8s %12s %14s %16s\n", "bring-up", "median ms", "pauses ms", "ratio",
                "downloads ms", "allocations", "program writes");
    struct TFigures {
        const char* what;
        double ratio;
        int64_t writeAllocations;
    };
    std::vector<TFigures> figures;
    for (const TBoard& b : kBoards) {
        prog::DeviceModel = b.model;
        prog::SetRegisterBases(b.model);
        prog::LoadDeviceLibrary(b.model);
        zp_clock_set_virtual(1);  // the open's own long pauses are not what is measured here
        uint8_t n = b.index;
        if (prog::Zando.CreateDeviceInstance(&n) != 0) {
            std::fprintf(stderr, "%s: the open failed: %s\n", b.what, prog::LibraryText(prog::Zando.GetErrorMessage()).c_str());
            return 2;
        }
        auto board = std::make_unique<prog::TZandoHWClass>();
        board->DeviceNum = n;
        prog::ApplyDefaultSettings(*board);
        prog::ChooseDecoderGeneration(n);
        prog::ChooseFirmwareFolders();

        // The pauses: a bring-up that follows one, as every timed one does, on the virtual clock.
        bool virtualOk = board->InitializeHW();
        g_pausesMs = 0;
        t_summingPauses = true;
        virtualOk = board->InitializeHW() && virtualOk;
        t_summingPauses = false;
        const auto pausesMs = static_cast<double>(g_pausesMs);

        // The real thing, the median of a few; allocations of the last.
        zp_clock_set_virtual(0);
        std::vector<double> runs;
        uint64_t allocations = 0;
        bool ok = virtualOk;
        for (int run = 0; run < kRuns; ++run) {
            const TCounting counting;
            const auto start = std::chrono::steady_clock::now();
            ok = board->InitializeHW() && ok;
            const auto end = std::chrono::steady_clock::now();
            allocations = counting.Count();
            runs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }

        // The image and table downloads alone (the library's, to the simulated board), as the
        // bring-up makes them, with the master stopped: pauses and register writes together.
        board->StopMaster();
        std::vector<double> downloads;
        for (int run = 0; run < kRuns; ++run) {
            const auto start = std::chrono::steady_clock::now();
            ok = board->FPGALoading("DEM", prog::FPGADir + "LOAD_RAM.BIT") && ok;
            ok = board->RAMLoading(prog::ProgramDir + "Firmware/RAM/PhAmpl12.dat") && ok;
            ok = board->FPGALoading("DEM", prog::FPGADir + std::string(prog::DemodulatorImageName(b.model))) && ok;
            const auto end = std::chrono::steady_clock::now();
            downloads.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
        const double downloadsMs = zbench::Spread(downloads).median;
        board->StartMaster();  // the register writes below meet the board as a bring-up leaves it

        // The register writes alone: the tables, correlator, gains and control words written
        // through the board object, against the same words straight through the library's
        // export. The board model of the simulated driver allocates on some registers itself;
        // the difference is what the program's own path adds.
        // The board model does some of its work when its time comes, so a round may catch an
        // allocation of it in either path: the least difference of a few rounds counts.
        int64_t writeAllocations = INT64_MAX;
        uint64_t directPathLeast = UINT64_MAX;
        for (int round = 0; round < 5; ++round) {
            uint64_t programPath = 0;
            {
                const TCounting counting;
                board->WriteAmpl();
                board->WritePhase();
                board->WriteFreq();
                board->SetIQControl();
                for (uint32_t i = 0; i < 10000; ++i) board->WritePort(prog::DemBase + 0x10, 0x40000006);
                programPath = counting.Count();
            }
            uint64_t directPath = 0;
            {
                const TCounting counting;
                auto put = [&](uint32_t index, uint32_t value) {
                    const TPortIO io{index * 4, value};
                    prog::Zando._devoutp(&n, &io);
                };
                // The words the board object wrote (unique word of 64 symbols, phase 0, no AFC).
                for (uint32_t i = 0; i < 1024; ++i)
                    put(prog::DemBase + 0xC2, (i << 16) + (i == 0 ? 0x2000u : std::min<uint32_t>(
                                                                             uint32_t(std::nearbyint(983040.0 / i)), 0xFFFF)));
                for (int32_t i = -512; i < 512; ++i)
                    put(prog::DemBase + 0xC0, (static_cast<uint32_t>(-i) & 0xFFF) | ((static_cast<uint32_t>(i) << 16) & 0x0FFF0000));
                for (uint32_t i = 0; i < 1024; ++i) put(prog::DemBase + 0xC1, 0);
                put(prog::DemBase + 0xF0, board->IQCtrl);
                for (uint32_t i = 0; i < 10000; ++i) put(prog::DemBase + 0x10, 0x40000006);
                directPath = counting.Count();
            }

            writeAllocations = std::min(writeAllocations, static_cast<int64_t>(programPath) - static_cast<int64_t>(directPath));
            directPathLeast = std::min(directPathLeast, directPath);
        }
        zp_clock_set_virtual(1);
        board.reset();
        zp_clock_set_virtual(0);

        const double measuredMs = zbench::Spread(runs).median;
        const double ratio = pausesMs > 0 ? measuredMs / pausesMs : 0;
        std::printf("%-10s %12.1f %12.1f %7.3fx %12.1f %14llu %16lld   (board model alone: %llu for 13073 words)\n",
                    b.what, measuredMs, pausesMs, ratio, downloadsMs, static_cast<unsigned long long>(allocations),
                    static_cast<long long>(std::max<int64_t>(writeAllocations, 0)),
                    static_cast<unsigned long long>(directPathLeast));
        if (!ok || dialogs.boxes != 0) {
            std::fprintf(stderr, "%s: the bring-up did not succeed\n", b.what);
            return 2;
        }
        figures.push_back({b.what, ratio, std::max<int64_t>(writeAllocations, 0)});
    }
    for (const TFigures& f : figures) {
        zbench::Goal(f.ratio >= 1.0 && f.ratio <= 1.05, "%s bring-up: 1.0x to 1.05x the pauses (%.3fx)", f.what, f.ratio);
        zbench::Goal(f.writeAllocations == 0, "%s: no allocation in the program's register writes (%lld)", f.what,
                     static_cast<long long>(f.writeAllocations));
    }
    prog::SetDialogs(nullptr);
    return zbench::ExitCode();
}

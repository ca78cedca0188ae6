// Time of one board open (CreateDeviceInstance) on the real clock, for the default board of each
// model, against the sum of the pauses its open prescribes; goal: from 1.0x to 1.05x. Below 1.0x
// the open skipped pauses it must make; above 1.05x it spends too long beside them.
//
// The prescribed pauses of an open, by step:
//  - the sampling-clock load: model E 1 ms after each of its three words and 4 ms before the lock
//    test (7 ms); models M1 and M 20 ms between the control and the N word;
//  - the convertor EEPROM's version (types 3 and 4 only): one byte read, 3 x 10 ms;
//  - the preselector table: type 2 two bands of 26 byte reads of 3 x 10 ms (1560 ms); types 3
//    and 4 25 points of two byte reads and two further 10 ms pauses (80 ms a point, 2000 ms);
//  - the type-4 synthesizer set-up: 1 ms after each of its 17 register writes on model E, none
//    on the serial frames of models M1 and M.
// Nothing else in the open pauses: the voltage limits are word reads and the sensor set-up plain
// transfers.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "bench_verdict.h"
#include "zando.h"
#include "zport/zport.h"

namespace {

void anchor() {}

struct Board {
    const char* build;
    const char* what;
    uint8_t index;
    double pauses_ms;
};

constexpr double kReadByteMs = 30.0;
constexpr double kType34TableMs = 25 * (2 * kReadByteMs + 2 * 10.0);
constexpr double kType2TableMs = 2 * 26 * kReadByteMs;

const Board kBoards[] = {
    {"zandoe.dll", "model E, convertor type 3", 0, 7.0 + kReadByteMs + kType34TableMs},
    {"zandom1.dll", "model M1, convertor type 2", 1, 20.0 + kType2TableMs},
    {"zandom.dll", "model M, convertor type 4", 2, 20.0 + kReadByteMs + kType34TableMs},
};

constexpr int kRuns = 3;

}  // namespace

int main() {
    // The default boards, on the real clock, whatever the environment says.
    ::setenv("ZANDO_SIM", "", 1);
    ::setenv("ZANDO_REGISTRY", "", 1);
    zp_clock_set_virtual(0);

    std::printf("%-28s %12s %12s %8s\n", "board open", "measured ms", "pauses ms", "ratio");
    std::vector<std::pair<const Board*, double>> ratios;
    for (const Board& b : kBoards) {
        void* lib = zp_load_library(b.build, reinterpret_cast<const void*>(&anchor));
        if (!lib) {
            std::fprintf(stderr, "cannot load %s\n", b.build);
            return 2;
        }
        auto create = reinterpret_cast<int32_t (*)(uint8_t*)>(zp_get_proc(lib, "CreateDeviceInstance"));
        auto release = reinterpret_cast<void (*)(uint8_t*)>(zp_get_proc(lib, "ReleaseDeviceInstance"));
        auto message = reinterpret_cast<const char* (*)()>(zp_get_proc(lib, "GetErrorMessage"));
        if (!create || !release || !message) return 2;

        std::vector<double> runs;
        for (int run = 0; run < kRuns; ++run) {
            uint8_t n = b.index;
            const auto start = std::chrono::steady_clock::now();
            const int32_t result = create(&n);
            const auto end = std::chrono::steady_clock::now();
            release(&n);
            if (result != 0) {
                std::fprintf(stderr, "%s: the open failed: %s\n", b.what, message());
                return 2;
            }
            runs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
        const zbench::TSpread measured = zbench::Spread(runs);
        const double ratio = measured.median / b.pauses_ms;
        ratios.emplace_back(&b, ratio);
        std::printf("%-28s %12.1f %12.1f %7.3fx   (runs %.1f to %.1f ms)\n", b.what, measured.median, b.pauses_ms,
                    ratio, measured.low, measured.high);
    }
    for (const auto& [b, ratio] : ratios)
        zbench::Goal(ratio >= 1.0 && ratio <= 1.05, "%s: 1.0x to 1.05x the pauses (%.3fx)", b->what, ratio);
    return zbench::ExitCode();
}

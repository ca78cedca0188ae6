// The signal generator alone: CPU seconds it takes to make one second of signal, by format.
//   - format 1 at the operator program's highest clock, 5200 kHz (10.4 Msamples/s), the default
//     scene's first carrier (BPSK bursts at 1000 MHz) held; goal: under 0.25 s of CPU per second
//     of signal (a quarter of one core);
//   - format 1 and format 0 with the clock held on a matched carrier, format 0 at 5200 kHz,
//     format 2 (0x20000-byte buffers at the ADC's 186.67 Msamples/s) and the demodulator's bits.
// Usage: bench_signal_source [--seconds=N] [--only=TEXT]: N signal seconds a case (default 2;
// format 2 a twentieth of it), only the cases whose name holds TEXT.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <chrono>
#include <string>
#include <vector>

#include "bench_verdict.h"
#include "signal_scene.h"
#include "signal_source.h"

namespace {

using rivak::ReceivedCarrier;
using rivak::ReceiverView;
using rivak::SignalSource;

constexpr size_t kBufferBytes = 0x20000;
constexpr double kFs = 186666666.666666;

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The default scene as a board tuned to its first carrier sees it: the L-band carriers through
// a convertor that puts 1000 MHz at 40 MHz on the ADC's axis, the IF carriers direct.
ReceiverView default_view(double symbol_clock, bool held) {
    const rivak::SignalScene scene = rivak::default_scene();
    ReceiverView view;
    view.fs = kFs;
    view.noise_floor_db = scene.noise_floor_db;
    view.symbol_clock = symbol_clock;
    const double nco = 40e6;
    view.nco_hz = nco;
    for (const rivak::SceneCarrier& c : scene.carriers) {
        ReceivedCarrier r;
        r.carrier = c;
        double position = c.input == rivak::Input::LBand ? c.hz - 960e6 : c.hz;
        if (position > kFs / 2) position -= kFs;
        r.position_hz = position;
        r.offset_hz = position - nco;
        view.carriers.push_back(r);
    }
    view.carriers[0].carrier_held = held;
    view.carriers[0].clock_held = held;
    return view;
}

enum class Kind { Iq16, Iq8, Adc, Bits };

struct Case {
    const char* name;
    Kind kind;
    double symbol_clock;
    bool held;
    bool goal;  // the quarter-core goal applies
};

// Signal seconds in one buffer of the case's format.
double buffer_seconds(const Case& c, const ReceiverView& view) {
    switch (c.kind) {
    case Kind::Iq16: return static_cast<double>(kBufferBytes / 4) / (2 * c.symbol_clock);
    case Kind::Iq8: return static_cast<double>(kBufferBytes / 8) / c.symbol_clock;
    case Kind::Adc: return static_cast<double>(kBufferBytes / 2) / view.fs;
    case Kind::Bits: {
        // The held carrier's bits, else the demodulator's setting.
        const rivak::Modulation m = c.held ? view.carriers[0].carrier.modulation : view.modulation;
        return static_cast<double>(kBufferBytes * 8) / ((m == rivak::Modulation::Qpsk ? 2 : 1) * c.symbol_clock);
    }
    }
    return 0;
}

void run(const Case& c, double seconds) {
    const ReceiverView view = default_view(c.symbol_clock, c.held);
    SignalSource source(1);
    source.configure(view);
    std::vector<uint32_t> words(kBufferBytes / 4);
    std::vector<std::byte> bytes(kBufferBytes);
    const double per_buffer = buffer_seconds(c, view);
    const auto buffers = static_cast<size_t>(seconds / per_buffer) + 1;

    const double cpu0 = cpu_seconds();
    const auto wall0 = std::chrono::steady_clock::now();
    for (size_t b = 0; b < buffers; ++b) {
        switch (c.kind) {
        case Kind::Iq16: source.fill_iq16(words); break;
        case Kind::Iq8: source.fill_iq8(words); break;
        case Kind::Adc: source.fill_adc(words); break;
        case Kind::Bits: source.fill_bits(bytes); break;
        }
    }
    const double cpu = cpu_seconds() - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double signal = per_buffer * static_cast<double>(buffers);
    const double per_second = cpu / signal;
    std::printf("%-52s %7.3f s signal in %7.3f s (%6.2fx real time), CPU %.3f s per s of signal\n", c.name,
                signal, wall, signal / wall, per_second);
    if (c.goal) zbench::Goal(per_second < 0.25, "%s: under 0.25 of a core (%.3f of a core)", c.name, per_second);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 2;
    const char* only = "";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--only=", 7) == 0) {
            only = argv[i] + 7;
            continue;
        }
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) {
            seconds = std::strtod(argv[i] + 10, nullptr);
            if (!(seconds > 0 && seconds <= 600)) {
                zbench::CannotRun("bench_signal_source: --seconds wants 0..600");
            }
        } else {
            zbench::CannotRun("usage: bench_signal_source [--seconds=N] [--only=TEXT]");
        }
    }
    const Case cases[] = {
        {"format 1, 5200 kHz clock, BPSK carrier held", Kind::Iq16, 5200e3, true, true},
        {"format 1, 5200 kHz clock, nothing held", Kind::Iq16, 5200e3, false, false},
        {"format 1, 1000 kHz clock held on the BPSK carrier", Kind::Iq16, 1000e3, true, false},
        {"format 0, 5200 kHz clock, BPSK carrier held", Kind::Iq8, 5200e3, true, false},
        {"format 0, 1000 kHz clock held on the BPSK carrier", Kind::Iq8, 1000e3, true, false},
        {"format 2, 0x20000-byte buffers, default scene", Kind::Adc, 1000e3, true, false},
        {"bits, 1000 kHz clock held on the BPSK carrier", Kind::Bits, 1000e3, true, false},
        {"bits, 5200 kHz clock, nothing held", Kind::Bits, 5200e3, false, false},
    };
    for (const Case& c : cases) {
        if (std::strstr(c.name, only))
            run(c, c.kind == Kind::Adc ? seconds / 20 : seconds);
        else if (c.goal)
            zbench::NotJudged("its case left out by --only", "%s: under 0.25 of a core", c.name);
    }
    return zbench::ExitCode();
}

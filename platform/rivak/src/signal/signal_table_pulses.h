// The signal generator's pulse shapes: root raised cosine on the line (the ADC's view) and
// raised cosine after the demodulator's matched filter (zero ISI at the symbol centres), as
// polyphase tables over a window of kTaps symbols, and the window's sum through one row.
#ifndef RIVAK_SRC_SIGNAL_TABLE_PULSES_H
#define RIVAK_SRC_SIGNAL_TABLE_PULSES_H

#include <complex>
#include <vector>

namespace rivak::signal {

constexpr double kRollOff = 0.35;
constexpr int kHalfSpan = 6;  // the pulse reaches this many symbols each side
constexpr int kTaps = 2 * kHalfSpan;
static_assert(kTaps % 4 == 0);

// Raised cosine, one at t = 0 (symbols) and zero at the other whole symbols.
double raised_cosine(double t);
// Root raised cosine.
double root_raised_cosine(double t);

// Polyphase pulse table: row q holds the pulse at (q / phases - m) for the kTaps symbols
// m = -kHalfSpan + 1 .. kHalfSpan around the current one; row `phases` closes the interval so
// that rounding never needs the next symbol's window.
struct PulseTable {
    int phases;
    std::vector<float> taps;

    // unit_power: scaled so that independent unit-power symbols give a unit-power waveform.
    PulseTable(double (*pulse)(double), bool unit_power, int rows);
    const float* row(int q) const { return taps.data() + static_cast<size_t>(q) * kTaps; }
    const float* nearest(double frac) const { return row(static_cast<int>(frac * phases + 0.5)); }
};

// The window's symbols (real and imaginary parts, kTaps each) through one row of taps.
[[gnu::always_inline]] inline std::complex<float> shaped(const float* sr, const float* si, const float* taps) {
    // Four lanes each, so that the compiler may vectorise without reordering sums.
    float ar[4] = {}, ai[4] = {};
    for (int j = 0; j < kTaps; j += 4)
        for (int k = 0; k < 4; ++k) {
            ar[k] += sr[j + k] * taps[j + k];
            ai[k] += si[j + k] * taps[j + k];
        }
    return {(ar[0] + ar[1]) + (ar[2] + ar[3]), (ai[0] + ai[1]) + (ai[2] + ai[3])};
}

}  // namespace rivak::signal

#endif

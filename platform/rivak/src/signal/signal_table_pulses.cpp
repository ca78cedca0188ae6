/*
 * Evaluates the raised cosine and root raised cosine pulses at roll-off kRollOff, and samples one
 * of them into a polyphase table. The table has one row of kTaps taps for each fractional phase
 * plus a closing row, and can be scaled to unit waveform power.
 */
#include "signal/signal_table_pulses.h"

#include <cmath>
#include <cstddef>
#include <numbers>

namespace rivak::signal {

namespace {
constexpr double kPi = std::numbers::pi;
double sinc(double t) { return t == 0 ? 1.0 : std::sin(kPi * t) / (kPi * t); }
}  // namespace

double raised_cosine(double t) {
    const double d = 1 - (2 * kRollOff * t) * (2 * kRollOff * t);
    // At |t| = 1/(2 kRollOff) the general formula is 0/0, so its limit, pi/4 times sinc there, is
    // returned; with roll-off 0.35 that happens at t of about 1.43 symbols.
    if (std::abs(d) < 1e-9) return kPi / 4 * sinc(1 / (2 * kRollOff));
    return sinc(t) * std::cos(kPi * kRollOff * t) / d;
}

double root_raised_cosine(double t) {
    const double b = kRollOff;
    // At t = 0 and at |t| = 1/(4 kRollOff) (about 0.714 symbols here) the general formula divides
    // by zero, so closed-form limits are returned there instead.
    if (t == 0) return 1 - b + 4 * b / kPi;
    if (std::abs(std::abs(t) - 1 / (4 * b)) < 1e-9)
        return b / std::sqrt(2.0) * ((1 + 2 / kPi) * std::sin(kPi / (4 * b)) + (1 - 2 / kPi) * std::cos(kPi / (4 * b)));
    const double d = kPi * t * (1 - (4 * b * t) * (4 * b * t));
    return (std::sin(kPi * t * (1 - b)) + 4 * b * t * std::cos(kPi * t * (1 + b))) / d;
}

PulseTable::PulseTable(double (*pulse)(double), bool unit_power, int rows)
    : phases(rows), taps(static_cast<size_t>(rows + 1) * kTaps) {
    for (int q = 0; q <= phases; ++q)
        for (int j = 0; j < kTaps; ++j) {
            // Tap j of row q lies at q/phases - (j - 5), so row 0, tap 5 is t = 0, the pulse's
            // peak; the closing row is row 0 shifted by one symbol.
            const double t = static_cast<double>(q) / phases - (j - kHalfSpan + 1);
            taps[static_cast<size_t>(q) * kTaps + static_cast<size_t>(j)] = static_cast<float>(pulse(t));
        }
    if (!unit_power) return;
    double power = 0;
    // Only rows 0 to phases-1 are summed, one per phase: the closing row repeats row 0's phase, so
    // it is left out of the sum but still scaled.
    for (int q = 0; q < phases; ++q)
        for (int j = 0; j < kTaps; ++j) {
            const double v = taps[static_cast<size_t>(q) * kTaps + static_cast<size_t>(j)];
            power += v * v;
        }
    // Dividing by phases gives the average power over the phases, which is the waveform power that
    // independent unit-power symbols produce.
    const float scale = static_cast<float>(1 / std::sqrt(power / phases));
    for (float& v : taps) v *= scale;
}

}  // namespace rivak::signal

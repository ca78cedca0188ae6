/*
 * Fills byte buffers of 32-bit words with synthetic signals for the display tests, turning each
 * double into a 16-bit sample through Sample and packing pairs into words with PutWord. AdcTone
 * puts two consecutive real samples in each word. IqTone puts one complex sample in each word.
 * ShapedQpsk passes random QPSK symbols through a tabulated raised-cosine pulse and then turns
 * them by a frequency offset.
 */
#include "displays/display_buffers.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <random>

namespace program_test {

namespace {

constexpr double kPi = std::numbers::pi;

// Clamping before rounding makes out-of-range values saturate instead of wrapping: 40000.0 gives
// 32767.
int16_t Sample(double v) { return static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0))); }

void PutWord(std::vector<std::byte>& bytes, size_t at, int16_t low, int16_t high) {
    // Going through uint16_t stops a negative low sample from sign-extending into the high half:
    // low -1 and high 0 give 0x0000FFFF.
    const uint32_t word = uint32_t(uint16_t(low)) | uint32_t(uint16_t(high)) << 16;
    std::memcpy(bytes.data() + 4 * at, &word, 4);
}

double RaisedCosine(double t) {
    constexpr double kRollOff = 0.35;
    const double sinc = t == 0 ? 1.0 : std::sin(kPi * t) / (kPi * t);
    const double d = 1 - (2 * kRollOff * t) * (2 * kRollOff * t);
    // The denominator vanishes at t = ±1/(2·0.35), about ±1.43, so this returns the formula's
    // finite limit there.
    if (std::abs(d) < 1e-9) return kPi / 4 * std::sin(kPi / (2 * kRollOff)) / (kPi / (2 * kRollOff));
    return sinc * std::cos(kPi * kRollOff * t) / d;
}

}  // namespace

std::vector<std::byte> AdcTone(double khz, size_t words, double amplitude) {
    std::vector<std::byte> bytes(words * 4);
    for (size_t w = 0; w < words; ++w) {
        int16_t s[2];
        for (size_t h = 0; h < 2; ++h)
            s[h] = Sample(amplitude * std::cos(2 * kPi * khz * double(2 * w + h) / kAdcKHz));
        PutWord(bytes, w, s[0], s[1]);
    }
    return bytes;
}

std::vector<std::byte> IqTone(double khz, double rateKHz, size_t words, double amplitude) {
    std::vector<std::byte> bytes(words * 4);
    for (size_t n = 0; n < words; ++n) {
        const double ph = 2 * kPi * khz * double(n) / rateKHz;
        PutWord(bytes, n, Sample(amplitude * std::cos(ph)), Sample(amplitude * std::sin(ph)));
    }
    return bytes;
}

std::vector<std::byte> ShapedQpsk(double symbolKHz, double offsetKHz, double rateKHz, uint32_t seed, size_t words,
                                  double amplitude) {
    constexpr int kHalfSpan = 8;  // symbols each side that the pulse reaches
    // Whole samples a symbol: the pulse's values repeat with the symbol, one table row a phase.
    const auto perSymbol = static_cast<size_t>(std::lround(rateKHz / symbolKHz));
    std::vector<double> pulse(perSymbol * (2 * kHalfSpan + 1));
    for (size_t phase = 0; phase < perSymbol; ++phase)
        for (int m = -kHalfSpan; m <= kHalfSpan; ++m)
            pulse[phase * (2 * kHalfSpan + 1) + size_t(m + kHalfSpan)] = RaisedCosine(double(phase) / double(perSymbol) - m);
    // The extra 2·kHalfSpan+2 symbols let every sample, the first and the last included, reach
    // kHalfSpan symbols on each side.
    const size_t symbols = words / perSymbol + 2 * kHalfSpan + 2;
    std::mt19937 random(seed);
    std::vector<std::complex<double>> a(symbols);
    for (auto& s : a) s = {random() & 1 ? amplitude : -amplitude, random() & 1 ? amplitude : -amplitude};
    std::vector<std::byte> bytes(words * 4);
    for (size_t n = 0; n < words; ++n) {
        // Symbol k's pulse at sample n: the symbols before the first sample are there too.
        const size_t current = n / perSymbol + kHalfSpan, phase = n % perSymbol;
        const double* row = &pulse[phase * (2 * kHalfSpan + 1)];
        std::complex<double> v = 0;
        // The index reduces to current + m, which stays within 0 to symbols−1, and row[m +
        // kHalfSpan] weights that symbol by the pulse at phase/perSymbol − m.
        for (int m = -kHalfSpan; m <= kHalfSpan; ++m) v += a[current + size_t(m + kHalfSpan) - kHalfSpan] * row[m + kHalfSpan];
        v *= std::polar(1.0, 2 * kPi * offsetKHz * double(n) / rateKHz);
        PutWord(bytes, n, Sample(v.real()), Sample(v.imag()));
    }
    return bytes;
}

}  // namespace program_test

// The signal generator end to end through its output words: where the carriers' power lies in
// the ADC's spectrum, the demodulator's constellations against the known data, bursts and their
// removal, the simulator, the bit stream's errors, and time running on across calls.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <string>
#include <vector>

#include "signal_source.h"
#include "averaged_power.h"

namespace rivak {
namespace {

using signal_units::band_power;
using signal_units::centroid;
using signal_units::complex_spectrum;
using signal_units::real_spectrum;
using cplx = std::complex<double>;

// Each source is built with this seed and data_bits is queried with it too, so the expected
// symbols are the ones the source sends.
constexpr uint64_t kSeed = 7;
// ADC sample rate in Hz; with 16384-point segments a bin is kFs / 16384 ≈ 11.39 kHz wide.
constexpr double kFs = 186666666.666666;
// 32767² / 2 ≈ 5.37e8, so a level in dB full scale is 10·log10(power / kFullScalePower).
constexpr double kFullScalePower = 32767.0 * 32767.0 / 2;  // a full-scale sine's
constexpr double kNominal = SignalSource::kNominal16;

// Power ratio to decibels; the argument must be positive.
double db(double x) { return 10 * std::log10(x); }

// Frequency is fixed at 1000e6 and ignored by these tests. Where the carrier lands is set
// separately through ReceivedCarrier by `at`.
SceneCarrier carrier(double rate, Modulation m, double level, double ebn0, uint32_t burst = 0, uint32_t period = 0) {
    SceneCarrier c;
    c.hz = 1000e6;
    c.symbol_rate = rate;
    c.modulation = m;
    c.level_db = level;
    c.ebn0_db = ebn0;
    c.burst_symbols = burst;
    c.period_symbols = period;
    return c;
}

// With `held` both the carrier and clock loops count as locked. Tests that need only one of them
// set the flags afterwards.
ReceivedCarrier at(const SceneCarrier& c, double position, double offset, bool held = false) {
    ReceivedCarrier r;
    r.carrier = c;
    r.position_hz = position;
    r.offset_hz = offset;
    r.carrier_held = held;
    r.clock_held = held;
    return r;
}

// Each ADC word packs two signed 16-bit samples, the low half first, so `samples` must be even for
// all of them to be returned.
std::vector<double> adc_samples(SignalSource& source, size_t samples) {
    std::vector<uint32_t> words(samples / 2);
    source.fill_adc(words);
    std::vector<double> x;
    x.reserve(samples);
    for (const uint32_t w : words) {
        x.push_back(static_cast<int16_t>(w & 0xFFFF));
        x.push_back(static_cast<int16_t>(w >> 16));
    }
    return x;
}

// The low half is I (real), the high half Q (imaginary), both signed 16-bit.
cplx unpack16(uint32_t w) { return {static_cast<double>(static_cast<int16_t>(w & 0xFFFF)), static_cast<double>(static_cast<int16_t>(w >> 16))}; }

// One word per complex sample. Most tests here run the symbol clock at half the 2 MHz sample rate,
// so symbol n sits at z[2n].
std::vector<cplx> iq16_samples(SignalSource& source, size_t samples) {
    std::vector<uint32_t> words(samples);
    source.fill_iq16(words);
    std::vector<cplx> z;
    z.reserve(samples);
    for (const uint32_t w : words) z.push_back(unpack16(w));
    return z;
}

// The constellation point of a symbol's data bits, unit radius, as formats 0 and 1 show it:
// the IQ data are spectrally inverted, so the carrier's point appears conjugated.
cplx ideal(unsigned bits, Modulation m) {
    if (m == Modulation::Bpsk) return {(bits & 1) ? -1.0 : 1.0, 0.0};
    const double h = 1 / std::numbers::sqrt2;
    return std::conj(cplx{(bits & 2) ? -h : h, (bits & 1) ? -h : h});
}

// Format 0 spends two words on each sample. Only the first is read: its top byte is I, the next
// byte Q, both signed 8-bit.
std::vector<cplx> iq8_samples(SignalSource& source, size_t samples) {
    std::vector<uint32_t> words(2 * samples);
    source.fill_iq8(words);
    std::vector<cplx> z;
    z.reserve(samples);
    for (size_t n = 0; n < samples; ++n) {
        const uint32_t a = words[2 * n];
        z.emplace_back(static_cast<int8_t>(a >> 24), static_cast<int8_t>((a >> 16) & 0xFF));
    }
    return z;
}

// The frequency of the strongest bin of a complex spectrum, signed.
double peak_hz(const std::vector<double>& s, double rate) {
    // Indices from n/2 up stand for negative frequencies. With n = 4096 and rate 2e6, bin 4000
    // gives (4000 - 4096) · 2e6 / 4096 = -46875 Hz.
    size_t best = 0;
    for (size_t k = 1; k < s.size(); ++k)
        if (s[k] > s[best]) best = k;
    const auto n = static_cast<double>(s.size());
    const auto k = static_cast<double>(best);
    return (k < n / 2 ? k : k - n) * rate / n;
}

// QPSK carries 2 bits a symbol, BPSK 1.
int bits_per_symbol(Modulation m) { return m == Modulation::Qpsk ? 2 : 1; }

// ---------------------------------------------------------------------------------------------
// The ADC's view.

struct AdcCarrier {
    // Signed alias position in Hz. A real spectrum folds it, so checks use its absolute value.
    double position;
    double rate;
    Modulation modulation;
    double level;
};

struct AdcCase {
    const char* name;
    double floor;
    std::vector<AdcCarrier> carriers;
};

// Each case averages 64 segments of 16384 real samples. It checks the noise floor between
// carriers, each carrier's in-band power above that floor, its centroid, and the quiet bands
// beside it.
TEST(AdcView, CarriersLieAtTheirAliasPositionsAtTheirLevelsOverTheFloor) {
    const AdcCase cases[] = {
        {"three carriers, one aliased to a negative position",
         -60,
         {{20e6, 200e3, Modulation::Qpsk, -20}, {-33.3e6, 100e3, Modulation::Bpsk, -23}, {70e6, 1e6, Modulation::Qpsk, -20}}},
        {"a weak carrier near half the sampling clock", -80, {{91e6, 500e3, Modulation::Qpsk, -40}}},
        {"a strong carrier over a high floor", -40, {{-5e6, 300e3, Modulation::Bpsk, -10}}},
    };
    constexpr size_t kN = 16384;
    constexpr size_t kSegments = 64;
    constexpr double kBin = kFs / kN;
    for (const AdcCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiverView view;
        view.noise_floor_db = c.floor;
        for (const AdcCarrier& a : c.carriers)
            view.carriers.push_back(at(carrier(a.rate, a.modulation, a.level, 12), a.position, 0));
        SignalSource source(kSeed);
        source.configure(view);
        const auto x = adc_samples(source, kN * kSegments);
        const auto s = real_spectrum(x, kN);

        // The floor, measured away from the carriers: white, the scene's power over the band.
        double floor_sum = 0;
        size_t floor_bins = 0;
        // Bin 0 (DC) and the last bin (half the sample rate) are left out of the floor estimate.
        for (size_t k = 1; k < s.size() - 1; ++k) {
            const double f = static_cast<double>(k) * kBin;
            bool near = false;
            // A bin counts as near a carrier within one symbol rate plus 10 bins of its folded
            // position, which keeps all carrier skirts out of the floor.
            for (const AdcCarrier& a : c.carriers) near = near || std::abs(f - std::abs(a.position)) < a.rate + 10 * kBin;
            if (near) continue;
            floor_sum += s[k];
            ++floor_bins;
        }
        const double floor_bin = floor_sum / static_cast<double>(floor_bins);
        // Bins sum to mean power, so white noise of total power P puts P / s.size() in each of the
        // 8193 bins. Multiplying back gives the floor's total power relative to full scale.
        EXPECT_NEAR(db(floor_bin * static_cast<double>(s.size()) / kFullScalePower), c.floor, 0.5);

        for (const AdcCarrier& a : c.carriers) {
            SCOPED_TRACE(a.position);
            const double f0 = std::abs(a.position);
            // Half-width of the band taken as the carrier: 0.675 symbol rates plus 4 bins. For
            // 200e3 that is 135e3 + 45.6e3 ≈ 180.6 kHz, which covers 32 bins.
            const double half = 0.675 * a.rate + 4 * kBin;
            const double in_band = band_power(s, kFs, kN, false, f0 - half, f0 + half);
            const double bins = std::floor(2 * half / kBin) + 1;
            // The floor's share of those bins is removed before comparing the rest with the
            // carrier's level, within 1 dB.
            EXPECT_NEAR(db((in_band - bins * floor_bin) / kFullScalePower), a.level, 1.0);
            // With the floor taken off every bin, the power-weighted centre must lie within two
            // bins of the carrier.
            EXPECT_NEAR(centroid(s, kFs, kN, false, f0 - half, f0 + half, floor_bin), f0, 2 * kBin);
            // Nothing spills a band's width away.
            const double beside = band_power(s, kFs, kN, false, f0 + half + a.rate, f0 + 2 * half + a.rate);
            EXPECT_LT(beside, 2 * bins * floor_bin);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The demodulator's view.

struct ConstellationCase {
    const char* name;
    Modulation modulation;
    double ebn0;
    double output_scale;
    bool far_carrier;  // a strong carrier well outside the demodulator's band
};

// Compares each on-symbol sample with the ideal point scaled to the nominal radius. `along` checks
// the gain, and the EVM checks the noise against Es/N0. Two cases add a strong carrier at 20 MHz
// offset by 5 MHz that must not leak in.
TEST(DemodulatorView, HeldCarrierShowsItsConstellationAtTheNominalRadiusWithItsNoise) {
    const ConstellationCase cases[] = {
        {"QPSK 12 dB", Modulation::Qpsk, 12, 1.0, false},
        {"BPSK 10 dB", Modulation::Bpsk, 10, 1.0, false},
        {"QPSK 20 dB at half the output, a strong carrier far off", Modulation::Qpsk, 20, 0.5, true},
        {"QPSK 4 dB: clusters overlap", Modulation::Qpsk, 4, 1.0, false},
        {"BPSK 30 dB, a strong carrier far off", Modulation::Bpsk, 30, 1.0, true},
    };
    for (const ConstellationCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiverView view;
        view.symbol_clock = 1e6;
        view.output_scale = c.output_scale;
        // The loops hold it: whatever offset it had before, it sits upright.
        view.carriers.push_back(at(carrier(1e6, c.modulation, -30, c.ebn0), 12e6, 3e3, true));
        if (c.far_carrier) view.carriers.push_back(at(carrier(1e6, Modulation::Qpsk, 0, 20), 20e6, 5e6));
        SignalSource source(kSeed);
        source.configure(view);
        // 32768 samples hold 16384 symbols at two samples each.
        const auto z = iq16_samples(source, 32768);

        const double radius = kNominal * c.output_scale;
        double error = 0, along = 0;
        const size_t symbols = z.size() / 2;
        for (size_t n = 0; n < symbols; ++n) {
            const cplx want = radius * ideal(SignalSource::data_bits(kSeed, 0, static_cast<int64_t>(n), c.modulation), c.modulation);
            error += std::norm(z[2 * n] - want);
            // Projects each sample onto its ideal point, normalised; a mean of 1 means the samples
            // sit on the nominal radius on average.
            along += std::real(z[2 * n] * std::conj(want)) / std::norm(want);
        }
        const double evm = std::sqrt(error / static_cast<double>(symbols)) / radius;
        // Es/N0 = Eb/N0 · bits per symbol. For QPSK at 12 dB: 10^1.2 · 2 ≈ 31.7, so the expected
        // EVM is 1/√31.7 ≈ 0.178.
        const double esn0 = std::pow(10.0, c.ebn0 / 10) * bits_per_symbol(c.modulation);
        const double theory = 1 / std::sqrt(esn0);
        EXPECT_NEAR(along / static_cast<double>(symbols), 1.0, 0.02);
        // The upper bound adds 2/radius, an error of two output units at that radius, on top of a
        // 25% margin.
        EXPECT_LT(evm, 1.25 * theory + 2.0 / radius);
        EXPECT_GT(evm, 0.8 * theory);
    }
}

// Formats 0 and 1 are spectrally inverted: a carrier above the NCO lies at a negative frequency
// of the IQ data (the program draws the mirrored axis); the ADC's samples see it where it is.
TEST(DemodulatorView, IqFormatsShowACarrierAboveTheNcoAtANegativeFrequency) {
    const struct {
        const char* name;
        double offset;  // carrier minus NCO
    } cases[] = {{"above", 200e3}, {"below", -120e3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiverView view;
        view.symbol_clock = 1e6;
        view.noise_floor_db = -90;
        view.nco_hz = 30e6;
        // A narrow carrier: its spectrum is one clear peak.
        view.carriers.push_back(at(carrier(10e3, Modulation::Bpsk, -20, 40), 30e6 + c.offset, c.offset));
        SignalSource source(kSeed);
        source.configure(view);
        constexpr size_t kN = 4096;
        // The peak lies within the carrier's band of 10 kHz around its mirrored offset.
        EXPECT_NEAR(peak_hz(complex_spectrum(iq16_samples(source, kN * 8), kN), 2e6), -c.offset, 7e3);
        EXPECT_NEAR(peak_hz(complex_spectrum(iq8_samples(source, kN * 8), kN), 1e6), -c.offset, 7e3);

        // The ADC's real samples: the carrier at its own position, whatever the NCO.
        constexpr size_t kM = 65536;
        // The ADC words from the same source, with bins kFs / 65536 ≈ 2.85 kHz wide, show the
        // carrier at 30e6 plus its offset, unmirrored.
        const auto s = real_spectrum(adc_samples(source, kM * 4), kM);
        // Starts at bin 1 so DC can never be taken as the peak.
        size_t best = 1;
        for (size_t k = 1; k < s.size(); ++k)
            if (s[k] > s[best]) best = k;
        EXPECT_NEAR(static_cast<double>(best) * kFs / kM, 30e6 + c.offset, 7e3);
    }
}

// With neither loop held, the carrier keeps its frequency offset. Its power centroid over the
// whole 2 MHz band must sit at minus that offset, within 5 kHz.
TEST(DemodulatorView, UnheldCarrierRotatesAtItsMirroredOffset) {
    const double offsets[] = {150e3, -300e3, 40e3, -5e3};
    constexpr size_t kN = 4096;
    const double rate = 2e6;
    for (const double offset : offsets) {
        SCOPED_TRACE(offset);
        ReceiverView view;
        view.symbol_clock = 1e6;
        view.carriers.push_back(at(carrier(1e6, Modulation::Qpsk, -30, 30), 12e6, offset));
        SignalSource source(kSeed);
        source.configure(view);
        const auto z = iq16_samples(source, kN * 64);
        const auto s = complex_spectrum(z, kN);
        EXPECT_NEAR(centroid(s, rate, kN, true, -rate / 2, rate / 2, 0), -offset, 5e3);
        // The automatic gain holds the only carrier in band at the nominal level.
        double power = 0;
        for (const cplx& v : z) power += std::norm(v);
        // The rms of all samples over kNominal must be 1 within 15%.
        EXPECT_NEAR(std::sqrt(power / static_cast<double>(z.size())) / kNominal, 1.0, 0.15);
    }
}

// The only carrier is offset 3 MHz, outside the 2 MHz output band. With output_scale 2 the rms is
// expected near 2000 and the mean near zero.
TEST(DemodulatorView, WithNoCarrierInBandOnlyModestNoiseIsLeft) {
    ReceiverView view;
    view.symbol_clock = 1e6;
    view.output_scale = 2;
    view.carriers.push_back(at(carrier(1e6, Modulation::Qpsk, 0, 30), 12e6, 3e6));
    SignalSource source(kSeed);
    source.configure(view);
    const auto z = iq16_samples(source, 65536);
    double power = 0;
    cplx mean = 0;
    for (const cplx& v : z) {
        power += std::norm(v);
        mean += v;
    }
    EXPECT_NEAR(std::sqrt(power / static_cast<double>(z.size())), 2000, 100);
    EXPECT_LT(std::abs(mean) / static_cast<double>(z.size()), 30);
}

// Format 0: one sample a symbol at the centre, 8 bits at a nominal radius of 64.
TEST(DemodulatorView, EightBitSamplesSitOnTheSymbolsInTheirWordPairs) {
    ReceiverView view;
    view.symbol_clock = 250e3;
    // A held QPSK carrier at 40 dB Eb/N0; each of the 4096 samples must land within 6 units of its
    // ideal point at radius 64.
    view.carriers.push_back(at(carrier(250.5e3, Modulation::Qpsk, -30, 40), 12e6, 0, true));
    SignalSource source(kSeed);
    source.configure(view);
    std::vector<uint32_t> words(8192);
    // Odd splits: a sample's two words may fall in different buffers.
    source.fill_iq8(std::span(words).subspan(0, 1001));
    source.fill_iq8(std::span(words).subspan(1001, 3));
    source.fill_iq8(std::span(words).subspan(1004));
    for (size_t n = 0; n < words.size() / 2; ++n) {
        const uint32_t a = words[2 * n], b = words[2 * n + 1];
        // The first word's low 16 bits hold the marker 1, and the second word repeats the Q byte.
        ASSERT_EQ(a & 0xFFFFu, 1u) << n;
        ASSERT_EQ((a >> 16) & 0xFFu, b) << n;
        const cplx got(static_cast<int8_t>(a >> 24), static_cast<int8_t>((a >> 16) & 0xFF));
        const cplx want = 64.0 * ideal(SignalSource::data_bits(kSeed, 0, static_cast<int64_t>(n), Modulation::Qpsk), Modulation::Qpsk);
        ASSERT_LT(std::abs(got - want), 6.0) << n;
    }
}

// ---------------------------------------------------------------------------------------------
// Bursts.

struct BurstCase {
    uint32_t burst;
    uint32_t period;
    bool removal;
};

// For each burst pattern, with and without pause removal, in-burst samples must lie near their
// ideal points and pause samples near zero. The patterns are 100/250, 1/3 and 1200/1500.
TEST(Bursts, PausesCarryNoiseOnlyOrAreLeftOut) {
    const BurstCase cases[] = {
        {100, 250, false}, {100, 250, true}, {1, 3, false}, {1, 3, true}, {1200, 1500, false}, {1200, 1500, true},
    };
    for (const BurstCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.burst) + "/" + std::to_string(c.period) + (c.removal ? " removed" : ""));
        ReceiverView view;
        view.symbol_clock = 1e6;
        view.pause_removal = c.removal;
        view.carriers.push_back(at(carrier(1e6, Modulation::Qpsk, -30, 30, c.burst, c.period), 12e6, 0, true));
        SignalSource source(kSeed);
        source.configure(view);
        // 12002 samples give 6001 symbols, four full 1500-symbol periods plus one symbol.
        const auto z = iq16_samples(source, 2 * 4 * 1500 + 2);
        const size_t symbols = z.size() / 2;
        size_t burst_seen = 0;
        for (size_t i = 0; i < symbols; ++i) {
            // Without removal sample i is symbol i; with it, the i-th burst symbol.
            const int64_t n = c.removal ? static_cast<int64_t>(i / c.burst * c.period + i % c.burst) : static_cast<int64_t>(i);
            const bool in_burst = n % c.period < c.burst;
            const cplx v = z[2 * i];
            if (in_burst) {
                const cplx want = kNominal * ideal(SignalSource::data_bits(kSeed, 0, n, Modulation::Qpsk), Modulation::Qpsk);
                ASSERT_LT(std::abs(v - want), 0.3 * kNominal) << "symbol " << n;
                ++burst_seen;
            } else {
                // A pause carries noise only, so its samples stay within 0.3 of the nominal radius
                // of zero.
                ASSERT_LT(std::abs(v), 0.3 * kNominal) << "symbol " << n;
            }
        }
        if (c.removal) {
            EXPECT_EQ(burst_seen, symbols);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The simulator.

struct SimulatorCase {
    const char* name;
    std::vector<int16_t> table;
    double rate;
    double tone;  // the table's own frequency, 0 for a constant
    double amplitude;
};

// One sine cycle across `length` entries, rounded to the nearest integer.
std::vector<int16_t> sine_table(size_t length, double amplitude) {
    std::vector<int16_t> t(length);
    for (size_t i = 0; i < length; ++i)
        t[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(length))));
    return t;
}

TEST(Simulator, ReplacesTheInputsAtItsPositionAndOffset) {
    // The tone table has 16 entries played at 1.6e6 entries/s, so its own frequency is 1.6e6 / 16
    // = 100e3.
    const SimulatorCase cases[] = {
        {"constant", std::vector<int16_t>(7, 20000), 1e6, 0, 20000},
        {"tone", sine_table(16, 30000), 1.6e6, 100e3, 30000},
    };
    constexpr double kPosition = 25e6;
    // The simulator position lies 200 kHz above the NCO.
    constexpr double kNco = 24.8e6;
    for (const SimulatorCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiverView view;
        view.symbol_clock = 1e6;
        view.nco_hz = kNco;
        view.noise_floor_db = -70;
        // A held scene carrier that the simulator must hide.
        view.carriers.push_back(at(carrier(1e6, Modulation::Qpsk, -10, 20), 40e6, 0, true));
        view.simulator = {true, c.table, c.rate, kPosition};
        SignalSource source(kSeed);
        source.configure(view);

        std::vector<double> lines;
        // A constant table gives one line at the position; a sine table mixes to lines at the
        // position ± its own frequency.
        if (c.tone == 0) lines = {kPosition};
        else lines = {kPosition - c.tone, kPosition + c.tone};

        constexpr size_t kN = 65536;
        const auto x = adc_samples(source, kN * 8);
        const auto s = real_spectrum(x, kN);
        const double bin = kFs / kN;
        double total = 0, at_lines = 0;
        for (const double v : s) total += v;
        // Each line is taken as ±3 bins around it, and together they must hold over 90% of the
        // power.
        for (const double f : lines) at_lines += band_power(s, kFs, kN, false, f - 3 * bin, f + 3 * bin);
        EXPECT_GT(at_lines / total, 0.9);
        // A full-scale table is a full-scale signal: a constant A gives a sine of amplitude A.
        if (c.tone == 0) {
            // A constant A acts as a sine of amplitude A, power A²/2; for 20000 that is 2e8.
            EXPECT_NEAR(db(at_lines / (c.amplitude * c.amplitude / 2)), 0, 0.3);
        }
        EXPECT_LT(band_power(s, kFs, kN, false, 39e6, 41e6), 1e-4 * total);

        constexpr size_t kM = 8192;
        const double rate = 2e6;
        const auto z = iq16_samples(source, kM * 16);
        const auto t = complex_spectrum(z, kM);
        double sum = 0, near = 0;
        for (const double v : t) sum += v;
        // Formats 0 and 1 are inverted: a line f - kNco above the NCO lies at kNco - f.
        for (const double f : lines) near += band_power(t, rate, kM, true, kNco - f - 3 * rate / kM, kNco - f + 3 * rate / kM);
        EXPECT_GT(near / sum, 0.9);
        // Scaled like a carrier: its rms at the nominal level.
        EXPECT_NEAR(std::sqrt(sum) / kNominal, 1.0, 0.1);
    }
}

// ---------------------------------------------------------------------------------------------
// The demodulator's bits.

struct BitsCase {
    const char* name;
    Modulation modulation;
    double ebn0;
    uint32_t burst;
    uint32_t period;
};

// Counts bit errors against data_bits and compares them with the textbook 0.5·erfc(√(Eb/N0)). At 4
// dB that rate is about 0.012, roughly 10000 errors over 800000 bits. The tolerance is 5 standard
// deviations plus 3.
TEST(Bits, HeldCarrierDataWithErrorsAtItsEbN0) {
    const BitsCase cases[] = {
        {"QPSK 4 dB", Modulation::Qpsk, 4, 0, 0},
        {"BPSK 4 dB", Modulation::Bpsk, 4, 0, 0},
        {"QPSK 8 dB", Modulation::Qpsk, 8, 0, 0},
        {"QPSK 2 dB in bursts", Modulation::Qpsk, 2, 1200, 1500},
        {"BPSK 40 dB in bursts", Modulation::Bpsk, 40, 7, 10},
    };
    for (const BitsCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiverView view;
        view.symbol_clock = 2e6;
        view.carriers.push_back(at(carrier(2e6, c.modulation, -30, c.ebn0, c.burst, c.period), 12e6, 0, true));
        SignalSource source(kSeed);
        source.configure(view);
        std::vector<std::byte> bytes(100000);
        // Two calls: the data runs on.
        source.fill_bits(std::span(bytes).subspan(0, 333));
        source.fill_bits(std::span(bytes).subspan(333));

        const int bps = bits_per_symbol(c.modulation);
        size_t errors = 0;
        int64_t n = 0;
        size_t bit = 0;
        // Pause symbols are skipped because the bit stream holds burst symbols only. Within a
        // symbol the higher data bit comes first, and bytes fill from their most significant bit.
        while (bit < bytes.size() * 8) {
            if (c.period > 0 && n % c.period >= c.burst) {
                ++n;
                continue;
            }
            const unsigned want = SignalSource::data_bits(kSeed, 0, n, c.modulation);
            for (int b = bps - 1; b >= 0; --b, ++bit) {
                const unsigned got = (std::to_integer<unsigned>(bytes[bit / 8]) >> (7 - bit % 8)) & 1u;
                errors += got != ((want >> b) & 1u);
            }
            ++n;
        }
        const double expected = 0.5 * std::erfc(std::sqrt(std::pow(10.0, c.ebn0 / 10))) * static_cast<double>(bit);
        EXPECT_NEAR(static_cast<double>(errors), expected, 5 * std::sqrt(expected) + 3) << "BER " << errors / static_cast<double>(bit);
    }
}

// In the first pass, with both carriers in view, only the carrier loop is held on one carrier. In
// the second pass no loop is held at all. Either way the bits must be half ones and agree with the
// data only by chance.
TEST(Bits, WithoutAHeldCarrierTheBitsAreRandom) {
    ReceiverView view;
    view.symbol_clock = 1e6;
    auto unheld = at(carrier(1e6, Modulation::Qpsk, -30, 60), 12e6, 0);
    unheld.carrier_held = true;  // the carrier loop alone does not decode: the clock is not held
    view.carriers.push_back(unheld);
    view.carriers.push_back(at(carrier(1e6, Modulation::Qpsk, -30, 60), 12e6, 0));
    for (int clock_free = 0; clock_free < 2; ++clock_free) {
        SCOPED_TRACE(clock_free ? "nothing held" : "clock not held");
        // The second pass drops the carrier-held entry, leaving only the fully unheld one.
        if (clock_free) view.carriers.erase(view.carriers.begin());
        SignalSource source(kSeed);
        source.configure(view);
        std::vector<std::byte> bytes(100000);
        source.fill_bits(bytes);
        size_t ones = 0, agree = 0;
        for (size_t bit = 0; bit < bytes.size() * 8; ++bit) {
            const unsigned got = (std::to_integer<unsigned>(bytes[bit / 8]) >> (7 - bit % 8)) & 1u;
            ones += got;
            // Reads the stream as QPSK symbol bit / 2, its high bit first, as a held carrier's
            // data would be laid out.
            const unsigned want = SignalSource::data_bits(kSeed, 0, static_cast<int64_t>(bit / 2), Modulation::Qpsk);
            agree += got == ((want >> (1 - bit % 2)) & 1u);
        }
        const double total = static_cast<double>(bytes.size() * 8);
        EXPECT_NEAR(ones / total, 0.5, 0.005);
        EXPECT_NEAR(agree / total, 0.5, 0.005);
    }
}

// ---------------------------------------------------------------------------------------------
// Time.

enum class Format { Iq16, Iq8, Adc };

std::vector<uint32_t> fill(SignalSource& source, Format f, size_t words) {
    std::vector<uint32_t> w(words);
    if (f == Format::Iq16) source.fill_iq16(w);
    if (f == Format::Iq8) source.fill_iq8(w);
    if (f == Format::Adc) source.fill_adc(w);
    return w;
}

// Equal but for a rounding step in any byte (format 0) or 16-bit half.
bool close_words(uint32_t a, uint32_t b, Format f) {
    const int width = f == Format::Iq8 ? 8 : 16;
    for (int shift = 0; shift < 32; shift += width) {
        const int x = f == Format::Iq8 ? static_cast<int8_t>(a >> shift) : static_cast<int16_t>(a >> shift);
        const int y = f == Format::Iq8 ? static_cast<int8_t>(b >> shift) : static_cast<int16_t>(b >> shift);
        if (std::abs(x - y) > 1) return false;
    }
    return true;
}

// 6001 words filled at once must match pieces of 1, 1000, 3 and 4997 words, with the same view
// configured again after each piece. After restart() the first 6001 words must repeat.
TEST(Time, RunsOnAcrossCallsAndRetuningAndRestartsAtZero) {
    const Format formats[] = {Format::Iq16, Format::Iq8, Format::Adc};
    for (const Format f : formats) {
        SCOPED_TRACE(static_cast<int>(f));
        ReceiverView view;
        view.symbol_clock = 1e6;
        view.carriers.push_back(at(carrier(1e6, Modulation::Qpsk, -20, 20), 10e6, 70e3));
        view.carriers.push_back(at(carrier(300e3, Modulation::Bpsk, -25, 20, 50, 80), -20e6, -200e3));
        SignalSource whole(kSeed);
        whole.configure(view);
        const auto once = fill(whole, f, 6001);

        // The same view given again between pieces changes nothing.
        SignalSource pieces(kSeed);
        pieces.configure(view);
        std::vector<uint32_t> parts;
        for (const size_t n : {size_t{1}, size_t{1000}, size_t{3}, size_t{4997}}) {
            const auto p = fill(pieces, f, n);
            parts.insert(parts.end(), p.begin(), p.end());
            pieces.configure(view);
        }
        ASSERT_EQ(parts.size(), once.size());
        for (size_t i = 0; i < once.size(); ++i) ASSERT_TRUE(close_words(once[i], parts[i], f)) << i;

        whole.restart();
        const auto again = fill(whole, f, 6001);
        for (size_t i = 0; i < once.size(); ++i) ASSERT_TRUE(close_words(once[i], again[i], f)) << i;
    }
}

TEST(Time, HeldCarrierDataContinuesAcrossFormatsAndTuning) {
    ReceiverView held;
    held.symbol_clock = 1e6;
    held.carriers.push_back(at(carrier(1e6, Modulation::Qpsk, -30, 40), 12e6, 0, true));
    ReceiverView away = held;
    away.carriers[0].carrier_held = away.carriers[0].clock_held = false;
    away.carriers[0].offset_hz = 250e3;

    SignalSource source(kSeed);
    source.configure(held);
    // 250 bytes hold 2000 bits, which is 1000 QPSK symbols, so the next IQ samples start at symbol
    // 1000.
    std::vector<std::byte> bytes(250);  // 1000 symbols
    source.fill_bits(bytes);
    auto z = iq16_samples(source, 200);  // symbols 1000 .. 1099
    for (size_t i = 0; i < 100; ++i) {
        const cplx want = kNominal * ideal(SignalSource::data_bits(kSeed, 0, 1000 + static_cast<int64_t>(i), Modulation::Qpsk), Modulation::Qpsk);
        ASSERT_LT(std::abs(z[2 * i] - want), 0.2 * kNominal) << i;
    }
    // Away for 10 ms of ADC samples and an unheld tuning, then held again: the data has run on
    // by about that time, never back.
    source.configure(away);
    // 2000 samples at 2e6 samples/s take 1 ms, which is 1000 symbols.
    iq16_samples(source, 2000);          // 1 ms
    source.configure(held);
    // 900000 words hold 1.8e6 samples; at kFs that is 9.643 ms, or 9642.86 symbols at 1e6.
    std::vector<uint32_t> adc(900000);  // 9.643 ms: 9642.86 symbols, off the grid
    source.fill_adc(adc);
    z = iq16_samples(source, 64);
    // Find which symbol the first even sample is.
    int64_t found = -1;
    // Finds the first symbol index from which 32 consecutive even samples all match their ideal
    // points.
    for (int64_t n = 1100; n < 20000 && found < 0; ++n) {
        bool all = true;
        for (size_t i = 0; i < 32 && all; ++i) {
            const cplx want = kNominal * ideal(SignalSource::data_bits(kSeed, 0, n + static_cast<int64_t>(i), Modulation::Qpsk), Modulation::Qpsk);
            all = std::abs(z[2 * i] - want) < 0.2 * kNominal;
        }
        if (all) found = n;
    }
    // Expected at 1100 + 1000 + 9643 = 11743, within 3 symbols.
    EXPECT_NEAR(static_cast<double>(found), 1100 + 1000 + 9643, 3);
}

// The bit stream moves every carrier on as the samples it stands for would.
TEST(Time, BitsTakeTheTimeOfTheSamplesTheyReplace) {
    // One source draws 4000 IQ samples and the other 500 bytes of bits, both 2000 symbols. Their
    // next 1000 samples must then agree apart from noise, whether or not the QPSK carrier is held.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "unheld");
        ReceiverView view;
        view.symbol_clock = 1e6;
        view.noise_floor_db = -150;
        view.carriers.push_back(at(carrier(1e6, Modulation::Qpsk, -20, 60), 10e6, 0, held));
        view.carriers.push_back(at(carrier(300e3, Modulation::Bpsk, -26, 60), 10e6, 173.3e3));
        SignalSource by_samples(kSeed), by_bits(kSeed);
        by_samples.configure(view);
        by_bits.configure(view);
        iq16_samples(by_samples, 4000);  // 2000 symbols
        std::vector<std::byte> bytes(500);  // 2000 QPSK symbols
        by_bits.fill_bits(bytes);
        const auto a = iq16_samples(by_samples, 1000);
        const auto b = iq16_samples(by_bits, 1000);
        size_t close = 0;
        // Only the noise differs (some 10 LSB); time moved wrongly would differ by thousands.
        for (size_t i = 0; i < a.size(); ++i) close += std::abs(a[i] - b[i]) < 60;
        EXPECT_GT(close, 990u);
    }
}

// ---------------------------------------------------------------------------------------------
// Views no board would give still make words, and never hang.

TEST(Robustness, OddViewsStillFillEveryFormat) {
    // Views with a zero clock or sample rate, NaN positions, a burst equal to its period, an empty
    // simulator table or zero simulator rate. Others have a zero symbol rate, 1e300 or 1e-300
    // values, and NaN NCO and output scale.
    std::vector<ReceiverView> views(11);
    views[0].symbol_clock = 0;
    views[1].fs = 0;
    views[2].carriers.push_back(at(carrier(1e6, Modulation::Qpsk, -20, 12), std::nan(""), std::nan(""), true));
    views[3].pause_removal = true;
    views[3].carriers.push_back(at(carrier(1e6, Modulation::Qpsk, -20, 12, 5, 5), 1e6, 0, true));
    views[4].simulator = {true, {}, 1e6, 1e6};
    views[5].simulator = {true, {100, -100}, 0, 1e6};
    views[6].carriers.push_back(at(carrier(0, Modulation::Bpsk, 0, -10), 1e12, -1e12));
    views[7].symbol_clock = 1e3;
    views[7].output_scale = 0;
    views[7].pause_removal = true;
    views[7].carriers.push_back(at(carrier(60e6, Modulation::Qpsk, 0, 60, 1, 10000000), 1e6, 0, true));
    views[8].simulator = {true, {30000, -30000, 5}, std::nan(""), std::nan("")};
    views[8].nco_hz = std::nan("");
    views[8].output_scale = std::nan("");
    views[9].symbol_clock = 1;
    views[9].carriers.push_back(at(carrier(1e300, Modulation::Qpsk, 0, 20), 1e6, 0.5));
    views[10].symbol_clock = 1e-300;
    views[10].carriers.push_back(at(carrier(1e-300, Modulation::Qpsk, 1e300, -1e300), 1e6, 0, true));
    // Two sources of one seed fill destinations that start out different (all bits clear, all
    // set): they agree afterwards only if every word and byte was written.
    struct Output {
        std::vector<uint32_t> iq16, iq8, adc, iq8_restarted;
        std::vector<std::byte> bits;
    };
    // Fills every format from one fresh source per call. Empty spans are passed as well, then a
    // restart is followed by another format 0 fill.
    const auto fill = [](const ReceiverView& view, uint8_t background) {
        const uint32_t word = background ? 0xFFFFFFFFu : 0u;
        Output out{std::vector<uint32_t>(4097, word), std::vector<uint32_t>(4097, word),
                   std::vector<uint32_t>(4097, word), std::vector<uint32_t>(4097, word),
                   std::vector<std::byte>(4097, std::byte{background})};
        SignalSource source(kSeed);
        source.configure(view);
        source.fill_iq16(out.iq16);
        source.fill_iq8(out.iq8);
        source.fill_adc(out.adc);
        source.fill_bits(out.bits);
        source.fill_iq16({});
        source.fill_bits({});
        source.restart();
        source.fill_iq8(out.iq8_restarted);
        return out;
    };
    for (size_t v = 0; v < views.size(); ++v) {
        SCOPED_TRACE(v);
        const Output clear = fill(views[v], 0x00), set = fill(views[v], 0xFF);
        EXPECT_EQ(clear.iq16, set.iq16) << "format 1";
        EXPECT_EQ(clear.iq8, set.iq8) << "format 0";
        EXPECT_EQ(clear.adc, set.adc) << "format 2";
        EXPECT_EQ(clear.bits, set.bits) << "demodulated bits";
        EXPECT_EQ(clear.iq8_restarted, set.iq8_restarted) << "format 0 after a restart";
        // Format 0 from time 0: every sample's first word carries the sample marker.
        for (size_t i = 0; i + 1 < clear.iq8_restarted.size(); i += 2)
            ASSERT_EQ(clear.iq8_restarted[i] & 0xFFFFu, 1u) << "word " << i << " of " << std::hex << clear.iq8_restarted[i] << " " << clear.iq8_restarted[i+1];
    }
}

}  // namespace
}  // namespace rivak

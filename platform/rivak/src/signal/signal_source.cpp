// The signal generator. Each carrier runs on its own symbol grid (symbol count and fraction),
// its data a hash of (seed, carrier index, symbol) so that any symbol can be replayed
// (signal_random.h). Its waveform comes from a polyphase pulse table (signal_table_pulses.h):
// root raised cosine on the line, raised cosine after the matched filter. Oscillators turn by
// complex rotation, re-anchored from an exact phase at every block. Noise is a Gaussian table
// (signal_table_noise.h) indexed by xorshift.
//
// Levels: a carrier's complex baseband has rms 32767 * 10^(level/20), so that its real
// passband signal has the power of a sine that much below full scale. The demodulator's noise
// is what its matched filter (bandwidth: its symbol clock) lets through: the floor's density
// plus, where a carrier's band overlaps, that carrier's own noise density from its Es/N0.
#include "signal/signal_source.h"

#include "signal/signal_random.h"
#include "signal/signal_table_noise.h"
#include "signal/signal_table_pulses.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>

namespace rivak {

// The tables and random numbers the generator draws on.
using namespace signal;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kFullScale = 32767;      // a 0 dBFS sine's amplitude
constexpr int kPhases = 512;              // pulse table rows a symbol (timing steps of 1/512)
constexpr int kCoarsePhases = 32;         // rows a symbol interpolated between, when finely sampled
constexpr double kCoarseFrom = 64;        // samples a symbol from which interpolation pays
constexpr size_t kBlock = 1024;           // samples made at a time; oscillators re-anchor per block
constexpr double kNoiseOnlyRms = 1000;    // the automatic gain's noise level with no carrier in band
constexpr double kNominal8 = 64;          // format 0's nominal radius
constexpr double kFreeClock = 50e-6;      // the demodulator's own clock error while not held
constexpr double kMatchedClock = 0.01;    // a held clock follows a carrier this close to it

double wrap_cycles(double c) { return c - std::floor(c); }

// Into (-fs/2, fs/2].
double wrap_hz(double hz, double fs) {
    if (!(fs > 0)) return hz;
    double w = std::fmod(hz, fs);
    if (w > fs / 2) w -= fs;
    if (w <= -fs / 2) w += fs;
    return w;
}

int bits_per_symbol(Modulation m) { return m == Modulation::Qpsk ? 2 : 1; }

float sat16(float x) { return std::clamp(x, -32768.0f, 32767.0f); }
// Halves away from zero, without a branch (the sign of noise is a coin toss for a predictor).
int32_t round_int(float x) { return static_cast<int32_t>(x + std::copysign(0.5f, x)); }
uint32_t pack16(float re, float im) {
    const auto i = static_cast<uint16_t>(static_cast<int16_t>(round_int(sat16(re))));
    const auto q = static_cast<uint16_t>(static_cast<int16_t>(round_int(sat16(im))));
    return uint32_t{i} | (uint32_t{q} << 16);
}
uint8_t s8(float x) {
    return static_cast<uint8_t>(static_cast<int8_t>(round_int(std::clamp(x, -128.0f, 127.0f))));
}

int64_t floor_mod(int64_t n, int64_t p) {
    const int64_t r = n % p;
    return r < 0 ? r + p : r;
}

// One carrier of the view, running on in its own symbol time.
struct Run {
    SceneCarrier carrier;
    uint64_t data_seed = 0;
    bool bursting = false;

    int64_t symbol = 0;   // the symbol whose interval the carrier is in
    double frac = 0;      // how far into it, [0, 1)
    uint32_t slot = 0;    // symbol within the burst period
    double adc_cycles = 0;
    double dem_cycles = 0;

    // The symbols symbol - kHalfSpan + 1 .. symbol + kHalfSpan, twice over so that the window
    // starting at head is always contiguous.
    std::array<float, 2 * kTaps> re{};
    std::array<float, 2 * kTaps> im{};
    int head = 0;

    // The waveform at the coarse rows of the current symbol interval, made as first needed.
    std::array<std::complex<float>, kCoarsePhases + 1> coarse{};
    uint64_t coarse_made = 0;  // bit q: row q is made

    // From the view.
    double amplitude = 0;     // baseband rms, full-scale units
    double position_hz = 0;
    double dem_hz = 0;        // offset as the demodulator sees it
    bool in_band = false;
    float dem_amplitude = 0;  // after the automatic gain
};

struct Simulator {
    double index = 0;         // table position
    double adc_cycles = 0;
    double dem_cycles = 0;
};

}  // namespace

struct SignalSource::State {
    uint64_t seed;
    PulseTable line_pulse{root_raised_cosine, true, kPhases};
    PulseTable matched_pulse{raised_cosine, false, kPhases};
    PulseTable coarse_line_pulse{root_raised_cosine, true, kCoarsePhases};
    NoiseTable noise;
    Rng noise_rng;
    uint64_t noise_bits = 0;
    int noise_left = 0;
    Rng bit_rng;

    ReceiverView view;
    std::vector<Run> runs;
    Simulator sim;

    // Derived by configure().
    bool adc_valid = false;
    float adc_noise = 0;          // per real sample
    bool dem_valid = false;
    double dem_rate = 0;          // format 1 samples a second (format 0: half of it)
    double dem_time_scale = 1;    // carriers' symbol rates as the demodulator's clock sees them
    float dem_noise = 0;          // per component of a complex sample
    int held = -1;                // the carrier whose data fill_bits delivers
    bool aligned = false;         // held in carrier and clock, at the demodulator's clock
    bool sim_in_band = false;
    double sim_dem_hz = 0;
    float sim_gain = 0;

    std::array<float, kBlock> block_re{};
    std::array<float, kBlock> block_im{};
    bool pending_b = false;       // format 0's second word of the last sample is still owed
    uint32_t pending_word = 0;

    explicit State(uint64_t s) : seed(s), noise(s) { reset_rngs(); }

    void reset_rngs() {
        noise_rng.seed(seed ^ 0x4E6F697365ull);
        noise_left = 0;
        bit_rng.seed(seed ^ 0x42697473ull);
    }

    // ---- symbols ----

    std::complex<float> symbol_value(const Run& r, int64_t n) const {
        if (r.bursting && floor_mod(n, r.carrier.period_symbols) >= r.carrier.burst_symbols) return {};
        const unsigned bits = data_bits_of(r.data_seed, n, r.carrier.modulation);
        if (r.carrier.modulation == Modulation::Bpsk) return {(bits & 1) ? -1.0f : 1.0f, 0.0f};
        constexpr float h = static_cast<float>(1 / std::numbers::sqrt2);
        return {(bits & 2) ? -h : h, (bits & 1) ? -h : h};
    }

    static unsigned data_bits_of(uint64_t data_seed, int64_t n, Modulation m) {
        // 32 symbols of bits from one hash.
        const uint64_t h = splitmix(data_seed + static_cast<uint64_t>(n >> 5) * 0xD1B54A32D192ED03ull);
        const unsigned bits = static_cast<unsigned>(h >> (2 * (n & 31))) & 3u;
        return m == Modulation::Qpsk ? bits : bits & 1u;
    }

    void refill(Run& r) const {
        for (int j = 0; j < kTaps; ++j) {
            const auto v = symbol_value(r, r.symbol + j - kHalfSpan + 1);
            r.re[static_cast<size_t>(j)] = r.re[static_cast<size_t>(j + kTaps)] = v.real();
            r.im[static_cast<size_t>(j)] = r.im[static_cast<size_t>(j + kTaps)] = v.imag();
        }
        r.head = 0;
        r.coarse_made = 0;
        r.slot = r.bursting ? static_cast<uint32_t>(floor_mod(r.symbol, r.carrier.period_symbols)) : 0;
    }

    void next_symbol(Run& r) const {
        ++r.symbol;
        if (r.bursting && ++r.slot == r.carrier.period_symbols) r.slot = 0;
        const auto v = symbol_value(r, r.symbol + kHalfSpan);
        const auto h = static_cast<size_t>(r.head);
        r.re[h] = r.re[h + kTaps] = v.real();
        r.im[h] = r.im[h + kTaps] = v.imag();
        r.head = r.head + 1 == kTaps ? 0 : r.head + 1;
        r.coarse_made = 0;
    }

    void skip_symbols(Run& r, int64_t count) const {
        if (count < kTaps) {
            for (int64_t i = 0; i < count; ++i) next_symbol(r);
        } else {
            r.symbol += count;
            refill(r);
        }
    }

    // Moves a carrier on by `symbols` (>= 0) of its own.
    void advance(Run& r, double symbols) const {
        const double to = r.frac + symbols;
        const double whole = std::floor(to);
        r.frac = to - whole;
        if (r.frac >= 1) r.frac = 0;
        skip_symbols(r, static_cast<int64_t>(whole));
    }

    // All time on by `seconds` with no output, as the demodulator's clock counts it; `exact`
    // (if any) moves by `exact_symbols` whole symbols instead, landing on its grid.
    void advance_time(double seconds, int exact, int64_t exact_symbols) {
        for (size_t k = 0; k < runs.size(); ++k) {
            Run& r = runs[k];
            if (static_cast<int>(k) == exact) {
                r.frac = 0;
                skip_symbols(r, exact_symbols);
            } else {
                advance(r, seconds * r.carrier.symbol_rate * dem_time_scale);
            }
            r.adc_cycles = wrap_cycles(r.adc_cycles + r.position_hz * seconds);
            r.dem_cycles = wrap_cycles(r.dem_cycles + r.dem_hz * seconds);
        }
        advance_simulator(seconds);
    }

    void advance_simulator(double seconds) {
        const auto size = static_cast<double>(view.simulator.samples.size());
        if (size > 0 && view.simulator.rate > 0)
            sim.index = std::fmod(sim.index + view.simulator.rate * seconds, size);
        sim.adc_cycles = wrap_cycles(sim.adc_cycles + view.simulator.position_hz * seconds);
        sim.dem_cycles = wrap_cycles(sim.dem_cycles + sim_dem_hz * seconds);
    }

    // ---- waveforms ----

    // Adds a carrier's complex waveform at `rate` samples a second (imag null: the real part
    // only) and moves the carrier on by n samples.
    // Moves a carrier on by one sample of `step` symbols.
    void step_on(Run& r, double step) const {
        r.frac += step;
        if (r.frac < 1) return;
        if (step < 1) {
            r.frac -= 1;
            next_symbol(r);
        } else {
            const double whole = std::floor(r.frac);
            r.frac -= whole;
            skip_symbols(r, static_cast<int64_t>(whole));
        }
    }

    // The waveform at the nearest row of the pulse table.
    std::complex<float> waveform(const Run& r, const PulseTable& pulse) const {
        return shaped(r.re.data() + r.head, r.im.data() + r.head, pulse.nearest(r.frac));
    }

    // The waveform interpolated between coarse rows, each made once a symbol: many samples a
    // symbol then cost little more than the oscillator.
    std::complex<float> coarse_waveform(Run& r) const {
        const double x = r.frac * kCoarsePhases;
        const int q = std::min(static_cast<int>(x), kCoarsePhases - 1);
        for (int k = q; k <= q + 1; ++k)
            if (!(r.coarse_made >> k & 1)) {
                r.coarse[static_cast<size_t>(k)] =
                    shaped(r.re.data() + r.head, r.im.data() + r.head, coarse_line_pulse.row(k));
                r.coarse_made |= uint64_t{1} << k;
            }
        const auto t = static_cast<float>(x - q);
        const auto a = r.coarse[static_cast<size_t>(q)], b = r.coarse[static_cast<size_t>(q + 1)];
        return a + (b - a) * t;
    }

    void add_carrier(Run& r, const PulseTable& pulse, double rate, double time_scale, double amplitude,
                     double hz, double& cycles, float* out_re, float* out_im, size_t n) const {
        const double step = r.carrier.symbol_rate * time_scale / rate;
        if (&pulse == &line_pulse && step * kCoarseFrom <= 1)
            mix<false>(r, step, rate, amplitude, hz, cycles, out_re, out_im, n, [&] { return coarse_waveform(r); });
        else if (out_im && hz == 0)
            mix<true>(r, step, rate, amplitude, hz, cycles, out_re, out_im, n, [&] { return waveform(r, pulse); });
        else
            mix<false>(r, step, rate, amplitude, hz, cycles, out_re, out_im, n, [&] { return waveform(r, pulse); });
    }

    // Adds shape() on the oscillator, sample by sample; `still`: the oscillator stands (a held
    // carrier), complex output.
    template <bool still, class Shape>
    void mix(Run& r, double step, double rate, double amplitude, double hz, double& cycles, float* out_re,
             float* out_im, size_t n, Shape shape) const {
        const double turn = hz / rate;
        const double angle = 2 * kPi * cycles;
        // The oscillator by rotation (written out: std::complex's product checks for NaNs).
        double zr = amplitude * std::cos(angle), zi = amplitude * std::sin(angle);
        const double wr = std::cos(2 * kPi * turn), wi = std::sin(2 * kPi * turn);
        for (size_t i = 0; i < n; ++i) {
            const std::complex<float> v = shape();
            if constexpr (still) {
                const auto fr = static_cast<float>(zr), fi = static_cast<float>(zi);
                out_re[i] += v.real() * fr - v.imag() * fi;
                out_im[i] += v.real() * fi + v.imag() * fr;
            } else {
                const double vr = v.real(), vi = v.imag();
                out_re[i] += static_cast<float>(vr * zr - vi * zi);
                if (out_im) out_im[i] += static_cast<float>(vr * zi + vi * zr);
                const double nr = zr * wr - zi * wi;
                zi = zr * wi + zi * wr;
                zr = nr;
            }
            step_on(r, step);
        }
        cycles = wrap_cycles(cycles + turn * static_cast<double>(n));
    }

    // The simulator's table, replayed with linear interpolation, times amplitude on an
    // oscillator at hz (imag null: the real part, i.e. a cosine oscillator).
    void add_simulator(double rate, double amplitude, double hz, double& cycles, float* out_re, float* out_im,
                       size_t n) {
        const auto& table = view.simulator.samples;
        const auto size = static_cast<double>(table.size());
        const double step = view.simulator.rate / rate;
        const double turn = hz / rate;
        const double angle = 2 * kPi * cycles;
        double zr = amplitude * std::cos(angle), zi = amplitude * std::sin(angle);
        const double wr = std::cos(2 * kPi * turn), wi = std::sin(2 * kPi * turn);
        for (size_t i = 0; i < n; ++i) {
            const auto k = static_cast<size_t>(sim.index);
            const double f = sim.index - static_cast<double>(k);
            const double a = table[k];
            const double b = table[k + 1 == table.size() ? 0 : k + 1];
            const double v = a + (b - a) * f;
            out_re[i] += static_cast<float>(v * zr);
            if (out_im) out_im[i] += static_cast<float>(v * zi);
            const double nr = zr * wr - zi * wi;
            zi = zr * wi + zi * wr;
            zr = nr;
            sim.index += step;
            if (sim.index >= size) sim.index = std::fmod(sim.index, size);
        }
        cycles = wrap_cycles(cycles + turn * static_cast<double>(n));
    }

    // Noise indices come from a reservoir of 16-bit pieces, so that the stream is the same
    // however the samples are split into calls.
    uint32_t noise_index() {
        if (noise_left == 0) {
            noise_bits = noise_rng.next();
            noise_left = 4;
        }
        const auto index = static_cast<uint32_t>(noise_bits & 0xFFFF);
        noise_bits >>= 16;
        --noise_left;
        return index;
    }

    void add_noise(float* re, float* im, size_t n, float sigma) {
        const float* g = noise.values.data();
        for (size_t i = 0; i < n; ++i) {
            re[i] += sigma * g[noise_index()];
            if (im) im[i] += sigma * g[noise_index()];
        }
    }

    // n <= kBlock demodulator samples at `rate` into block_re/block_im.
    void demod_block(double rate, size_t n) {
        std::fill_n(block_re.begin(), n, 0.0f);
        std::fill_n(block_im.begin(), n, 0.0f);
        const double seconds = static_cast<double>(n) / rate;
        const bool sim_on = view.simulator.on;
        for (Run& r : runs) {
            if (!sim_on && r.in_band) {
                add_carrier(r, matched_pulse, rate, dem_time_scale, r.dem_amplitude, r.dem_hz, r.dem_cycles,
                            block_re.data(), block_im.data(), n);
                r.adc_cycles = wrap_cycles(r.adc_cycles + r.position_hz * seconds);
            } else {
                advance(r, seconds * r.carrier.symbol_rate * dem_time_scale);
                r.adc_cycles = wrap_cycles(r.adc_cycles + r.position_hz * seconds);
                r.dem_cycles = wrap_cycles(r.dem_cycles + r.dem_hz * seconds);
            }
        }
        if (sim_on && sim_in_band) {
            add_simulator(rate, sim_gain, sim_dem_hz, sim.dem_cycles, block_re.data(), block_im.data(), n);
            sim.adc_cycles = wrap_cycles(sim.adc_cycles + view.simulator.position_hz * seconds);
        } else {
            advance_simulator(seconds);
        }
        add_noise(block_re.data(), block_im.data(), n, dem_noise);
    }

    // Makes `count` demodulator samples at `rate`, handing each block to emit(re, im, n); with
    // pause removal the held carrier's pauses are skipped.
    template <class Emit>
    void demod_samples(double rate, size_t count, Emit emit) {
        align_to_held();
        const bool removing = view.pause_removal && aligned && !view.simulator.on && runs[static_cast<size_t>(held)].bursting;
        while (count > 0) {
            size_t n = std::min(count, kBlock);
            if (removing) {
                Run& h = runs[static_cast<size_t>(held)];
                const double held_rate = h.carrier.symbol_rate * dem_time_scale;
                if (h.slot >= h.carrier.burst_symbols) {
                    const int64_t to_burst = h.carrier.period_symbols - h.slot;
                    advance_time((static_cast<double>(to_burst) - h.frac) / held_rate, held, to_burst);
                }
                const double left = h.carrier.burst_symbols - h.slot - h.frac;
                const double per_sample = held_rate / rate;
                const auto until_pause = static_cast<size_t>(std::max(1.0, std::ceil(left / per_sample - 1e-9)));
                n = std::min(n, until_pause);
            }
            demod_block(rate, n);
            emit(block_re.data(), block_im.data(), n);
            count -= n;
        }
    }

    void adc_block(size_t n) {
        std::fill_n(block_re.begin(), n, 0.0f);
        const double seconds = static_cast<double>(n) / view.fs;
        if (view.simulator.on) {
            for (Run& r : runs) {
                advance(r, seconds * r.carrier.symbol_rate);
                r.adc_cycles = wrap_cycles(r.adc_cycles + r.position_hz * seconds);
                r.dem_cycles = wrap_cycles(r.dem_cycles + r.dem_hz * seconds);
            }
            if (!view.simulator.samples.empty() && view.simulator.rate > 0)
                add_simulator(view.fs, 1.0, view.simulator.position_hz, sim.adc_cycles, block_re.data(), nullptr, n);
            else
                sim.adc_cycles = wrap_cycles(sim.adc_cycles + view.simulator.position_hz * seconds);
            sim.dem_cycles = wrap_cycles(sim.dem_cycles + sim_dem_hz * seconds);
        } else {
            for (Run& r : runs) {
                add_carrier(r, line_pulse, view.fs, 1.0, r.amplitude, r.position_hz, r.adc_cycles, block_re.data(),
                            nullptr, n);
                r.dem_cycles = wrap_cycles(r.dem_cycles + r.dem_hz * seconds);
            }
            advance_simulator(seconds);
        }
        add_noise(block_re.data(), nullptr, n, adc_noise);
    }

    // ---- configuration ----

    void derive() {
        const double fs = view.fs;
        adc_valid = fs >= 1;
        const double floor_power = kFullScale * kFullScale * std::pow(10.0, view.noise_floor_db / 10);
        adc_noise = static_cast<float>(std::sqrt(floor_power / 2));
        for (Run& r : runs) r.amplitude = kFullScale * std::pow(10.0, r.carrier.level_db / 20);

        held = -1;
        for (size_t k = 0; k < view.carriers.size(); ++k)
            if (view.carriers[k].carrier_held && held < 0) held = static_cast<int>(k);
        const double clock = view.symbol_clock;
        aligned = false;
        if (held >= 0) {
            const ReceivedCarrier& h = view.carriers[static_cast<size_t>(held)];
            aligned = h.clock_held && clock > 0 && std::abs(h.carrier.symbol_rate / clock - 1) < kMatchedClock;
        }
        const double band = aligned ? runs[static_cast<size_t>(held)].carrier.symbol_rate : clock;
        dem_valid = band >= 1 && adc_valid;
        dem_rate = 2 * band;
        dem_time_scale = aligned ? 1.0 : 1.0 + kFreeClock;
        if (!dem_valid) return;

        // Noise after the demodulator's matched filter (bandwidth `band`): the floor's density
        // (a real noise mixed down to a complex one at twice its amplitude, as the carriers are)
        // plus each carrier's own noise where its band overlaps.
        const double floor_density = 2 * floor_power / fs;
        double noise_power = floor_density * band;
        int reference = held;
        for (size_t k = 0; k < runs.size(); ++k) {
            Run& r = runs[k];
            const ReceivedCarrier& rc = view.carriers[k];
            r.dem_hz = rc.carrier_held ? 0.0 : wrap_hz(rc.offset_hz, fs);
            if (rc.carrier_held) r.dem_cycles = 0;  // the carrier loop keeps the constellation upright
            const double rs = r.carrier.symbol_rate;
            // Within the output's band, and its spectrum reaching into the demodulator's filter
            // (both raised-cosine bands): a carrier beside the filter is not made at all.
            r.in_band = std::abs(r.dem_hz) < band && std::abs(r.dem_hz) < (1 + kRollOff) / 2 * (band + rs);
            const double esn0 = std::pow(10.0, (r.carrier.ebn0_db + 10 * std::log10(bits_per_symbol(r.carrier.modulation))) / 10);
            const double overlap = std::max(0.0, std::min(r.dem_hz + rs / 2, band / 2) - std::max(r.dem_hz - rs / 2, -band / 2));
            noise_power += r.amplitude * r.amplitude / (esn0 * rs) * overlap;
            if (reference < 0 && r.in_band) reference = static_cast<int>(k);
            if (reference >= 0 && held < 0 && r.in_band && r.amplitude > runs[static_cast<size_t>(reference)].amplitude)
                reference = static_cast<int>(k);
        }
        const double nominal = kNominal16 * view.output_scale;
        double gain = 0;
        const auto& simulator = view.simulator;
        sim_dem_hz = wrap_hz(simulator.position_hz - view.nco_hz, fs);
        sim_in_band = false;
        if (simulator.on) {
            noise_power = floor_density * band;
            double power = 0;
            for (const int16_t s : simulator.samples) power += static_cast<double>(s) * s;
            const double rms = simulator.samples.empty() ? 0 : std::sqrt(power / static_cast<double>(simulator.samples.size()));
            sim_in_band = simulator.rate > 0 && rms > 0 && std::abs(sim_dem_hz) < band;
            if (sim_in_band) gain = nominal / rms;
        } else if (reference >= 0) {
            gain = nominal / runs[static_cast<size_t>(reference)].amplitude;
        }
        if (gain == 0) gain = kNoiseOnlyRms * view.output_scale / std::sqrt(noise_power);
        if (!std::isfinite(gain)) gain = 0;
        sim_gain = static_cast<float>(gain);
        dem_noise = static_cast<float>(gain * std::sqrt(noise_power / 2));
        for (Run& r : runs) r.dem_amplitude = static_cast<float>(gain * r.amplitude);

    }

    // A held clock puts the demodulator's samples on the symbol grid: time moves on to the next
    // symbol centre unless already on a centre or halfway (as after the ADC's samples).
    void align_to_held() {
        if (!aligned) return;
        const Run& h = runs[static_cast<size_t>(held)];
        if (h.frac == 0 || h.frac == 0.5) return;
        advance_time((1 - h.frac) / (h.carrier.symbol_rate * dem_time_scale), held, 1);
    }

    // Numbers no board gives (not finite, out of reach) made harmless: generation then never
    // meets a NaN nor an endless symbol loop.
    static double finite_or(double v, double fallback, double lo, double hi) {
        return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
    }

    void sanitize() {
        view.fs = finite_or(view.fs, 0, 0, 1e10);
        view.noise_floor_db = finite_or(view.noise_floor_db, -150, -300, 20);
        view.symbol_clock = finite_or(view.symbol_clock, 0, 0, 1e9);
        view.output_scale = finite_or(view.output_scale, 1, 0, 4);
        view.nco_hz = finite_or(view.nco_hz, 0, -1e12, 1e12);
        view.simulator.rate = finite_or(view.simulator.rate, 0, 0, 1e10);
        view.simulator.position_hz = finite_or(view.simulator.position_hz, 0, -1e12, 1e12);
        for (ReceivedCarrier& c : view.carriers) {
            c.position_hz = finite_or(c.position_hz, 0, -1e12, 1e12);
            c.offset_hz = finite_or(c.offset_hz, 1e12, -1e12, 1e12);
            c.carrier.symbol_rate = finite_or(c.carrier.symbol_rate, 1e6, 1, 1e9);
            c.carrier.level_db = finite_or(c.carrier.level_db, -300, -300, 20);
            c.carrier.ebn0_db = finite_or(c.carrier.ebn0_db, 60, -30, 100);
        }
    }

    void configure(const ReceiverView& v) {
        view = v;
        sanitize();
        if (runs.size() != view.carriers.size()) runs.resize(view.carriers.size());
        for (size_t k = 0; k < runs.size(); ++k) {
            Run& r = runs[k];
            const SceneCarrier& c = view.carriers[k].carrier;
            r.carrier = c;
            r.bursting = c.period_symbols > 0 && c.burst_symbols > 0 && c.burst_symbols < c.period_symbols;
            r.data_seed = carrier_seed(seed, k);
            r.position_hz = view.carriers[k].position_hz;
            refill(r);
        }
        const auto size = static_cast<double>(view.simulator.samples.size());
        if (size > 0 && sim.index >= size) sim.index = std::fmod(sim.index, size);
        derive();
        align_to_held();
    }

    void restart() {
        for (Run& r : runs) {
            r.symbol = 0;
            r.frac = 0;
            r.adc_cycles = r.dem_cycles = 0;
            refill(r);
        }
        sim = {};
        pending_b = false;
        reset_rngs();
    }

    static uint64_t carrier_seed(uint64_t seed, size_t index) {
        return splitmix(seed ^ splitmix(0xC0FFEEull + index));
    }
};

SignalSource::SignalSource(uint64_t seed) : state_(std::make_unique<State>(seed)) {}
SignalSource::~SignalSource() = default;
SignalSource::SignalSource(SignalSource&&) noexcept = default;
SignalSource& SignalSource::operator=(SignalSource&&) noexcept = default;

unsigned SignalSource::data_bits(uint64_t seed, size_t index, int64_t symbol, Modulation modulation) {
    return State::data_bits_of(State::carrier_seed(seed, index), symbol, modulation);
}

void SignalSource::configure(const ReceiverView& view) { state_->configure(view); }

void SignalSource::restart() { state_->restart(); }

void SignalSource::fill_iq16(std::span<uint32_t> words) {
    State& s = *state_;
    if (!s.dem_valid) {
        std::fill(words.begin(), words.end(), 0u);
        return;
    }
    size_t at = 0;
    s.demod_samples(s.dem_rate, words.size(), [&](const float* re, const float* im, size_t n) {
        for (size_t i = 0; i < n; ++i) words[at + i] = pack16(re[i], -im[i]);
        at += n;
    });
}

void SignalSource::fill_iq8(std::span<uint32_t> words) {
    State& s = *state_;
    size_t at = 0;
    if (s.pending_b && !words.empty()) {
        words[at++] = s.pending_word;
        s.pending_b = false;
    }
    if (!s.dem_valid) {
        // No output: zero samples, still in their word pairs with the sample marker.
        bool first = true;
        for (; at < words.size(); ++at, first = !first) words[at] = first ? 1u : 0u;
        // A sample cut after its first word owes its second to the next buffer.
        s.pending_b = !first;
        s.pending_word = 0;
        return;
    }
    const size_t samples = (words.size() - at + 1) / 2;
    constexpr float kScale = static_cast<float>(kNominal8 / kNominal16);
    s.demod_samples(s.dem_rate / 2, samples, [&](const float* re, const float* im, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            const uint32_t q = s8(-im[i] * kScale);
            words[at++] = (uint32_t{s8(re[i] * kScale)} << 24) | (q << 16) | 1u;
            if (at == words.size()) {
                s.pending_b = true;
                s.pending_word = q;
                return;
            }
            words[at++] = q;
        }
    });
}

void SignalSource::fill_adc(std::span<uint32_t> words) {
    State& s = *state_;
    if (!s.adc_valid) {
        std::fill(words.begin(), words.end(), 0u);
        return;
    }
    size_t at = 0;
    while (at < words.size()) {
        const size_t n = std::min(kBlock, 2 * (words.size() - at));
        s.adc_block(n);
        for (size_t i = 0; i < n; i += 2) {
            const auto a = static_cast<uint16_t>(static_cast<int16_t>(round_int(sat16(s.block_re[i]))));
            const auto b = static_cast<uint16_t>(static_cast<int16_t>(round_int(sat16(s.block_re[i + 1]))));
            words[at++] = uint32_t{a} | (uint32_t{b} << 16);
        }
    }
}

void SignalSource::fill_bits(std::span<std::byte> bytes) {
    State& s = *state_;
    const bool decoding = s.aligned && !s.view.simulator.on;
    if (!decoding) {
        for (size_t i = 0; i < bytes.size(); i += 8) {
            const uint64_t x = s.bit_rng.next();
            for (size_t k = 0; k < 8 && i + k < bytes.size(); ++k) bytes[i + k] = static_cast<std::byte>(x >> (8 * k));
        }
        const double bit_rate = s.view.symbol_clock * bits_per_symbol(s.view.modulation);
        if (s.dem_valid && bit_rate > 0) s.advance_time(static_cast<double>(bytes.size()) * 8 / bit_rate, -1, 0);
        return;
    }
    Run& h = s.runs[static_cast<size_t>(s.held)];
    const int bps = bits_per_symbol(h.carrier.modulation);
    const double ebn0 = std::pow(10.0, h.carrier.ebn0_db / 10);
    const double ber = 0.5 * std::erfc(std::sqrt(ebn0));
    const auto threshold = static_cast<uint64_t>(std::ldexp(std::min(ber, 0.5), 64));
    // The bits go out symbol by symbol from the held carrier's current symbol; pause symbols
    // carry none.
    int64_t n = h.symbol + (h.frac > 0 ? 1 : 0);
    const int64_t first = h.symbol;
    int64_t slot = h.bursting ? floor_mod(n, h.carrier.period_symbols) : 0;
    for (std::byte& out : bytes) {
        unsigned byte = 0;
        for (int got = 0; got < 8; got += bps) {
            if (h.bursting && slot >= h.carrier.burst_symbols) {
                n += h.carrier.period_symbols - slot;
                slot = 0;
            }
            unsigned bits = State::data_bits_of(h.data_seed, n, h.carrier.modulation);
            for (int b = 0; b < bps; ++b)
                if (s.bit_rng.next() < threshold) bits ^= 1u << b;
            byte = (byte << bps) | bits;
            ++n;
            if (h.bursting && ++slot == h.carrier.period_symbols) slot = 0;
        }
        out = static_cast<std::byte>(byte);
    }
    const int64_t symbols = n - first;
    s.advance_time((static_cast<double>(symbols) - h.frac) / (h.carrier.symbol_rate * s.dem_time_scale), s.held, symbols);
}

}  // namespace rivak

/*
 * Derives the demodulator's tuning from register contents: the sampling clock and the local
 * oscillator from the synthesizers' words, each scene carrier's position on the ADC axis, and the
 * carrier the loop holds near the NCO. receive() recomputes all of this from the current state on
 * each call and caches nothing, so nco_readback() and state() reflect the latest writes. A bus
 * read of the NCO read-back register reaches nco_readback() through read_nco.
 */
#include "tuning/carrier_model.h"

#include <cmath>


namespace rivak {

namespace {
constexpr uint32_t kNcoReadback = 11;   // Dem+44 (read)
constexpr uint32_t kInputSelect = 40;   // Dem+160 (write)
constexpr double kTwo32 = 4294967296.0;
constexpr double kReference = 10e6;     // both synthesizers' reference

// Divider N = 8 B + A of a synthesizer's N word, A in a field of a_bits from bit 2.
double divider(uint32_t n_word, uint32_t a_mask) {
    // B is taken from bits 8-20 and A from bit 2 under a_mask; for example, B = 100 and A = 5 give
    // N = 805.
    return 8.0 * ((n_word >> 8) & 0x1FFFu) + ((n_word >> 2) & a_mask);
}
double reference_divider(uint32_t r_word) { return (r_word >> 2) & 0x3FFFu; }

// x within [0, fs).
double wrapped(double x, double fs) { return x - fs * std::floor(x / fs); }
}  // namespace

CarrierModel::CarrierModel(RegisterBus& bus, uint32_t dem_index, uint8_t convertor_type,
                           const SynthesizerModel& synthesizers)
    : bus_(bus), dem_(dem_index), convertor_type_(convertor_type), synthesizers_(synthesizers) {
    bus.on_read(dem_index + kNcoReadback, &read_nco, this);
}

double CarrierModel::sample_clock() const {
    // The S loop runs at twice the output: fs = N x 10 MHz / R / 2.
    const SynthesizerState s = synthesizers_.s_state();
    const double r = reference_divider(s.r);
    const double n = divider(s.n, 0x1F);
    // A zero divider in either word yields 0, which receive() treats as no clock. For example, N =
    // 112 and R = 3 give 112 x 10 MHz / 3 / 2 = 186.67 MHz.
    return r > 0.0 && n > 0.0 ? n * kReference / r / 2.0 : 0.0;
}

double CarrierModel::local_oscillator() const {
    const SynthesizerState l = synthesizers_.l_state();
    if (!l.locked) return 0.0;
    if (convertor_type_ != 4) {
        const double r = reference_divider(l.r);
        return r > 0.0 ? divider(l.n, 0x3F) * kReference / r : 0.0;
    }
    // Fractional-N: VCO = 10 MHz / R x (Nint + Nfrac / 2^24), then the output divider.
    const FractionalState& f = synthesizers_.fractional_state();
    const double r = f.value[2] & 0x3FFFu;
    const double output_divider = f.vco[2] & 0x3Fu;
    if (r == 0.0 || output_divider == 0.0) return 0.0;  // no reference, or the output muted
    // Nfrac is counted in units of 2^-24, so value[4] = 8388608 adds half a step to Nint.
    return kReference / r * (f.value[3] + f.value[4] / 16777216.0) / output_divider;
}

std::optional<double> CarrierModel::position(const SceneCarrier& c, double lo) const {
    // A type-4 convertor's board switches between its inputs; the others see both.
    const bool switched = convertor_type_ == 4 && bus_.write_count(dem_ + kInputSelect) > 0;
    const bool direct = (bus_.written(dem_ + kInputSelect) & 1u) != 0;
    if (c.input == Input::Intermediate) {
        if (switched && !direct) return std::nullopt;
        return c.hz;
    }
    if ((switched && direct) || lo <= 0.0) return std::nullopt;
    // LO minus the carrier must fall within 140 MHz +- 20 MHz. For example, with an LO of 1140
    // MHz, carriers from 980 to 1020 MHz pass and are placed at -160 to -120 MHz.
    if (std::fabs(lo - c.hz - kIntermediateHz) > kIntermediateHalfWidthHz) return std::nullopt;
    return c.hz - lo;
}

CarrierModel::Reception CarrierModel::receive() const {
    Reception in;
    in.fs = sample_clock();
    if (in.fs <= 0.0) return in;
    in.lo = local_oscillator();
    // The 32-bit word is a fraction of fs: a word of 2^30 gives fs/4.
    in.nco_hz = nco_word_ * in.fs / kTwo32;
    // Because the search starts at the capture range, a carrier more than 500 kHz away is never
    // chosen; with <=, a later carrier at equal distance replaces an earlier one.
    double nearest = kCaptureHz;
    for (const SceneCarrier& c : scene_) {
        const auto at_unwrapped = position(c, in.lo);
        if (!at_unwrapped) continue;
        const double at = wrapped(*at_unwrapped, in.fs);
        const double gap = std::fabs(at - in.nco_hz);
        // Distance is measured around a circle of width fs, so a carrier just below fs and an NCO
        // just above 0 count as close.
        const double distance = std::fmin(gap, in.fs - gap);
        if (distance <= nearest) {
            nearest = distance;
            in.carrier = &c;
            in.carrier_nco_hz = at;
        }
    }
    return in;
}

uint32_t CarrierModel::nco_readback() const {
    const Reception in = receive();
    if (in.carrier == nullptr) return nco_word_;
    // carrier_nco_hz lies in [0, fs), so the read-back is the held carrier's own position
    // expressed on the NCO word's scale.
    return static_cast<uint32_t>(static_cast<uint64_t>(std::llround(in.carrier_nco_hz / in.fs * kTwo32)));
}

uint32_t CarrierModel::read_nco(void* ctx, uint32_t) { return static_cast<const CarrierModel*>(ctx)->nco_readback(); }

CarrierState CarrierModel::state() const {
    const Reception in = receive();
    CarrierState s;
    s.sample_clock_hz = in.fs;
    s.lo_hz = in.lo;
    s.nco_word = nco_word_;
    s.nco_readback = nco_readback();
    if (in.carrier != nullptr) s.carrier_hz = in.carrier->hz;
    return s;
}

}  // namespace rivak

#include "demod/demodulator_model.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "dma/dma_master_model.h"
#include "base/bank_indexes.h"
#include "base/board_clock.h"
#include "base/board_lock.h"

namespace rivak {

namespace {

// Program-map registers, as indexes from the demodulator bank.
constexpr uint32_t kCarrierWord = 0x10;
constexpr uint32_t kClockError = 0x20;
constexpr uint32_t kPacketReset = 0x24;
constexpr uint32_t kDecimation = 0x50;
constexpr uint32_t kFilterTap = 0x60;
constexpr uint32_t kClockWord = 0x70;
constexpr uint32_t kCorrelator = 0x80;
constexpr uint32_t kSecondThreshold = 0x90;
constexpr uint32_t kSecondGain = 0xA0;
constexpr uint32_t kPacketDelay = 0xB0;
constexpr uint32_t kPhaseTable = 0xC0;
constexpr uint32_t kFrequencyTable = 0xC1;
constexpr uint32_t kAmplitudeTable = 0xC2;
constexpr uint32_t kModulationWord = 0xD0;
constexpr uint32_t kClockMode = 0xE0;
constexpr uint32_t kIqControl = 0xF0;
constexpr uint32_t kResetE = 0x7FD;
constexpr uint32_t kProgramWrites[] = {kPacketReset, kDecimation,     kClockWord,
                                       kCorrelator,    kPacketDelay, kPhaseTable,     kFrequencyTable,
                                       kAmplitudeTable, kModulationWord, kClockMode,  kIqControl};

// The library's registers that share the demodulator (indexes from the bank).
constexpr uint32_t kLibraryNco = 2;        // Dem+8, also the RAM table's data register
constexpr uint32_t kFirstGain = 0;         // Dem+0
constexpr uint32_t kLibrarySecondGain = 18;  // Dem+72
constexpr uint32_t kLibrarySecondControl = 20;  // Dem+80
constexpr uint32_t kSimulatorControl = 25;   // Dem+100
constexpr uint32_t kProgramSimulatorControl = 0x31;
constexpr uint32_t kInputSelect = 40;        // Dem+160
constexpr uint32_t kDmaControl = 3;          // control block (absolute index)

constexpr double kTwo32 = 4294967296.0;
constexpr double kTwo26 = 67108864.0;

// Loop bands of the modulation word: the carrier loop pulls in this share of the clock, twice.
constexpr double kLoopBand[] = {1.0 / 12, 1.0 / 25, 1.0 / 50, 1.0 / 100};
// The matched filter needs the carrier's rate this close to the clock; the clock loop closer.
constexpr double kRateTolerance = 0.05;
constexpr double kClockPull = 0.01;
// Below this Eb/N0 the loops do not hold.
constexpr double kLockEbN0 = 2.0;
// The automatic second stage brings the band's power to this level (dB full scale).
constexpr double kNominalOutputDb = -8.0;
// The scene's levels are what the ADC sees while the first stage attenuates this much.
constexpr double kSceneAttenuationDb = 10.0;

double wrapped_signed(double x, double fs) {
    if (fs <= 0) return x;
    double w = x - fs * std::floor(x / fs);  // [0, fs)
    if (w > fs / 2) w -= fs;
    return w;
}

double power(double db) { return std::pow(10.0, db / 10.0); }
double decibels(double p) { return p > 0 ? 10.0 * std::log10(p) : -300.0; }

double total_db(const SignalScene& scene) {
    double p = power(scene.noise_floor_db);
    for (const SceneCarrier& c : scene.carriers) p += power(c.level_db);
    return decibels(p);
}

uint32_t signed16(double v) {
    return static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(std::clamp(std::nearbyint(v), -32768.0, 32767.0))));
}

}  // namespace

DemodulatorModel::DemodulatorModel(RegisterBus& bus, Model model, SignalScene scene, CarrierModel& carrier,
                                   GainModel& gain, SignalSimulatorModel& simulator, DmaMaster& dma)
    : bus_(bus),
      dem_(bank_indexes(model).dem),
      model_(model),
      scene_(std::move(scene)),
      reference_input_db_(total_db(default_scene())),
      carrier_(carrier),
      gain_(gain),
      simulator_(simulator),
      dma_(dma) {
    carrier_.set_scene(scene_.carriers);
    gain_.set_feed(this);
    for (const uint32_t offset : kProgramWrites) bus.on_write(dem_ + offset, &write_register, this);
    if (model == Model::E) bus.on_write(dem_ + kResetE, &write_register, this);
    bus.on_read(dem_ + kClockError, &read_clock_error, this);
    bus.on_read(dem_ + kCorrelator, &read_lock, this);
    bus.on_read(dem_ + kPacketDelay, &read_carrier_error, this);
    // The carrier word shares +0x10 with the library's pack table port, the filter taps +0x60
    // with its first equalizer tap: tables of many writes, so only marked.
    share(dem_ + kCarrierWord, false);
    share(dem_ + kFilterTap, false);
    share(dem_ + kLibraryNco, false);  // the RAM table's data: a million writes, so only marked
    share(dem_ + kLibrarySecondGain, true);
    share(dem_ + kLibrarySecondControl, true);
    share(dem_ + kSecondThreshold, true);
    share(dem_ + kSecondGain, true);
    share(dem_ + kSimulatorControl, true);
    share(dem_ + kProgramSimulatorControl, true);
    share(dem_ + kInputSelect, true);
    share(kDmaControl, true);
    packets_since_ = clock_seconds();
    commit();
}

void DemodulatorModel::share(uint32_t index, bool commit) {
    for (const Shared& s : shared_)
        if (s.index == index) return;  // shared already: its first terms stand
    Shared& s = add_share(index, bus_.write_handler(index), commit);
    bus_.on_write(index, &write_shared, &s);
}

DemodulatorModel::Shared& DemodulatorModel::add_share(uint32_t index, RegisterBus::WriteHandler owner, bool commit) {
    return shared_.emplace_back(Shared{this, index, owner, commit});
}

RegisterBus::WriteHandler DemodulatorModel::share_first_gain(RegisterBus::WriteHandler owner) {
    Shared& s = add_share(dem_ + kFirstGain, owner, true);
    return {&write_shared, &s};
}

void DemodulatorModel::write_shared(void* ctx, uint32_t index, uint32_t value) {
    const Shared& s = *static_cast<const Shared*>(ctx);
    DemodulatorModel* const self = s.self;
    s.owner(index, value);
    if (index == self->dem_ + kLibraryNco || index == self->dem_ + kCarrierWord) {
        self->carrier_.set_nco_word(value);
    } else if (index == self->dem_ + kFilterTap) {
        const uint32_t tap = value >> 16;
        if (tap < self->state_.filter.size()) self->state_.filter[tap] = static_cast<uint16_t>(value);
        ++self->state_.filter_writes;
    }
    self->mark();
    if (s.commit) self->commit(index == kDmaControl);
}

void DemodulatorModel::write_register(void* ctx, uint32_t index, uint32_t value) {
    auto* self = static_cast<DemodulatorModel*>(ctx);
    DemodulatorState& s = self->state_;
    const uint32_t offset = index - self->dem_;
    // Only the clock, the decimation, the modulation and the IQ word change what the demodulator
    // receives (and so the view and the packet rate); the tables, the correlator and the counter's
    // registers do not, and while the DMA engine is stopped their thousands of writes at set-up
    // need not each recompute it. A running engine takes such a write as the moment to catch up
    // with whatever else moved, unless nothing can have moved since its last write here.
    const bool retake = offset == kClockWord || offset == kDecimation || offset == kModulationWord ||
                        offset == kIqControl || (self->dma_.running() && self->reception_may_have_moved());
    // The packets counted so far at the rate before the change (or before a reset).
    if (retake || offset == kPacketReset) self->advance_packets();
    switch (offset) {
    case kPacketReset:
        if (value == 2) {
            self->packets_ = 0;
            ++s.packet_resets;
        } else if (value == 3 && self->model_ == Model::M1) {
            ++s.reset_register_writes;
        }
        break;
    case kResetE:
        ++s.reset_register_writes;
        break;
    case kClockWord:
    case kDecimation: {
        (offset == kClockWord ? self->clock_word_ : self->decimation_word_) = value;
        if (self->clock_word_ && self->decimation_word_) {
            // c = clock x 8 x Kdec; the word's bits 0-25 hold 2^26 c / fs.
            const double nco = static_cast<double>(*self->clock_word_ & 0x3FFFFFFu);
            const double kdec = static_cast<double>((*self->decimation_word_ & 0xFFFFu) + 1);
            const double fs = self->carrier_.sample_clock() > 0 ? self->carrier_.sample_clock() : kAdcClock;
            s.symbol_clock = std::min(nco * fs / kTwo26 / (8.0 * kdec), kMaxSymbolRate);
            self->dma_.set_register_symbol_rate(s.symbol_clock);
        }
        break;
    }
    case kCorrelator:
        s.correlator[((value >> 8) & 0x3F) + ((value & 0x4000u) != 0 ? 64 : 0)] = value;
        ++s.correlator_writes;
        break;
    case kPacketDelay:
        s.packet_delay_word = value;
        break;
    case kPhaseTable:
    case kFrequencyTable:
    case kAmplitudeTable: {
        const uint32_t t = offset - kPhaseTable;
        s.tables[t][(value >> 16) & 0x3FF] = static_cast<uint16_t>(value);
        ++s.table_writes[t];
        break;
    }
    case kModulationWord:
        s.modulation_word = value;
        self->dma_.set_bits_per_symbol((value & 4u) != 0 ? 2 : 1);
        break;
    case kClockMode:
        s.clock_mode = value;
        break;
    case kIqControl:
        s.iq_word = value;
        break;
    default:
        break;
    }
    if (retake) {
        self->mark();
        self->seen_fs_ = self->carrier_.sample_clock();
        self->seen_lo_ = self->carrier_.local_oscillator();
    }
    self->seen_writes_ = self->bus_.writes();
    self->commit(offset == kIqControl);
    // The capture starts (or one more one-shot buffer is armed) with the view in force.
    if (offset == kIqControl) self->dma_.set_iq_word(value);
}

// Other models leave some changes only marked, and some not even that (a simulator's table); the
// oscillators move with no write at all (a synthesizer locks a while after its last word). So the
// reception may have moved since this model's last write unless that write was the bus's last one
// and the oscillators stand where they stood when the reception was last taken.
bool DemodulatorModel::reception_may_have_moved() const {
    return dirty_ || bus_.writes() != seen_writes_ + 1 || carrier_.sample_clock() != seen_fs_ ||
           carrier_.local_oscillator() != seen_lo_;
}

// ---- what the demodulator sees ----

DemodulatorModel::Reception DemodulatorModel::receive() const {
    Reception in;
    in.fs = carrier_.sample_clock();
    in.clock = state_.symbol_clock > 0 ? state_.symbol_clock : kDefaultSymbolRate;
    if (in.fs <= 0) return in;
    const double lo = carrier_.local_oscillator();
    in.nco_hz = wrapped_signed(carrier_.nco_word() * in.fs / kTwo32, in.fs);

    // The levels at the ADC follow the first stage: the scene's are those at its reference.
    const double shift = kSceneAttenuationDb - gain_.attenuation_db();
    const double noise_band = power(scene_.noise_floor_db + shift) * std::min(1.0, 2.0 * in.clock / (in.fs / 2));
    double band = noise_band;

    const uint32_t word = state_.modulation_word;
    const bool carrier_tracking = (word & 8u) == 0;
    const bool clock_tracking = (word & 16u) == 0;
    const Modulation demodulating = modulation();
    const double pull_in = in.clock * kLoopBand[word & 3u] * 2.0;
    double nearest = pull_in;
    const bool simulating = simulator_.state().on;

    for (const SceneCarrier& c : scene_.carriers) {
        const auto at = carrier_.position(c, lo);
        if (!at) continue;
        ReceivedCarrier r;
        r.carrier = c;
        r.carrier.level_db = c.level_db + shift;
        r.position_hz = wrapped_signed(*at, in.fs);
        r.offset_hz = wrapped_signed(r.position_hz - in.nco_hz, in.fs);
        if (simulating) continue;  // the simulator takes the place of the inputs
        if (std::fabs(r.offset_hz) < in.clock) {
            band += power(r.carrier.level_db);
        }
        const bool loops_can_hold = carrier_tracking && c.modulation == demodulating &&
                                    std::fabs(c.symbol_rate - in.clock) <= kRateTolerance * in.clock &&
                                    c.ebn0_db >= kLockEbN0;
        if (loops_can_hold && std::fabs(r.offset_hz) <= nearest) {
            nearest = std::fabs(r.offset_hz);
            in.held = static_cast<int>(in.carriers.size());
        }
        in.carriers.push_back(r);
    }
    if (simulating) in.carriers.clear();
    if (in.held >= 0) {
        ReceivedCarrier& h = in.carriers[static_cast<size_t>(in.held)];
        h.carrier_held = true;
        h.clock_held = clock_tracking && std::fabs(h.carrier.symbol_rate - in.clock) <= kClockPull * in.clock;
    }
    in.band_db = decibels(band);
    return in;
}

double DemodulatorModel::input_db() const {
    // The first stage's detector sits at the board's input, ahead of the convertor's filters:
    // it sees every carrier of the scene and the noise.
    return total_db(scene_);
}

double DemodulatorModel::input_over_reference_db() const { return input_db() - reference_input_db_; }

double DemodulatorModel::second_stage_gain_db() const { return automatic_second_gain_db(receive().band_db); }

double DemodulatorModel::automatic_second_gain_db(double band_db) {
    return std::clamp(kNominalOutputDb - band_db, 0.0, GainModel::kMaxSecondGainDb);
}

Modulation DemodulatorModel::modulation() const {
    // Bit 2 of the modulation word; QPSK until the word is first written.
    return (state_.modulation_word & 4u) != 0 || state_.modulation_word == 0 ? Modulation::Qpsk : Modulation::Bpsk;
}

double DemodulatorModel::input_bit_error_rate() const {
    const Reception in = receive();
    if (in.held < 0) return 0.5;
    const double ebn0 = std::pow(10.0, in.carriers[static_cast<size_t>(in.held)].carrier.ebn0_db / 10.0);
    return 0.5 * std::erfc(std::sqrt(ebn0));
}

double DemodulatorModel::packets_per_second() const {
    const Reception in = receive();
    if (in.held < 0) return 0;
    const SceneCarrier& c = in.carriers[static_cast<size_t>(in.held)].carrier;
    return c.period_symbols > 0 ? c.symbol_rate / c.period_symbols : 0.0;
}

// ---- measurements ----

double DemodulatorModel::jitter() {
    // xorshift64*: a small, reproducible spread in [-1, 1).
    noise_ ^= noise_ >> 12;
    noise_ ^= noise_ << 25;
    noise_ ^= noise_ >> 27;
    return static_cast<double>((noise_ * 0x2545F4914F6CDD1Dull) >> 11) / 4503599627370496.0 - 1.0;
}

void DemodulatorModel::advance_packets() {
    const double now = clock_seconds();
    packets_ += std::max(0.0, now - packets_since_) * packets_per_second();
    packets_since_ = now;
}

uint32_t DemodulatorModel::unique_word_length() const {
    // The correlator's threshold is (length - 1) x 1.16: the frequency detector's span follows.
    uint32_t porog = 0;
    for (const uint32_t entry : state_.correlator) porog = std::max(porog, (entry >> 16) & 0xFFu);
    if (porog == 0) return 64;
    return std::max<uint32_t>(10, static_cast<uint32_t>(std::lround(porog / 1.16)) + 1);
}

uint32_t DemodulatorModel::lock_word() const {
    const Reception in = receive();
    uint32_t carrier = 60, clock = static_cast<uint8_t>(int8_t{-20});
    if (in.held >= 0) {
        const ReceivedCarrier& h = in.carriers[static_cast<size_t>(in.held)];
        carrier = static_cast<uint32_t>(std::clamp(160.0 + 6.0 * h.carrier.ebn0_db, 150.0, 255.0));
        if (h.clock_held) clock = static_cast<uint32_t>(std::clamp(20.0 + 3.0 * h.carrier.ebn0_db, 16.0, 127.0));
    }
    return carrier << 24 | clock << 16 | (gain_.attenuator_code() & 0x7Fu);
}

uint32_t DemodulatorModel::clock_error_word() {
    advance_packets();
    const Reception in = receive();
    double d = 40.0 * jitter();
    if (in.held >= 0 && in.carriers[static_cast<size_t>(in.held)].clock_held) {
        const double rate = in.carriers[static_cast<size_t>(in.held)].carrier.symbol_rate;
        d = (rate - in.clock) * 65536.0 * 16.0 / in.clock + 4.0 * jitter();
    }
    const auto packets = static_cast<uint32_t>(static_cast<uint64_t>(packets_) & 0xFFFFu);
    return packets << 16 | signed16(d);
}

uint32_t DemodulatorModel::carrier_error_word() const {
    const Reception in = receive();
    if (in.held < 0) return 0;
    const double offset = in.carriers[static_cast<size_t>(in.held)].offset_hz;
    const double span = 2.0 * unique_word_length() - 2.0;
    return signed16(offset * 64.0 * 16.0 * span / in.clock) << 16;
}

uint32_t DemodulatorModel::read_clock_error(void* ctx, uint32_t) {
    auto* self = static_cast<DemodulatorModel*>(ctx);
    self->commit();
    return self->clock_error_word();
}

uint32_t DemodulatorModel::read_lock(void* ctx, uint32_t) {
    auto* self = static_cast<DemodulatorModel*>(ctx);
    self->commit(true);
    return self->lock_word();
}

uint32_t DemodulatorModel::read_carrier_error(void* ctx, uint32_t) {
    auto* self = static_cast<DemodulatorModel*>(ctx);
    self->commit();
    return self->carrier_error_word();
}

// ---- the view ----

ReceiverView DemodulatorModel::view(const Reception& in) const {
    ReceiverView v;
    if (in.fs > 0) v.fs = in.fs;
    v.noise_floor_db = scene_.noise_floor_db + kSceneAttenuationDb - gain_.attenuation_db();
    v.symbol_clock = in.clock;
    v.modulation = modulation();
    v.carriers = in.carriers;
    v.nco_hz = in.nco_hz;
    v.pause_removal = (state_.iq_word & 0x40u) != 0;
    // The output moves with the gain the stage applies (by hand, or at another threshold, or
    // held to its limit) over the gain its loop would choose at the nominal threshold.
    const double automatic = automatic_second_gain_db(in.band_db);
    v.output_scale = std::pow(10.0, (gain_.applied_second_gain_db(automatic) - automatic) / 20.0);
    const std::span<const uint16_t> table = simulator_.replayed();
    if (!table.empty() && in.fs > 0) {
        v.simulator.on = true;
        v.simulator.samples.assign(table.begin(), table.end());
        v.simulator.rate = in.fs / simulator_.state().divider;
        // A real waveform on a real oscillator: both images carry it; the one nearer the NCO counts.
        const double up = wrapped_signed(simulator_.oscillator_fraction() * in.fs, in.fs);
        const double down = wrapped_signed(-up, in.fs);
        v.simulator.position_hz = std::fabs(wrapped_signed(up - in.nco_hz, in.fs)) <=
                                          std::fabs(wrapped_signed(down - in.nco_hz, in.fs))
                                      ? up
                                      : down;
    }
    return v;
}

void DemodulatorModel::commit(bool force) {
    if (!dirty_ && !force) return;
    // The view feeds the DMA engine only. While it is stopped a change stays marked and is taken
    // when it starts (its control write forces a commit), so that long runs of writes to a shared
    // register (the RAM table through Dem+8) do not each recompute what the inputs carry.
    if (!force && !dma_.running()) return;
    dirty_ = false;
    dma_.set_view(view(receive()));
}

DemodulatorState DemodulatorModel::state() const {
    DemodulatorState s = state_;
    s.carrier_word = carrier_.nco_word();
    const Reception in = receive();
    s.nco_hz = in.nco_hz;
    if (in.held >= 0) {
        s.held_hz = in.carriers[static_cast<size_t>(in.held)].carrier.hz;
        s.clock_held = in.carriers[static_cast<size_t>(in.held)].clock_held;
    }
    return s;
}

std::optional<DemodulatorState> Demodulator::state(uint32_t index) {
    return query_board<DemodulatorState>(index, [](Board& board) { return board.demodulator().state(); });
}

}  // namespace rivak

/*
 * Models the two word synthesizers behind the serial bank and, on a board of convertor type 4, a
 * register-addressed fractional synthesizer on the L path. WordSynthesizer sorts each 24-bit word
 * by its two low bits into R, N or control, and reports lock once all three are present, the
 * dividers are usable and the settle time has passed. SynthesizerModel installs one of two layouts
 * by model: model E takes whole words and reads them back with taken and locked bits, while models
 * M1 and M shift in one bit per write and act on a latch write.
 */
#include "devices/synthesizer_model.h"

#include "base/board_clock.h"

namespace rivak {

namespace {
constexpr uint32_t kTaken = 1u << 31;
constexpr uint32_t kLocked = 1u << 24;
constexpr uint32_t kWordMask = 0xFFFFFF;

// S: R 01, N 10 (A in bits 2-6), control 00. L: R 00, N 01 (A in bits 2-7), function 10.
constexpr WordSynthesizer::Format kSFormat{1, 2, 0, 0x1F};
constexpr WordSynthesizer::Format kLFormat{0, 1, 2, 0x3F};

// Register indexes in the serial bank.
constexpr uint32_t kSelectE = 0, kSWordE = 1, kLWordE = 2;                        // model E
constexpr uint32_t kSData = 0, kSLatch = 1, kLData = 8, kLLatch = 9, kSelect = 10;  // models M1, M

bool refused(SynthesizerFault fault, SynthesizerFault kind) { return fault == kind; }
}  // namespace

// ---- WordSynthesizer ----

bool WordSynthesizer::take(uint32_t word, double now) {
    // Example: 0x00012346 has code 2, which is N for S and the function word for L.
    word &= kWordMask;
    const uint32_t code = word & 3u;
    const SynthesizerFault f = settings_.fault;
    if (code == format_.r_code) {
        if (refused(f, SynthesizerFault::RefusesR)) return false;
        r_ = word;
        have_r_ = true;
    } else if (code == format_.n_code) {
        if (refused(f, SynthesizerFault::RefusesN)) return false;
        n_ = word;
        have_n_ = true;
    } else if (code == format_.control_code) {
        if (refused(f, SynthesizerFault::RefusesControl)) return false;
        control_ = word;
        have_control_ = true;
    } else {
        // A word that matches no code, or one refused by a fault, changes neither words_ nor the
        // lock timer.
        return false;  // no such word
    }
    ++words_;
    // Every new word pulls the loop out of lock for a while.
    lock_at_ = now + settings_.lock_us * 1e-6;
    return true;
}

bool WordSynthesizer::can_make() const {
    // The dual-modulus prescaler needs A <= B, and neither divider may be 0.
    const uint32_t r = (r_ >> 2) & 0x3FFFu;
    const uint32_t a = (n_ >> 2) & format_.a_mask;
    const uint32_t b = (n_ >> 8) & 0x1FFFu;
    return r != 0 && b != 0 && a <= b;
}

bool WordSynthesizer::locked(double now) const {
    return settings_.fault != SynthesizerFault::NeverLocks && have_r_ && have_n_ && have_control_ &&
           can_make() && now >= lock_at_;
}

SynthesizerState WordSynthesizer::state(double now) const {
    return {r_, n_, control_, words_, malformed_, locked(now)};
}

// ---- FractionalSynthesizer ----

bool FractionalSynthesizer::write(uint32_t address, uint32_t data, double now) {
    const SynthesizerFault f = settings_.fault;
    // Any fault other than NeverLocks refuses every write. NeverLocks accepts writes, but locked()
    // below requires fault None, so the device never locks.
    if (f != SynthesizerFault::None && f != SynthesizerFault::NeverLocks) return false;
    // Example: address 0x45 lands on register 5.
    address &= 0x3Fu;
    state_.value[address] = data & kWordMask;
    ++state_.writes[address];
    // A write to register 5 also fills one of 16 vco slots: bits 3-6 choose the slot and bits 7-15
    // give its value.
    if (address == 5) state_.vco[(data >> 3) & 0xFu] = (data >> 7) & 0x1FFu;
    lock_at_ = now + settings_.lock_us * 1e-6;
    return true;
}

bool FractionalSynthesizer::locked(double now) const {
    // Locked once it has its divider (integer and fractional part).
    return settings_.fault == SynthesizerFault::None && state_.writes[3] != 0 && state_.writes[4] != 0 &&
           now >= lock_at_;
}

// ---- SynthesizerModel ----

SynthesizerModel::SynthesizerModel(RegisterBus& bus, uint32_t aux, Model model, const DeviceSettings& settings)
    : fractional_l_(settings.convertor_type == 4),
      s_(kSFormat, settings.s_synthesizer),
      l_(kLFormat, settings.l_synthesizer),
      fractional_(settings.l_synthesizer) {
    // The two layouts are exclusive. Model E gets readable word registers, and the other models
    // get write-only data, latch and select registers.
    if (model == Model::E) {
        bus.on_write(aux + kSelectE, &write_select_e, this);
        bus.on_write(aux + kSWordE, &write_s_word, this);
        bus.on_read(aux + kSWordE, &read_s_word, this);
        bus.on_write(aux + kLWordE, &write_l_word, this);
        bus.on_read(aux + kLWordE, &read_l_word, this);
    } else {
        bus.on_write(aux + kSData, &write_s_data, this);
        bus.on_write(aux + kSLatch, &write_s_latch, this);
        bus.on_write(aux + kLData, &write_l_data, this);
        bus.on_write(aux + kLLatch, &write_l_latch, this);
        bus.on_write(aux + kSelect, &write_select, this);
    }
}

SynthesizerState SynthesizerModel::s_state() const { return s_.state(clock_seconds()); }

SynthesizerState SynthesizerModel::l_state() const {
    const double now = clock_seconds();
    SynthesizerState state = l_.state(now);
    // On a type-4 board the L report keeps the word synthesizer's words and counts, but takes its
    // lock from the fractional synthesizer.
    if (fractional_l_) state.locked = fractional_.locked(now);
    return state;
}

// Model E: 4 written to the first register of the bank selects the fractional synthesizer.
void SynthesizerModel::write_select_e(void* ctx, uint32_t, uint32_t value) {
    // Every write of exactly 4 calls select(), and every other value is ignored.
    if (value == 4) static_cast<SynthesizerModel*>(ctx)->fractional_.select();
}

void SynthesizerModel::write_s_word(void* ctx, uint32_t, uint32_t value) {
    auto& m = *static_cast<SynthesizerModel*>(ctx);
    // The readback keeps the word as written even when take() refuses it. s_taken_ records the
    // outcome.
    m.s_word_ = value & kWordMask;
    m.s_taken_ = m.s_.take(value, clock_seconds());
}

uint32_t SynthesizerModel::read_s_word(void* ctx, uint32_t) {
    auto& m = *static_cast<SynthesizerModel*>(ctx);
    return m.s_word_ | (m.s_taken_ ? kTaken : 0u) | (m.s_.locked(clock_seconds()) ? kLocked : 0u);
}

void SynthesizerModel::write_l_word(void* ctx, uint32_t, uint32_t value) {
    auto& m = *static_cast<SynthesizerModel*>(ctx);
    const double now = clock_seconds();
    // On a type-4 board the word is (register address << 24) | data.
    m.l_word_ = m.fractional_l_ ? value & 0x3FFFFFFFu : value & kWordMask;
    m.l_taken_ = m.fractional_l_ ? m.fractional_.write(value >> 24, value & kWordMask, now) : m.l_.take(value, now);
}

uint32_t SynthesizerModel::read_l_word(void* ctx, uint32_t) {
    auto& m = *static_cast<SynthesizerModel*>(ctx);
    const double now = clock_seconds();
    const bool locked = m.fractional_l_ ? m.fractional_.locked(now) : m.l_.locked(now);
    // Bit 24 of the stored word is cleared so that the locked bit reflects only the synthesizer. A
    // type-4 word can carry an address bit in that position.
    return (m.l_word_ & ~kLocked) | (m.l_taken_ ? kTaken : 0u) | (locked ? kLocked : 0u);
}

void SynthesizerModel::write_s_data(void* ctx, uint32_t, uint32_t value) {
    auto& p = static_cast<SynthesizerModel*>(ctx)->s_port_;
    // Each bit enters from the right, so the first bit written ends up as the most significant bit
    // of the word.
    p.shift = (p.shift << 1) | (value & 1u);
    ++p.bits;
}

void SynthesizerModel::write_l_data(void* ctx, uint32_t, uint32_t value) {
    auto& p = static_cast<SynthesizerModel*>(ctx)->l_port_;
    p.shift = (p.shift << 1) | (value & 1u);
    ++p.bits;
}

void SynthesizerModel::write_s_latch(void* ctx, uint32_t, uint32_t value) {
    auto& m = *static_cast<SynthesizerModel*>(ctx);
    m.latch(m.s_port_, m.s_, value);
}

void SynthesizerModel::write_l_latch(void* ctx, uint32_t, uint32_t value) {
    auto& m = *static_cast<SynthesizerModel*>(ctx);
    m.latch(m.l_port_, m.l_, value);
}

void SynthesizerModel::write_select(void* ctx, uint32_t, uint32_t value) {
    if (value & 1u) static_cast<SynthesizerModel*>(ctx)->fractional_.select();
}

// Example: 24 data writes followed by a latch of 0 hand one word to take(). A latch of 1 first
// opens a frame, and the 32 bits shifted after it must have bits 0 and 31 clear, giving the
// address in bits 25-30 and the data in bits 1-24.
void SynthesizerModel::latch(SerialPort& port, WordSynthesizer& synthesizer, uint32_t value) {
    const double now = clock_seconds();
    if (value & 1u) {  // a register frame begins
        // Opening a frame also discards any bits shifted before it.
        port = SerialPort{0, 0, true};
        return;
    }
    // latch serves both ports, so the port is told apart by its address.
    const bool is_l_port = &port == &l_port_;
    if (port.framed) {
        const auto frame = static_cast<uint32_t>(port.shift);
        // Only the L port of a type-4 board has the fractional synthesizer behind it.
        if (port.bits == 32 && (frame & 0x80000001u) == 0 && is_l_port && fractional_l_) {
            fractional_.write(frame >> 25, (frame >> 1) & kWordMask, now);
        } else {
            synthesizer.count_malformed();
        }
    } else if (port.bits == 24 && !(is_l_port && fractional_l_)) {
        synthesizer.take(static_cast<uint32_t>(port.shift), now);
    } else {
        synthesizer.count_malformed();
    }
    // Every latch that does not open a frame resets the port, so a wrong bit count never carries
    // into the next word.
    port = SerialPort{};
}

}  // namespace rivak

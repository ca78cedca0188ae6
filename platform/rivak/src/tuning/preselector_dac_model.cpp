/*
 * Models the convertor's two preselector DACs on the register bus. The constructor hooks either
 * the model E word register or the serial data and latch registers, and both paths end in take,
 * which stores a 12-bit code for the DAC that bit 15 selects unless the configured fault refuses
 * it. Model E reads report bit 31 only once a taken word's ready time has passed. Serial frames
 * count only when a 1 to the latch, exactly 16 data bits and a 0 to the latch arrive in that
 * order.
 */
#include "tuning/preselector_dac_model.h"

#include "base/board_clock.h"

namespace rivak {

namespace {
constexpr uint32_t kWordE = 3;                  // Aux+12 (model E)
constexpr uint32_t kData = 16, kLatch = 17;     // Aux+64, Aux+68 (models M1, M)
constexpr uint32_t kReady = 1u << 31;
constexpr uint32_t kFirst = 0x8000;
constexpr uint32_t kFrameBits = 16;
}  // namespace

// ready_s_ holds the settings' microseconds as seconds, so 500 us becomes 0.0005 s.
PreselectorDacModel::PreselectorDacModel(RegisterBus& bus, uint32_t aux_index, Model model,
                                         const TuningSettings& settings)
    : fault_(settings.preselector_fault), ready_s_(settings.preselector_ready_us * 1e-6) {
    if (model == Model::E) {
        bus.on_write(aux_index + kWordE, &write_word, this);
        bus.on_read(aux_index + kWordE, &read_word, this);
    } else {
        bus.on_write(aux_index + kData, &write_data, this);
        bus.on_write(aux_index + kLatch, &write_latch, this);
    }
}

bool PreselectorDacModel::take(uint32_t word) {
    const bool first = (word & kFirst) != 0;
    // NeverReady refuses every word; SecondNeverReady refuses only words without bit 15, so the
    // first DAC still takes its codes. A refused word changes neither a code nor a write count.
    if (fault_ == PreselectorFault::NeverReady || (fault_ == PreselectorFault::SecondNeverReady && !first)) {
        ++state_.refused;
        return false;
    }
    (first ? state_.code_a : state_.code_b) = word & 0xFFF;
    ++(first ? state_.writes_a : state_.writes_b);
    return true;
}

void PreselectorDacModel::write_word(void* ctx, uint32_t, uint32_t value) {
    auto& m = *static_cast<PreselectorDacModel*>(ctx);
    m.word_ = value & 0xFFFF;
    m.taken_ = m.take(value);
    // The ready time restarts on every write, refused or not, but read_word reports ready only
    // when taken_ is also set.
    m.ready_at_ = clock_seconds() + m.ready_s_;
}

uint32_t PreselectorDacModel::read_word(void* ctx, uint32_t) {
    const auto& m = *static_cast<const PreselectorDacModel*>(ctx);
    const bool ready = m.taken_ && clock_seconds() >= m.ready_at_;
    return m.word_ | (ready ? kReady : 0u);
}

void PreselectorDacModel::write_data(void* ctx, uint32_t, uint32_t value) {
    auto& m = *static_cast<PreselectorDacModel*>(ctx);
    // Bits arrive most significant first: each write shifts the frame left and adds its bit 0.
    m.shift_ = (m.shift_ << 1) | (value & 1u);
    ++m.bits_;
}

void PreselectorDacModel::write_latch(void* ctx, uint32_t, uint32_t value) {
    auto& m = *static_cast<PreselectorDacModel*>(ctx);
    if ((value & 1u) == 0) {
        // A 0 to the latch takes a frame opened by a 1 and holding exactly 16 bits. Any other open
        // frame, or bits written with no frame open, counts as malformed.
        if (m.framed_ && m.bits_ == kFrameBits) {
            m.take(m.shift_ & 0xFFFF);
        } else if (m.framed_ || m.bits_ != 0) {
            ++m.state_.malformed;
        }
    }
    m.framed_ = (value & 1u) != 0;
    m.shift_ = 0;
    m.bits_ = 0;
}

}  // namespace rivak

/*
 * Models the converter's serial control port on the demodulator bank. Frame-register writes move a
 * three-phase state machine (Idle, Instruction, ReadData). Bit-register writes either shift
 * instruction bits in or step the read output. Reads of the two status registers splice the
 * current output bit into bit 14. A write lands only when its frame closes after exactly 24 bits
 * (16 instruction bits, then the data byte); a read needs exactly 16 instruction bits carrying the
 * read flag before the frame register turns it to its data phase. Frames of any other shape are
 * counted as malformed rather than acted on.
 */
#include "fpga/adc_model.h"

namespace rivak {

namespace {
constexpr uint32_t kStatusA = 6;    // Dem+24
constexpr uint32_t kStatusB = 96;   // Dem+384
constexpr uint32_t kFrame = 38;     // Dem+152
constexpr uint32_t kBit = 39;       // Dem+156
constexpr uint32_t kSerialOut = 0x4000;
constexpr uint32_t kReadFlag = 0x8000;
constexpr uint32_t kAddressMask = 0x1FFF;
constexpr uint32_t kInstructionBits = 16;
constexpr uint32_t kWriteFrameBits = 24;
}  // namespace

AdcModel::AdcModel(RegisterBus& bus, uint32_t dem_index, const AdcSettings& settings)
    : bus_(bus), settings_(settings) {
    // The register file and phase are set before any handler is installed, so the first bus access
    // already sees power-on values.
    power_on();
    bus.on_write(dem_index + kFrame, &write_frame, this);
    bus.on_write(dem_index + kBit, &write_bit, this);
    bus.on_read(dem_index + kStatusA, &read_status_a, this);
    bus.on_read(dem_index + kStatusB, &read_status_b, this);
}

void AdcModel::replace(const AdcSettings& settings) {
    settings_ = settings;
    power_on();
}

void AdcModel::power_on() {
    // Every register starts at zero except addresses 1 and 2, which take the settings' id and
    // grade; the counters in state_ are left as they are.
    state_.value.fill(0);
    state_.value[0x01] = settings_.id;
    state_.value[0x02] = settings_.grade;
    phase_ = Phase::Idle;
    bits_ = 0;
    // -1 means no bit is on the output.
    out_bit_ = -1;
}

void AdcModel::end_frame() {
    if (phase_ == Phase::Instruction) {
        // The instruction sits above the data byte: shift_ 0x1234AB gives address 0x1234 and byte
        // 0xAB.
        const bool read = ((shift_ >> 8) & kReadFlag) != 0;
        if (bits_ == kWriteFrameBits && !read) {
            const uint32_t address = (shift_ >> 8) & kAddressMask;
            // A write to an absent converter or beyond the register file is dropped without being
            // counted.
            if (settings_.present && address < state_.value.size()) {
                state_.value[address] = static_cast<uint8_t>(shift_);
                ++state_.writes[address];
            }
        } else if (bits_ != 0) {
            ++state_.malformed;
        }
    } else if (phase_ == Phase::ReadData) {
        // A read counts only once all eight bits were clocked, taking out_bit_ from 7 down to -1.
        if (out_bit_ == -1) {
            ++state_.reads;
        } else {
            ++state_.malformed;
        }
    }
    phase_ = Phase::Idle;
    bits_ = 0;
    out_bit_ = -1;
}

void AdcModel::write_frame(void* ctx, uint32_t, uint32_t value) {
    auto& m = *static_cast<AdcModel*>(ctx);
    switch (value) {
    case 4:  // reset pulse: the converter's registers return to their power-on values
        // The open frame is settled first so its counts are not lost to the reset.
        m.end_frame();
        m.power_on();
        ++m.state_.resets;
        break;
    case 3:
        if (m.phase_ != Phase::Idle) ++m.state_.malformed;  // a frame opened inside another
        m.phase_ = Phase::Instruction;
        m.shift_ = 0;
        m.bits_ = 0;
        break;
    case 1:
        // Only a 16-bit read instruction enters the data phase; its address is the low 13 bits.
        if (m.phase_ == Phase::Instruction && m.bits_ == kInstructionBits && (m.shift_ & kReadFlag) != 0) {
            m.address_ = static_cast<uint16_t>(m.shift_ & kAddressMask);
            m.phase_ = Phase::ReadData;
            m.out_bit_ = 7;
        } else {
            ++m.state_.malformed;
            // Dropping to Idle means the later close (0) counts nothing more.
            m.phase_ = Phase::Idle;
        }
        break;
    case 0:
        m.end_frame();
        break;
    default:
        break;
    }
}

void AdcModel::write_bit(void* ctx, uint32_t, uint32_t value) {
    auto& m = *static_cast<AdcModel*>(ctx);
    if (m.phase_ == Phase::Instruction) {
        m.shift_ = (m.shift_ << 1) | (value & 1u);
        ++m.bits_;
    } else if (m.phase_ == Phase::ReadData && m.out_bit_ >= 0) {
        // The written value is ignored here; writes in Idle or after the eighth bit change
        // nothing.
        --m.out_bit_;
    }
}

uint32_t AdcModel::serial_out(bool port_wired, uint32_t index) const {
    // Bit 14 is cleared first so the converter is its only source; the rest comes from the feed
    // or, without one, from what was last written here.
    uint32_t value = (feed_ != nullptr ? feed_->level_register() : bus_.written(index)) & ~kSerialOut;
    if (!port_wired || !settings_.present || phase_ != Phase::ReadData || out_bit_ < 0) return value;
    // An address past the register file reads as zero; for reg 0xA5 with out_bit_ 7 the bit reads
    // as 1.
    const uint8_t reg = address_ < state_.value.size() ? state_.value[address_] : 0;
    return ((reg >> out_bit_) & 1u) != 0 ? value | kSerialOut : value;
}

uint32_t AdcModel::read_status_a(void* ctx, uint32_t index) {
    auto& m = *static_cast<AdcModel*>(ctx);
    // Dem+24 carries the output for Both and Dem24.
    return m.serial_out(m.settings_.output != AdcOutput::Dem384, index);
}

uint32_t AdcModel::read_status_b(void* ctx, uint32_t index) {
    auto& m = *static_cast<AdcModel*>(ctx);
    return m.serial_out(m.settings_.output != AdcOutput::Dem24, index);
}

}  // namespace rivak

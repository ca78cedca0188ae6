/*
 * Models a serial command port. Bit 0 of the control word frames a transfer, and during a transfer
 * each data write shifts its bit 0 in. When bit 0 falls, the collected bits are split into a
 * leading 8-bit command and the data bits after it. They are stored in that command's slot with a
 * count. Control writes also count rising edges of bits 1 and 2 and can latch an exponent.
 */
#include "demod/iso_converter_model.h"

namespace rivak {

namespace {
constexpr uint32_t kIsoLoading = 14;     // Dem+56
constexpr uint32_t kIsoFrequency = 64;   // Dem+256
constexpr uint32_t kIsoControl = 65;     // Dem+260
constexpr uint32_t kIsoData = 66;        // Dem+264
constexpr uint32_t kCommandBits = 8;
}  // namespace

IsoConverterModel::IsoConverterModel(RegisterBus& bus, uint32_t dem_index) {
    bus.on_read(dem_index + kIsoLoading, &read_loading, this);
    bus.on_write(dem_index + kIsoFrequency, &write_frequency, this);
    bus.on_write(dem_index + kIsoControl, &write_control, this);
    bus.on_write(dem_index + kIsoData, &write_data, this);
}

void IsoConverterModel::write_frequency(void* ctx, uint32_t, uint32_t value) {
    static_cast<IsoConverterModel*>(ctx)->state_.frequency_word = value;
}

void IsoConverterModel::write_control(void* ctx, uint32_t, uint32_t value) {
    auto& m = *static_cast<IsoConverterModel*>(ctx);
    IsoConverterState& s = m.state_;
    // Only rising edges are counted: each write is compared with the previous control word, which
    // is saved at the end of this handler.
    if ((value & 2) && !(s.control & 2)) ++s.pulses_bit1;
    if ((value & 4) && !(s.control & 4)) ++s.pulses_bit2;
    const bool transfer = value & 1;
    // A rising edge of bit 0 starts a new frame with an empty shift register.
    if (transfer && !m.in_transfer_) {
        m.shift_ = 0;
        m.bits_ = 0;
    } else if (!transfer && m.in_transfer_) {
        ++s.frames;
        // Frames shorter than 8 bits or longer than 64 are counted but not decoded.
        if (m.bits_ >= kCommandBits && m.bits_ <= 64) {
            const uint32_t data_bits = m.bits_ - kCommandBits;
            // For example, 12 bits shifted in as 0xA53 give 4 data bits, command 0xA5 and data
            // 0x3.
            const uint64_t command = m.shift_ >> data_bits;
            // A command number past the end of the table is dropped.
            if (command < s.command.size()) {
                SerialWord& w = s.command[command];
                w.data = static_cast<uint32_t>(m.shift_ & ((uint64_t{1} << data_bits) - 1));
                w.bits = data_bits;
                ++w.count;
            }
        }
    }
    m.in_transfer_ = transfer;
    // The exponent changes only when bit 7 is set; bits 8-11 give a value from 0 to 15.
    if (value & 0x80) s.exponent = static_cast<int32_t>((value >> 8) & 0xF);
    s.control = value;
}

void IsoConverterModel::write_data(void* ctx, uint32_t, uint32_t value) {
    auto& m = *static_cast<IsoConverterModel*>(ctx);
    // Data writes outside a transfer are ignored.
    if (!m.in_transfer_) return;
    m.shift_ = m.shift_ << 1 | (value & 1);
    ++m.bits_;
}

uint32_t IsoConverterModel::read_loading(void* ctx, uint32_t) {
    return static_cast<IsoConverterModel*>(ctx)->state_.loading_register;
}

}  // namespace rivak

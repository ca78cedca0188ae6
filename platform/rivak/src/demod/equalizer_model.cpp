/*
 * Models the equalizer's control, tap and error-table registers. Each tap has its own write and
 * read register, and both handlers work out the tap number from the register index. A tap read
 * returns the last word written, repacked by read_back. The model also counts the reads and writes
 * of each tap. state() returns a copy with the error table's contents added.
 */
#include "demod/equalizer_model.h"

namespace rivak {

namespace {
constexpr uint32_t kErrorTable = 12;  // Dem+48
constexpr uint32_t kControl = 13;     // Dem+52
constexpr uint32_t kTapRead = 16;     // Dem+64
constexpr uint32_t kTapWrite = 96;    // Dem+384
}  // namespace

EqualizerModel::EqualizerModel(RegisterBus& bus, uint32_t dem_index, Model model)
    : dem_index_(dem_index), narrow_(model == Model::M) {
    bus.on_write(dem_index + kControl, &write_control, this);
    bus.on_write(dem_index + kErrorTable, &write_error, this);
    for (uint32_t i = 0; i < EqualizerState::kTaps; ++i) {
        bus.on_write(dem_index + kTapWrite + i, &write_tap, this);
        bus.on_read(dem_index + kTapRead + i, &read_tap, this);
    }
}

EqualizerState EqualizerModel::state() const {
    // The error table lives in its own TableMemory, so its state is copied into the snapshot here.
    EqualizerState s = state_;
    s.error_table = error_table_.state();
    return s;
}

uint32_t EqualizerModel::read_back(uint32_t word) const {
    // Written: upper half from bit 14 (12 bits) or 12 (10 bits), lower from bit 0; read back
    // left-aligned in the two 16-bit halves.
    if (narrow_) return ((word >> 12) & 0x3FF) << 22 | (word & 0x3FF) << 6;
    // With 12-bit halves, writing (0xABC << 14) | 0x123 reads back as 0xABC01230. The narrow
    // layout does the same with 10-bit fields shifted to bits 22 and 6.
    return ((word >> 14) & 0xFFF) << 20 | (word & 0xFFF) << 4;
}

void EqualizerModel::write_control(void* ctx, uint32_t, uint32_t value) {
    auto& m = *static_cast<EqualizerModel*>(ctx);
    m.state_.control = value;
    ++m.state_.control_writes;
}

void EqualizerModel::write_tap(void* ctx, uint32_t index, uint32_t value) {
    auto& m = *static_cast<EqualizerModel*>(ctx);
    // This handler is registered only at dem_index + kTapWrite + i, so the subtraction gives back
    // i, in the range 0 to kTaps-1.
    const uint32_t tap = index - m.dem_index_ - kTapWrite;
    m.state_.tap_word[tap] = value;
    ++m.state_.tap_writes[tap];
}

uint32_t EqualizerModel::read_tap(void* ctx, uint32_t index) {
    auto& m = *static_cast<EqualizerModel*>(ctx);
    // This handler is registered only at dem_index + kTapRead + i, so this gives the same tap
    // number as the matching write register.
    const uint32_t tap = index - m.dem_index_ - kTapRead;
    ++m.state_.tap_reads[tap];
    return m.read_back(m.state_.tap_word[tap]);
}

void EqualizerModel::write_error(void* ctx, uint32_t, uint32_t value) {
    static_cast<EqualizerModel*>(ctx)->error_table_.take(value);
}

}  // namespace rivak

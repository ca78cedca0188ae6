/*
 * Hooks three demodulator table registers onto the bus: a status read, a filter coefficient port
 * and a packing table port. The status read packs the carrier and timing lock levels with the low
 * bits. Each part comes from the feed unless a test has held it. Coefficient writes update the
 * filter port state, and pack writes go into a table memory that wraps.
 */
#include "demod/demodulator_tables_model.h"

namespace rivak {

namespace {
constexpr uint32_t kStatus = 8;         // Dem+32
constexpr uint32_t kCoefficients = 10;  // Dem+40
constexpr uint32_t kPack = 16;          // Dem+64
}  // namespace

DemodulatorTablesModel::DemodulatorTablesModel(RegisterBus& bus, uint32_t dem_index) {
    bus.on_read(dem_index + kStatus, &read_status, this);
    bus.on_write(dem_index + kCoefficients, &write_coefficient, this);
    bus.on_write(dem_index + kPack, &write_pack, this);
}

uint32_t DemodulatorTablesModel::read_status(void* ctx, uint32_t) {
    const auto& m = *static_cast<DemodulatorTablesModel*>(ctx);
    int8_t carrier = m.carrier_, timing = m.timing_;
    uint32_t low = m.status_low_;
    // The two holds are separate, so a test can fix the lock levels while the attenuator code
    // still follows the feed.
    if (m.feed_ != nullptr && !m.levels_held_) {
        carrier = m.feed_->carrier_lock_level();
        timing = m.feed_->timing_lock_level();
    }
    if (m.feed_ != nullptr && !m.low_held_) low = m.feed_->attenuator_code() & 0x7Fu;
    // The levels go through uint8_t so a negative level fills only its own byte: a carrier level
    // of -3 becomes 0xFD in bits 24-31 instead of sign-extending over the word.
    return uint32_t{static_cast<uint8_t>(carrier)} << 24 | uint32_t{static_cast<uint8_t>(timing)} << 16 | low;
}

void DemodulatorTablesModel::write_coefficient(void* ctx, uint32_t, uint32_t value) {
    FilterPortState& f = static_cast<DemodulatorTablesModel*>(ctx)->filter_;
    // For example, 0x0305ABCD gives tap 5, shift 3 and coefficient 0xABCD, and taps becomes at
    // least 6, one past the highest tap written.
    const uint32_t tap = (value >> 16) & 0xFF;
    f.shift = static_cast<uint8_t>(value >> 24);
    f.coefficient[tap] = static_cast<uint16_t>(value);
    if (tap + 1 > f.taps) f.taps = tap + 1;
    ++f.writes;
}

void DemodulatorTablesModel::write_pack(void* ctx, uint32_t, uint32_t value) {
    static_cast<DemodulatorTablesModel*>(ctx)->pack_.take(value);
}

}  // namespace rivak

/*
 * Decodes register writes to the demodulator's test signal generator into a SimulatorState, which
 * others read through state(). Each handler is a static function registered on the bus with this
 * object's address as its context, so the object has to stay at that address while the
 * registrations are in use.
 */
#include "signal_simulator_model.h"

namespace rivak {

namespace {
constexpr uint32_t kCarrier = 24;  // Dem+96
constexpr uint32_t kControl = 25;  // Dem+100
constexpr uint32_t kTable = 26;    // Dem+104
}  // namespace

SignalSimulatorModel::SignalSimulatorModel(RegisterBus& bus, uint32_t dem_index) {
    bus.on_write(dem_index + kCarrier, &write_carrier, this);
    bus.on_write(dem_index + kControl, &write_control, this);
    bus.on_write(dem_index + kTable, &write_table, this);
}

void SignalSimulatorModel::write_carrier(void* ctx, uint32_t, uint32_t value) {
    SimulatorState& s = static_cast<SignalSimulatorModel*>(ctx)->state_;
    s.carrier_word = value;
    ++s.carrier_writes;
}

void SignalSimulatorModel::write_control(void* ctx, uint32_t, uint32_t value) {
    SimulatorState& s = static_cast<SignalSimulatorModel*>(ctx)->state_;
    s.control = value;
    ++s.control_writes;
    // The field holds the divider minus one: 0 gives a divider of 1 and 0xFFFF gives 65536, which
    // a uint32 holds.
    s.divider = (value & 0xFFFF) + 1;
    s.length = (value >> 16) & 0xFFF;
    s.on = (value >> 28) & 1;
}

void SignalSimulatorModel::write_table(void* ctx, uint32_t, uint32_t value) {
    SimulatorState& s = static_cast<SignalSimulatorModel*>(ctx)->state_;
    ++s.table_writes;
    const uint32_t entry = value >> 16;
    // Indices past the table are counted in stray and dropped, not stored.
    if (entry >= SimulatorState::kEntries) {
        ++s.stray;
        return;
    }
    s.sample[entry] = static_cast<uint16_t>(value);
    // entries is the highest index written plus one and never shrinks, so writes in any order size
    // the table; the control word's length field does not affect it.
    if (entry + 1 > s.entries) s.entries = entry + 1;
}

}  // namespace rivak

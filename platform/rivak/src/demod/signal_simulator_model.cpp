/*
 * Keeps one SimulatorState for the test signal generator and fills it from bus writes in two
 * register layouts. The constructor hooks six indexes on the demodulator bank. The carrier and
 * table handlers serve both layouts, while each layout has its own control decoder that also
 * records in program_map which layout wrote last. replayed() reads length, on and program_map
 * together to pick the part of the sample table in play.
 */
#include "demod/signal_simulator_model.h"

#include <algorithm>

namespace rivak {

namespace {
constexpr uint32_t kLibraryCarrier = 24;  // Dem+96
constexpr uint32_t kLibraryControl = 25;  // Dem+100
constexpr uint32_t kLibraryTable = 26;    // Dem+104
// The operator program's map.
constexpr uint32_t kProgramCarrier = 0x30;
constexpr uint32_t kProgramControl = 0x31;
constexpr uint32_t kProgramTable = 0x32;
constexpr uint32_t kProgramRun = 0x80000000u;
}  // namespace

SignalSimulatorModel::SignalSimulatorModel(RegisterBus& bus, uint32_t dem_index) {
    bus.on_write(dem_index + kLibraryCarrier, &write_carrier, this);
    bus.on_write(dem_index + kLibraryControl, &write_control, this);
    bus.on_write(dem_index + kLibraryTable, &write_table, this);
    bus.on_write(dem_index + kProgramCarrier, &write_carrier, this);
    bus.on_write(dem_index + kProgramControl, &write_program_control, this);
    bus.on_write(dem_index + kProgramTable, &write_table, this);
}

// Example: a library control word with a length field of 10 bytes gives 5 samples, and a program
// word with a count field of 9 gives 10 samples. Either result is capped at kEntries.
std::span<const uint16_t> SignalSimulatorModel::replayed() const {
    if (!state_.on) return {};
    // The library's length counts bytes, the program's samples.
    const uint32_t samples = state_.program_map ? state_.length : state_.length / 2;
    return std::span<const uint16_t>(state_.sample).first(std::min<uint32_t>(samples, SimulatorState::kEntries));
}

void SignalSimulatorModel::write_program_control(void* ctx, uint32_t, uint32_t value) {
    SimulatorState& s = static_cast<SignalSimulatorModel*>(ctx)->state_;
    s.control = value;
    ++s.control_writes;
    s.program_map = true;
    // Both fields hold the value minus one. A 0 in bits 0-15 gives divider 1, and the 13-bit count
    // field gives 1 to 8192 samples.
    s.divider = (value & 0xFFFF) + 1;
    s.length = ((value >> 16) & 0x1FFF) + 1;
    // Only bit 31 decides whether the generator runs, so a word of 0 leaves on false.
    s.on = (value & kProgramRun) != 0;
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
    s.program_map = false;
    s.divider = (value & 0xFFFF) + 1;
    // Unlike the program layout, the library's 12-bit byte length is taken as it stands, so a 0
    // here means an empty replay.
    s.length = (value >> 16) & 0xFFF;
    s.on = (value >> 28) & 1;
}

// Example: the value 0x00050123 stores 0x0123 at entry 5 and raises entries to at least 6. entries
// only grows, so it is the highest index written plus one, not a count of distinct entries.
void SignalSimulatorModel::write_table(void* ctx, uint32_t, uint32_t value) {
    SimulatorState& s = static_cast<SignalSimulatorModel*>(ctx)->state_;
    ++s.table_writes;
    const uint32_t entry = value >> 16;
    if (entry >= SimulatorState::kEntries) {
        ++s.stray;
        return;
    }
    s.sample[entry] = static_cast<uint16_t>(value);
    if (entry + 1 > s.entries) s.entries = entry + 1;
}

}  // namespace rivak

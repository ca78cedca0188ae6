// The demodulator's test signal generator. Both register maps reach it:
//  - the board library's: carrier word (Dem+96), control word (Dem+100: divider - 1 in bits
//    0-15, table length in bytes in 16-27, on in 28) and sample table (Dem+104);
//  - the operator program's (register indexes from the demodulator bank): carrier word (+0x30),
//    control word (+0x31: run in bit 31, sample count - 1 in bits 16-28, divider - 1 in 0-15;
//    0 stops) and sample table (+0x32).
// Table entries carry the index in bits 16-31 and the sample in bits 0-15. The carrier word
// puts the oscillator at word / 2^28 x fs. Whichever map wrote the control word last decides.
#ifndef RIVAK_SRC_SIGNAL_SIMULATOR_MODEL_H
#define RIVAK_SRC_SIGNAL_SIMULATOR_MODEL_H

#include <cstdint>
#include <span>

#include "rivak/register_bus.h"
#include "rivak/signal_ports.h"

namespace rivak {

class SignalSimulatorModel {
public:
    SignalSimulatorModel(RegisterBus& bus, uint32_t dem_index);
    SignalSimulatorModel(const SignalSimulatorModel&) = delete;
    SignalSimulatorModel& operator=(const SignalSimulatorModel&) = delete;

    const SimulatorState& state() const { return state_; }
    // The generator's oscillator as a fraction of the sampling clock, in [0, 1).
    double oscillator_fraction() const { return (state_.carrier_word & 0x0FFFFFFFu) / 268435456.0; }
    // The samples the control word replays (empty while off).
    std::span<const uint16_t> replayed() const;

private:
    static void write_program_control(void* ctx, uint32_t index, uint32_t value);
    static void write_carrier(void* ctx, uint32_t index, uint32_t value);
    static void write_control(void* ctx, uint32_t index, uint32_t value);
    static void write_table(void* ctx, uint32_t index, uint32_t value);

    SimulatorState state_;
};

}  // namespace rivak

#endif

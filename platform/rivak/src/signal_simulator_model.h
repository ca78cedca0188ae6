// The demodulator's test signal generator of the board library's register map: carrier word
// (Dem+96), control word (Dem+100: divider - 1 in bits 0-15, table length in 16-27, on in 28)
// and sample table (Dem+104: index in bits 16-31, sample in bits 0-15).
#ifndef RIVAK_SRC_SIGNAL_SIMULATOR_MODEL_H
#define RIVAK_SRC_SIGNAL_SIMULATOR_MODEL_H

#include <cstdint>

#include "rivak/register_bus.h"
#include "rivak/signal_ports.h"

namespace rivak {

class SignalSimulatorModel {
public:
    SignalSimulatorModel(RegisterBus& bus, uint32_t dem_index);
    SignalSimulatorModel(const SignalSimulatorModel&) = delete;
    SignalSimulatorModel& operator=(const SignalSimulatorModel&) = delete;

    const SimulatorState& state() const { return state_; }

private:
    static void write_carrier(void* ctx, uint32_t index, uint32_t value);
    static void write_control(void* ctx, uint32_t index, uint32_t value);
    static void write_table(void* ctx, uint32_t index, uint32_t value);

    SimulatorState state_;
};

}  // namespace rivak

#endif

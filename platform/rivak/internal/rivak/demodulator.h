// The demodulator of the operator program's register map as tests see it: the memories its
// ports filled, the tuning it took, and which scene carrier its loops hold. Every function takes
// the board's lock; a board index past the last board gives nullopt.
#ifndef RIVAK_DEMODULATOR_H
#define RIVAK_DEMODULATOR_H

#include <array>
#include <cstdint>
#include <optional>

#include "rivak/export.h"

namespace rivak {

// The program-map registers' memories and the loops' verdict, for tests.
struct DemodulatorState {
    uint32_t carrier_word = 0;      // the NCO word in force (either map)
    double nco_hz = 0;              // on the ADC axis, (-fs/2, fs/2]
    double symbol_clock = 0;        // from +0x70 and +0x50, 0 until both are written
    uint32_t modulation_word = 0;
    uint32_t clock_mode = 0;
    uint32_t iq_word = 0;
    std::array<uint16_t, 64> filter{};
    uint32_t filter_writes = 0;
    std::array<uint32_t, 128> correlator{};  // 64 entries of each unique word
    uint32_t correlator_writes = 0;
    uint32_t packet_delay_word = 0;
    std::array<std::array<uint16_t, 1024>, 3> tables{};  // phase, frequency, amplitude
    std::array<uint32_t, 3> table_writes{};
    uint32_t packet_resets = 0;
    uint32_t reset_register_writes = 0;
    std::optional<double> held_hz;  // the scene carrier the loops hold
    bool clock_held = false;
};

class RIVAK_EXPORT Demodulator {
public:
    static std::optional<DemodulatorState> state(uint32_t board);
};

}  // namespace rivak

#endif

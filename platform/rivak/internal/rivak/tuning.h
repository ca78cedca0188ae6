// The board's tuning as tests see it: the carrier path (sampling clock, local oscillator, NCO and
// its read-back, the scene carrier the carrier loop holds, lock levels), the preselector DACs and
// the gain stages. Every function takes the board's lock; a board index past the last board
// gives nullopt or false.
#ifndef RIVAK_TUNING_H
#define RIVAK_TUNING_H

#include <cstdint>
#include <optional>

#include "rivak/export.h"

namespace rivak {

// Faults of the preselector DACs: NeverReady: no word is taken; SecondNeverReady: the second
// DAC's words (bit 15 clear) are not taken. Model E shows it in its word register's ready bit 31;
// the serial DACs of models M1 and M cannot report it.
enum class PreselectorFault : uint8_t { None, NeverReady, SecondNeverReady };

// The two preselector DACs: the codes last taken (12 bits) and how many each took. Model E
// takes words in its word register; models M1 and M take 16-bit serial frames. Bit 15 of a word
// selects the first DAC.
struct PreselectorState {
    uint32_t code_a = 0, code_b = 0;
    uint32_t writes_a = 0, writes_b = 0;
    uint32_t refused = 0;    // model E: words not taken (faults)
    uint32_t malformed = 0;  // models M1, M: frames of a wrong length
};

struct CarrierState {
    double sample_clock_hz = 0.0;  // from the S synthesizer's words
    double lo_hz = 0.0;            // the convertor's local oscillator; 0 while it is not locked
    uint32_t nco_word = 0;         // as last written (the library's Dem+8 or the program's DemBase+0x10)
    uint32_t nco_readback = 0;     // what Dem+44 reads
    std::optional<double> carrier_hz;  // the scene carrier the carrier loop holds, if any
    int8_t carrier_level = 0;      // the status word's lock levels
    int8_t timing_level = 0;
};

struct GainState {
    uint32_t attenuator_code = 0;  // the status word's bits 0-6
    uint32_t first_level = 0;      // 12 bits
    uint32_t second_level = 0;     // 16 bits (models E, M1) or 12 bits (model M)
};

class RIVAK_EXPORT Tuning {
public:
    static std::optional<CarrierState> carrier(uint32_t board);
    static std::optional<PreselectorState> preselector(uint32_t board);
    static std::optional<GainState> gain(uint32_t board);
    // From the next word on.
    static bool set_preselector_fault(uint32_t board, PreselectorFault fault);
};

}  // namespace rivak

#endif

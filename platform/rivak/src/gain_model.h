// The gain chain's board side: the first gain stage's control word (Dem+0 write: bit 15 manual,
// bits 0-11 the gain by hand or the automatic loop's target level, bits 16-20 (type 2) or 16-22
// (types 3, 4) the attenuator code by hand), the second stage's words (Dem+80 write: threshold
// and limit; Dem+72 write: bit 15 manual, bits 0-14 the gain by hand), and the levels and code
// they report: the attenuator code in the status word, the first level (12 bits) in level
// registers A and B (Dem+24, Dem+384), the second level in bits 0-11 of those (model M) or in
// Dem+28 and Dem+448 (16 bits, models E and M1). Automatic stages settle at fixed levels.
#ifndef RIVAK_SRC_GAIN_MODEL_H
#define RIVAK_SRC_GAIN_MODEL_H

#include <cstdint>

#include "rivak/control.h"
#include "rivak/register_bus.h"

namespace rivak {

class GainModel {
public:
    // What the automatic loops settle at.
    static constexpr uint32_t kAutomaticFirstLevel = 240;
    static constexpr uint32_t kAutomaticCoarseCode = 5;  // type 2: 10 dB
    static constexpr uint32_t kAutomaticFineCode = 20;   // types 3, 4: 10 dB
    static constexpr uint32_t kAutomaticSecondLevel12 = 1024;
    static constexpr uint32_t kAutomaticSecondLevel16 = 16384;

    GainModel(RegisterBus& bus, uint32_t dem_index, Model model, uint8_t convertor_type);
    GainModel(const GainModel&) = delete;
    GainModel& operator=(const GainModel&) = delete;

    uint32_t attenuator_code() const;
    uint32_t first_level() const;
    uint32_t second_level() const;
    uint32_t level_register() const;

private:
    static uint32_t read_second(void* ctx, uint32_t index);

    const RegisterBus& bus_;
    const uint32_t dem_;
    const bool twelve_bit_second_;  // model M
    const bool coarse_;             // a 5-bit attenuator of 2 dB steps (convertor type 2)
};

}  // namespace rivak

#endif

// The symbol timing's board side: the timing words (Dem+16 control, Dem+32 NCO word, Dem+24 loop
// divider, Dem+56 decimation, Dem+112 mode) stay latched as written, and the measured timing word
// (Dem+8 read, bits 0-25) follows the NCO word: the loop runs at the rate it was set to.
#ifndef RIVAK_SRC_TIMING_MODEL_H
#define RIVAK_SRC_TIMING_MODEL_H

#include <cstdint>

#include "rivak/register_bus.h"

namespace rivak {

class TimingModel {
public:
    TimingModel(RegisterBus& bus, uint32_t dem_index);
    TimingModel(const TimingModel&) = delete;
    TimingModel& operator=(const TimingModel&) = delete;

    uint32_t measured_word() const;
    // The timing words have been loaded with a rate.
    bool set() const;

private:
    static uint32_t read_measured(void* ctx, uint32_t index);

    const RegisterBus& bus_;
    const uint32_t dem_;
};

}  // namespace rivak

#endif

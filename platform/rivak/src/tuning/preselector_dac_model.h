// The convertor's two preselector DACs. Model E: a word register (Aux+12) that takes a word and
// reports it taken in bit 31 a while later; models M1 and M: 16-bit serial frames on a data
// (Aux+64) and a latch (Aux+68) register, each opened by a 1 to the latch and taken by a 0.
// Bit 15 of a word selects the first DAC; bits 0-11 are its code.
#ifndef RIVAK_SRC_PRESELECTOR_DAC_MODEL_H
#define RIVAK_SRC_PRESELECTOR_DAC_MODEL_H

#include <cstdint>

#include "rivak/types.h"
#include "rivak/register_bus.h"
#include "rivak/tuning.h"
#include "settings/tuning_settings.h"

namespace rivak {

class PreselectorDacModel {
public:
    PreselectorDacModel(RegisterBus& bus, uint32_t aux_index, Model model, const TuningSettings& settings);
    PreselectorDacModel(const PreselectorDacModel&) = delete;
    PreselectorDacModel& operator=(const PreselectorDacModel&) = delete;

    const PreselectorState& state() const { return state_; }
    void set_fault(PreselectorFault fault) { fault_ = fault; }

private:
    static void write_word(void* ctx, uint32_t index, uint32_t value);
    static uint32_t read_word(void* ctx, uint32_t index);
    static void write_data(void* ctx, uint32_t index, uint32_t value);
    static void write_latch(void* ctx, uint32_t index, uint32_t value);

    // Whether the DAC the word selects took it.
    bool take(uint32_t word);

    PreselectorFault fault_;
    const double ready_s_;
    PreselectorState state_;
    // Model E read-back.
    uint32_t word_ = 0;
    bool taken_ = false;
    double ready_at_ = 0.0;
    // Models M1, M serial frame.
    uint32_t shift_ = 0;
    uint32_t bits_ = 0;
    bool framed_ = false;
};

}  // namespace rivak

#endif

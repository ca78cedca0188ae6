// The equalizer of the board library's register map: control (Dem+52), taps written at
// Dem+384 + 4i and read back at Dem+64 + 4i in the model's layout, error table port (Dem+48).
#ifndef RIVAK_SRC_EQUALIZER_MODEL_H
#define RIVAK_SRC_EQUALIZER_MODEL_H

#include <cstdint>

#include "demod/demodulator_tables_model.h"
#include "rivak/types.h"

namespace rivak {

class EqualizerModel {
public:
    EqualizerModel(RegisterBus& bus, uint32_t dem_index, Model model);
    EqualizerModel(const EqualizerModel&) = delete;
    EqualizerModel& operator=(const EqualizerModel&) = delete;

    EqualizerState state() const;
    // What tap i reads back as for the word written to it.
    uint32_t read_back(uint32_t word) const;

private:
    static void write_control(void* ctx, uint32_t index, uint32_t value);
    static void write_tap(void* ctx, uint32_t index, uint32_t value);
    static uint32_t read_tap(void* ctx, uint32_t index);
    static void write_error(void* ctx, uint32_t index, uint32_t value);

    uint32_t dem_index_;
    bool narrow_;  // model M: 10-bit halves
    EqualizerState state_;
    TableMemory error_table_;
};

}  // namespace rivak

#endif

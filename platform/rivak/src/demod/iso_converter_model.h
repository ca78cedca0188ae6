// The output clock converter of the board library's register map: frequency word (Dem+256), the
// synthesizer's serial port (Dem+260 control: bit 0 frames a transfer, bits 1 and 2 pulse lines,
// bit 7 with the divider exponent in bits 8-11 ends a set-up; Dem+264: bit 0 of each write is a
// serial bit, most significant first), and the loading figure (Dem+56 read).
#ifndef RIVAK_SRC_ISO_CONVERTER_MODEL_H
#define RIVAK_SRC_ISO_CONVERTER_MODEL_H

#include <cstdint>

#include "rivak/register_bus.h"
#include "rivak/signal_ports.h"

namespace rivak {

class IsoConverterModel {
public:
    IsoConverterModel(RegisterBus& bus, uint32_t dem_index);
    IsoConverterModel(const IsoConverterModel&) = delete;
    IsoConverterModel& operator=(const IsoConverterModel&) = delete;

    void set_loading_register(uint32_t value) { state_.loading_register = value; }
    const IsoConverterState& state() const { return state_; }

private:
    static void write_frequency(void* ctx, uint32_t index, uint32_t value);
    static void write_control(void* ctx, uint32_t index, uint32_t value);
    static void write_data(void* ctx, uint32_t index, uint32_t value);
    static uint32_t read_loading(void* ctx, uint32_t index);

    IsoConverterState state_;
    bool in_transfer_ = false;
    uint64_t shift_ = 0;
    uint32_t bits_ = 0;
};

}  // namespace rivak

#endif

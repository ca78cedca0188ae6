// The demultiplexer of the second decoder bank: a table start (Dec2+8) rewinds the position,
// each step (Dec2+12) advances it, each strobe (Dec2+4) stores the byte last written to Dec2+0
// at the position; Dec2+0 reads as the status.
#ifndef RIVAK_SRC_DEMULTIPLEXER_MODEL_H
#define RIVAK_SRC_DEMULTIPLEXER_MODEL_H

#include <cstdint>

#include "rivak/register_bus.h"
#include "rivak/signal_ports.h"

namespace rivak {

class DemultiplexerModel {
public:
    DemultiplexerModel(RegisterBus& bus, uint32_t dec2_index);
    DemultiplexerModel(const DemultiplexerModel&) = delete;
    DemultiplexerModel& operator=(const DemultiplexerModel&) = delete;

    void set_status(uint32_t value) { state_.status = value; }
    const DemultiplexerState& state() const { return state_; }

private:
    static void write_start(void* ctx, uint32_t index, uint32_t value);
    static void write_step(void* ctx, uint32_t index, uint32_t value);
    static void write_strobe(void* ctx, uint32_t index, uint32_t value);
    static uint32_t read_status(void* ctx, uint32_t index);

    RegisterBus& bus_;
    uint32_t dec2_index_;
    uint32_t position_ = 0;
    DemultiplexerState state_;
};

}  // namespace rivak

#endif

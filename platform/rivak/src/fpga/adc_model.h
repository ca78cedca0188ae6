// The sampling ADC's serial control port as the demodulator FPGA exposes it: a frame register
// (Dem+152: 3 opens a frame, 1 turns a read frame to its data phase, 0 closes it, 4 resets the
// converter) and a bit register (Dem+156: one instruction or data bit per write, most
// significant first; in the data phase of a read a write clocks the next bit out). The converter's
// serial output is bit 14 of Dem+24 and Dem+384, whose other bits are the gain stages' levels
// (from the feed; latched as written without one).
#ifndef RIVAK_SRC_ADC_MODEL_H
#define RIVAK_SRC_ADC_MODEL_H

#include <cstdint>

#include "base/demodulator_feed.h"
#include "rivak/fpga_ports.h"
#include "rivak/register_bus.h"

namespace rivak {

class AdcModel {
public:
    AdcModel(RegisterBus& bus, uint32_t dem_index, const AdcSettings& settings);
    AdcModel(const AdcModel&) = delete;
    AdcModel& operator=(const AdcModel&) = delete;

    // A new converter: registers at their power-on values, counts kept.
    void replace(const AdcSettings& settings);
    const AdcState& state() const { return state_; }
    // What the other bits of the two status registers report.
    void set_feed(const DemodulatorFeed* feed) { feed_ = feed; }

private:
    enum class Phase : uint8_t { Idle, Instruction, ReadData };

    static void write_frame(void* ctx, uint32_t index, uint32_t value);
    static void write_bit(void* ctx, uint32_t index, uint32_t value);
    static uint32_t read_status_a(void* ctx, uint32_t index);
    static uint32_t read_status_b(void* ctx, uint32_t index);

    void power_on();
    void end_frame();
    uint32_t serial_out(bool port_wired, uint32_t index) const;

    RegisterBus& bus_;
    AdcSettings settings_;
    AdcState state_;
    Phase phase_ = Phase::Idle;
    uint32_t shift_ = 0;
    uint32_t bits_ = 0;
    uint16_t address_ = 0;
    int out_bit_ = -1;  // data phase: the bit on the output, 7 down to 0
    const DemodulatorFeed* feed_ = nullptr;
};

}  // namespace rivak

#endif

// The demodulator's RAM table port: an address register (Dem+0, shared with the demodulator
// FPGA's configuration data, which hands it the writes it does not take) and a data register
// (Dem+8) that stores one 16-bit word at the address.
#ifndef RIVAK_SRC_RAM_TABLE_MODEL_H
#define RIVAK_SRC_RAM_TABLE_MODEL_H

#include <cstdint>
#include <vector>

#include "rivak/fpga_ports.h"
#include "rivak/register_bus.h"

namespace rivak {

class RamTableModel {
public:
    // The demodulator's phase-amplitude RAM: a 12-bit address.
    static constexpr uint32_t kWords = 0x1000;

    // dem_index: register index of the demodulator bank.
    RamTableModel(RegisterBus& bus, uint32_t dem_index);
    RamTableModel(const RamTableModel&) = delete;
    RamTableModel& operator=(const RamTableModel&) = delete;

    // A write to the address register (a RegisterBus write handler).
    static void write_address(void* ctx, uint32_t index, uint32_t value);

    const RamState& state() const { return state_; }
    const std::vector<uint16_t>& words() const { return words_; }

private:
    static void write_data(void* ctx, uint32_t index, uint32_t value);

    RamState state_;
    std::vector<uint16_t> words_;
};

}  // namespace rivak

#endif

// The demodulator's table ports of the board library's register map: the status word's lock
// levels (Dem+32 read), the filter coefficient port (Dem+40) and the packing table port (Dem+64).
#ifndef RIVAK_SRC_DEMODULATOR_TABLES_MODEL_H
#define RIVAK_SRC_DEMODULATOR_TABLES_MODEL_H

#include <cstdint>

#include "base/demodulator_feed.h"
#include "rivak/register_bus.h"
#include "rivak/signal_ports.h"

namespace rivak {

// A table memory filled word by word, wrapping at its capacity.
class TableMemory {
public:
    void take(uint32_t word) {
        if (state_.words.size() < TableMemoryState::kCapacity) {
            state_.words.push_back(word);
        } else {
            state_.words[state_.writes % TableMemoryState::kCapacity] = word;
        }
        ++state_.writes;
    }
    const TableMemoryState& state() const { return state_; }

private:
    TableMemoryState state_;
};

class DemodulatorTablesModel {
public:
    DemodulatorTablesModel(RegisterBus& bus, uint32_t dem_index);
    DemodulatorTablesModel(const DemodulatorTablesModel&) = delete;
    DemodulatorTablesModel& operator=(const DemodulatorTablesModel&) = delete;

    // The status word's lock levels and attenuator code follow the feed (the board's tuning and
    // gain) until a test holds them with these.
    void set_feed(const DemodulatorFeed* feed) { feed_ = feed; }
    void set_lock_levels(int8_t carrier, int8_t timing) {
        carrier_ = carrier;
        timing_ = timing;
        levels_held_ = true;
    }
    void set_status_low(uint16_t bits) {
        status_low_ = bits;
        low_held_ = true;
    }
    const FilterPortState& filter() const { return filter_; }
    const TableMemoryState& pack_table() const { return pack_.state(); }

private:
    static uint32_t read_status(void* ctx, uint32_t index);
    static void write_coefficient(void* ctx, uint32_t index, uint32_t value);
    static void write_pack(void* ctx, uint32_t index, uint32_t value);

    int8_t carrier_ = 0;
    int8_t timing_ = 0;
    uint16_t status_low_ = 0;
    bool levels_held_ = false;
    bool low_held_ = false;
    const DemodulatorFeed* feed_ = nullptr;
    FilterPortState filter_;
    TableMemory pack_;
};

}  // namespace rivak

#endif

/*
 * Stores 16-bit words in a 4096-word table: the address comes from the FPGA configuration model's
 * fallback, and each write to Dem+8 stores the low half at that address, which does not advance;
 * out-of-range addresses count as dropped.
 */
#include "fpga/ram_table_model.h"

namespace rivak {

namespace {
constexpr uint32_t kDataOffset = 2;  // Dem+8
}

RamTableModel::RamTableModel(RegisterBus& bus, uint32_t dem_index) : words_(kWords, 0) {
    bus.on_write(dem_index + kDataOffset, &write_data, this);
}

void RamTableModel::write_address(void* ctx, uint32_t, uint32_t value) {
    static_cast<RamTableModel*>(ctx)->state_.address = value;
}

void RamTableModel::write_data(void* ctx, uint32_t, uint32_t value) {
    auto& m = *static_cast<RamTableModel*>(ctx);
    if (m.state_.address >= kWords) {
        ++m.state_.dropped;
        return;
    }
    m.words_[m.state_.address] = static_cast<uint16_t>(value);
    ++m.state_.writes;
}

}  // namespace rivak

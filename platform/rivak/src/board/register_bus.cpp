// O(1) register dispatch: every table is indexed by the register index, and nothing is logged per
// access (FPGA images are millions of writes).
#include "rivak/register_bus.h"

namespace rivak {

RegisterBus::RegisterBus(uint32_t window_bytes)
    : latch_(window_bytes / 4),
      write_count_(window_bytes / 4),
      read_count_(window_bytes / 4),
      readers_(window_bytes / 4),
      writers_(window_bytes / 4) {}

void RegisterBus::on_read(uint32_t index, ReadFn fn, void* ctx) {
    readers_.at(index) = ReadEntry{fn, fn != nullptr ? ctx : nullptr};
}

void RegisterBus::on_write(uint32_t index, WriteFn fn, void* ctx) {
    writers_.at(index) = WriteEntry{fn, fn != nullptr ? ctx : nullptr};
}

bool RegisterBus::read(uint32_t byte_address, uint32_t& value) {
    if (!valid(byte_address)) return false;
    const uint32_t index = byte_address >> 2;
    ++read_count_[index];
    const ReadEntry& reader = readers_[index];
    value = reader.fn != nullptr ? reader.fn(reader.ctx, index) : latch_[index];
    return true;
}

bool RegisterBus::write(uint32_t byte_address, uint32_t value) {
    if (!valid(byte_address)) return false;
    const uint32_t index = byte_address >> 2;
    ++write_count_[index];
    // Latched before the handler runs, so a handler may preset() what the register reads as.
    latch_[index] = value;
    const WriteEntry& writer = writers_[index];
    if (writer.fn != nullptr) writer.fn(writer.ctx, index, value);
    return true;
}

}  // namespace rivak

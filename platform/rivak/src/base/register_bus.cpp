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

}  // namespace rivak

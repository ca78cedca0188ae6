// The simulated driver's basic types: board models, driver calls and their faults, register
// window modes, DMA content and register writes. Board models and the test faces include this
// rather than the control interface (rivak/control.h).
#ifndef RIVAK_TYPES_H
#define RIVAK_TYPES_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rivak/export.h"

namespace rivak {

// Board models by their model code.
enum class Model : uint8_t { M = 16, E = 18, M1 = 19 };

// The driver calls of one board, for fault injection and call counts.
enum class Call : uint8_t {
    Open, Close, Read, Write, MemoryMap, MemoryUnmap, BarMap, BarUnmap, InterruptInfo, SlotNumber,
    Count_
};
inline constexpr size_t kCallKinds = static_cast<size_t>(Call::Count_);

// The call's name as the board description file writes it after "Fault." ("MemoryMap", ...).
RIVAK_EXPORT std::string_view call_name(Call call);

// A failure the next calls of one kind give: result (for Open the handle is -1; for SlotNumber
// the slot number returned), the thread's last error, and for how many calls (-1: until cleared).
struct Fault {
    int32_t result = 1;
    uint32_t last_error = 31;  // ERROR_GEN_FAILURE
    int32_t times = -1;
};

// Register window of a board: Null hands out no window (every access goes through
// RIVAK_Read/RIVAK_Write and the board model); Memory hands out plain memory with no board
// behaviour (for benchmarks of the direct access path).
enum class WindowMode : uint8_t { Null, Memory };

// What the DMA engine writes into the buffers: the board's test signal, or the counter test
// pattern, in which every 8 bytes of the n-th buffer of channel c (n: the channel's completion
// counter before the buffer completes, plus the buffers the board dropped since the master
// started: a drop leaves its numbers out) hold n and then kCounterTag | c, as little-endian
// 32-bit words. Board description key: DmaContent = Signal | Counter.
enum class DmaContent : uint8_t { Signal, Counter };
inline constexpr uint32_t kCounterTag = 0xC0DE0000;

// One register write: byte address and value.
struct RegisterWrite {
    uint32_t address;
    uint32_t value;
};

}  // namespace rivak

#endif

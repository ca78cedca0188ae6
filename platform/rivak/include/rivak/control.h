// The C++ control interface of the simulated driver: what tests and tools use to set up boards,
// inject faults and look at what the library did. Not part of the driver's entry table.
#ifndef RIVAK_CONTROL_H
#define RIVAK_CONTROL_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rivak/export.h"

namespace rivak {

class Board;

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
// counter before the buffer completes) hold n and then kCounterTag | c, as little-endian 32-bit
// words. Board description key: DmaContent = Signal | Counter.
enum class DmaContent : uint8_t { Signal, Counter };
inline constexpr uint32_t kCounterTag = 0xC0DE0000;

// One register write: byte address and value.
struct RegisterWrite {
    uint32_t address;
    uint32_t value;
};

// Every function builds the driver first if nothing has yet. Board indexes past the last board
// are ignored (counts read 0).
class RIVAK_EXPORT Control {
public:
    // Rebuilds the boards from the board description file named by ZANDO_SIM, or the three
    // default boards without it (an empty ZANDO_SIM counts as none). Every open handle becomes
    // invalid and every board's memory is freed. When the file cannot be read or is malformed
    // the driver presents no boards, prints one line naming the file and the reason to stderr,
    // and this returns false with that line in *error.
    static bool reload(std::string* error = nullptr);

    static uint32_t board_count();
    // The board model of enumeration index i; nullptr past the last one. Valid until the next
    // reload.
    static Board* board(uint32_t index);

    static void set_fault(uint32_t board, Call call, const Fault& fault);
    static void clear_faults(uint32_t board);
    // Calls of that kind made on the board (failed ones included, and calls on its handles
    // after they were closed) since the last reload.
    static uint32_t calls(uint32_t board, Call call);
    // Handles of the board now open.
    static uint32_t open_handles(uint32_t board);

    // Takes effect at the next RIVAK_BARMap that maps the window.
    static void set_window_mode(uint32_t board, WindowMode mode);
    // Replaces the device path the board registers (the enumeration is updated at once, boards
    // in index order).
    static void set_device_path(uint32_t board, const std::string& path);
    // The next `count` device-set queries fail.
    static void fail_device_queries(uint32_t count);

    // ---- DMA ----
    static void set_dma_content(uint32_t board, DmaContent content);
    // Paces the data channels at this symbol rate (Hz, up to 60e6) instead of the one the
    // board's clock registers give; 0 returns to the registers (board description key
    // DmaSymbolRate).
    static void set_dma_symbol_rate(uint32_t board, double hz);
    // Holds the DMA engine back for ms milliseconds, as a stalled host bus would: what the
    // board cannot hold meanwhile is lost and counted as overflow.
    static void stall_dma(uint32_t board, uint32_t ms);
    // The writes to the DMA master's control registers since the last call.
    static std::vector<RegisterWrite> take_dma_master_writes(uint32_t board);
    // True while the board's DMA master runs with its memory mapped.
    static bool dma_running(uint32_t board);
    // CPU seconds the board's DMA engine threads have used since the board was built.
    static double dma_engine_cpu_seconds(uint32_t board);
};

}  // namespace rivak

#endif

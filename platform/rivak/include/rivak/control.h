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
#include "rivak/types.h"

namespace rivak {

class Board;

// Every function builds the driver first if nothing has yet. Board indexes past the last board
// are ignored (counts read 0).
class RIVAK_EXPORT Control {
public:
    // Rebuilds the boards from the board description file named by ZANDO_SIM, or the three
    // default boards without it (an empty ZANDO_SIM counts as none), as a reload of the driver
    // would: the boards vanish under their users. Every open handle becomes invalid (every call
    // on it fails with ZP_ERROR_INVALID_HANDLE) and the boards' holds across processes end. A
    // board's DMA memory (buffers, buffer table, interrupt records) stays where it is, its
    // counters still, for as long as a handle maps it: RIVAK_MemoryUnmap or RIVAK_Close on that
    // handle, though refused, lets go of it, and the last to let go frees it. When the file cannot be read or is malformed
    // the driver presents no boards, prints one line naming the file and the reason to stderr,
    // and this returns false with that line in *error. ZANDO_TRACE is read again too: a trace
    // file that cannot be opened leaves the boards built without a trace, prints its line and
    // returns false with it in *error (when the board file loaded).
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
    // The lock file that holds the board across processes, in the run folder the environment
    // names now; empty past the last board.
    static std::string lock_file(uint32_t board);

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

// The process-wide driver: the boards, the handle table and the calls of the entry table.
#ifndef RIVAK_SRC_DRIVER_H
#define RIVAK_SRC_DRIVER_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/board_config.h"
#include "driver/board_claim.h"
#include "driver/register_trace.h"
#include "rivak/board.h"
#include "rivak/records.h"

namespace rivak {

class Driver {
public:
    // Built on first use, from ZANDO_SIM; never destroyed, so that calls made while the process
    // exits (static destructors of callers) still find it.
    // Inline: every register access asks.
    static Driver& instance() {
        static Driver& driver = *new Driver();  // intentionally immortal, see above
        return driver;
    }

    // ---- entry table (0 or a failure with the last error set; see driver.h) ----
    int32_t open(uint32_t index);
    int32_t close(int32_t handle);
    int32_t read(int32_t handle, TPortIO* io);
    int32_t write(int32_t handle, TPortIO* io);
    int32_t memory_map(int32_t handle, TMapMemData* data);
    int32_t memory_unmap(int32_t handle);
    int32_t bar_map(int32_t handle, void** window);
    int32_t bar_unmap(int32_t handle, void** window);
    int32_t interrupt_info(int32_t handle, TInterruptInfo* info);
    int32_t device_count();
    uint32_t slot_number(int32_t handle);
    int32_t check_access();

    // ---- Control ----
    bool reload(std::string* error);
    uint32_t board_count();
    Board* board(uint32_t index);
    void set_fault(uint32_t index, Call call, const Fault& fault);
    void clear_faults(uint32_t index);
    uint32_t calls(uint32_t index, Call call);
    uint32_t open_handles(uint32_t index);
    void set_window_mode(uint32_t index, WindowMode mode);
    void set_device_path(uint32_t index, const std::string& path);

private:
    // A handle's state. Changes of board, open and trace are made under the driver's lock and
    // the board's (lock) both, so that register accesses, which take only the latter, see them.
    struct HandleState {
        std::shared_ptr<Board> board;  // null once a reload took the board away
        // The board's lock, kept for the handle's life: set when the handle is made, never changed.
        std::shared_ptr<BoardMutex> lock;
        bool open = true;
        bool bar_mapped = false;
        bool memory_mapped = false;
        uint32_t* window = nullptr;
        // The board's hold across processes, shared by this process's open handles of it.
        std::shared_ptr<BoardClaim> claim;
        // The DMA memory this handle maps. It outlives a reload that takes the board away, as
        // the system keeps a removed device's pages while a process maps them, until the
        // handle is unmapped or closed.
        std::shared_ptr<DmaMemory> memory;
        // ZANDO_TRACE's file of the boards the handle's board was made with; null while off.
        std::shared_ptr<const RegisterTrace> trace;
    };
    // The handles, numbered from kFirstHandle and never removed. find() runs on any thread
    // without the driver's lock (register accesses, millions of calls, look their handle up so
    // while an open may add one); the rest under it. The index of the states grows by copying
    // into a larger block; the old blocks stay, as a look-up may still read one.
    class HandleTable {
    public:
        static constexpr int32_t kFirstHandle = 0x100;
        HandleState* find(int32_t handle) const {
            const Block* block = current_.load(std::memory_order_acquire);
            if (block == nullptr || handle < kFirstHandle) return nullptr;
            const auto index = static_cast<size_t>(handle - kFirstHandle);
            return index < block->capacity ? block->slots[index].load(std::memory_order_acquire) : nullptr;
        }
        // The handle the next add() gives.
        int32_t next() const { return kFirstHandle + static_cast<int32_t>(states_.size()); }
        int32_t add(HandleState state);
        template <class Fn>
        void for_each(Fn&& fn) {
            for (auto& state : states_) fn(*state);
        }

    private:
        struct Block {
            explicit Block(size_t n) : capacity(n), slots(new std::atomic<HandleState*>[n]()) {}
            size_t capacity;
            std::unique_ptr<std::atomic<HandleState*>[]> slots;
        };
        std::atomic<const Block*> current_{nullptr};
        std::vector<std::unique_ptr<Block>> blocks_;
        std::vector<std::unique_ptr<HandleState>> states_;
    };
    // What a call on a handle found: the handle's state when the call may go ahead, else the
    // result to return (the last error is set).
    struct Entered {
        HandleState* state = nullptr;
        int32_t result = 0;
        bool faulted = false;  // result is an injected fault's
    };

    Driver();
    // Caller holds mutex_ for these.
    bool build(std::string* error);
    void register_paths();
    void drop_handles();
    Entered enter(int32_t handle, Call call);
    std::shared_ptr<Board> board_at(uint32_t index);
    // Unmaps what the handle maps and marks it closed.
    void close_handle(HandleState& state);
    // A handle whose board went drops the memory it kept (unmapped or closed, though refused).
    void let_go_of_memory(int32_t handle);
    // The hold of board `board` for one more handle: this process's own when it holds the
    // board already, else taken; null with the last error set when another process holds it
    // (RIVAK_ERROR_ACCESS_DENIED) or the lock file cannot be had (ZP_ERROR_GEN_FAILURE).
    std::shared_ptr<BoardClaim> claim(const std::shared_ptr<Board>& board);
    // A register access on a handle found, with only the handle's board lock held: the board,
    // or null with the result to return (the last error is set).
    static Board* enter_access(HandleState& state, Call call, int32_t& result);

    std::mutex mutex_;
    std::vector<std::shared_ptr<Board>> boards_;
    // ZANDO_TRACE's file, opened with the boards; null while off. Writers take their own
    // reference, so a reload never closes it under a write in progress.
    std::shared_ptr<const RegisterTrace> trace_;
    // Closed handles stay (open = false) so that a call on one is still counted on its board:
    // that is how tests see a device closed twice. Handles are never reused.
    HandleTable handles_;
    // The holds of the boards this process has open, by board.
    std::unordered_map<const Board*, std::weak_ptr<BoardClaim>> claims_;
};

}  // namespace rivak

#endif

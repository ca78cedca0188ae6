// BoardMutex: the lock of one simulated board, taken by every register read and write.
//
// Register accesses are millions of calls (an FPGA image goes one register write a byte), and
// std::mutex was most of what such a call cost: a call into the C library to lock and another to
// unlock, each with a locked instruction, about 15 ns a pair on this work's machines against
// some 20 ns for the rest of the call. BoardMutex locks inline with one exchange and unlocks with
// a plain release store.
//
// The price is in contention, which is rare here (the program's threads and a test's queries on
// one board, each holding the lock for one register handler): a waiter spins a little, then
// yields, then sleeps in short steps until the holder lets go; nobody is woken, so an unlock
// reads nothing of who waits. No fairness, no recursion; a holder must not lock it again.
// Meets BasicLockable (std::lock_guard, std::unique_lock).
#ifndef RIVAK_BOARD_MUTEX_H
#define RIVAK_BOARD_MUTEX_H

#include <atomic>

#include "rivak/export.h"

namespace rivak {

class RIVAK_EXPORT BoardMutex {
public:
    BoardMutex() = default;
    BoardMutex(const BoardMutex&) = delete;
    BoardMutex& operator=(const BoardMutex&) = delete;

    void lock() noexcept {
        if (!held_.exchange(true, std::memory_order_acquire)) [[likely]] return;
        wait_and_lock();
    }
    void unlock() noexcept { held_.store(false, std::memory_order_release); }

private:
    void wait_and_lock() noexcept;

    std::atomic<bool> held_{false};
};

}  // namespace rivak

#endif

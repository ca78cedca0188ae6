#include "rivak/board_mutex.h"

#include <chrono>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace rivak {

namespace {

void cpu_relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// A holder runs one register handler, or a board-wide change (a memory mapping, a reload's
// drop): the first is over within the spins, the second within a few sleeps.
constexpr int kSpins = 100;
constexpr int kYields = 100;
constexpr auto kSleep = std::chrono::microseconds(20);

}  // namespace

void BoardMutex::wait_and_lock() noexcept {
    for (int round = 0;; ++round) {
        // Read before trying: a waiter's exchange would take the line from the holder.
        if (!held_.load(std::memory_order_relaxed) && !held_.exchange(true, std::memory_order_acquire)) return;
        if (round < kSpins) {
            cpu_relax();
        } else if (round < kSpins + kYields) {
            std::this_thread::yield();
        } else {
            std::this_thread::sleep_for(kSleep);
        }
    }
}

}  // namespace rivak

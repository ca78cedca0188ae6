// The board lock every register access takes: mutual exclusion while threads queue on it, in
// each of its ways of waiting (spinning, yielding, sleeping).
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "rivak/board_mutex.h"

namespace rivak {
namespace {

TEST(BoardMutex, ThreadsQueuedOnAHolderAndHammeringTogetherLoseNoUpdate) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 20000;
    BoardMutex mutex;
    uint64_t count = 0;  // plain: only the lock orders its updates
    std::atomic<int> arrived{0};

    // The first holder keeps the lock until every other thread has come to it, and a while more,
    // so that the waiters are likely past their spins and yields and sleeping; the holder's own
    // update counts as one.
    std::unique_lock holder(mutex);
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            arrived.fetch_add(1);
            for (int i = 0; i < kRounds; ++i) {
                const std::lock_guard lock(mutex);
                ++count;
            }
        });
    }
    while (arrived.load() < kThreads) std::this_thread::yield();
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();  // the waiters go on to sleeping
    count += 1;
    holder.unlock();
    threads.clear();  // joins

    const std::lock_guard lock(mutex);
    EXPECT_EQ(count, 1u + static_cast<uint64_t>(kThreads) * kRounds);
}

}  // namespace
}  // namespace rivak

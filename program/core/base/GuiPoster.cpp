/*
 * A task queue run by hand. Post appends under the mutex and wakes waiters, RunPending and
 * RunUntil drain the queue on the calling thread, and Close turns later posts into no-ops.
 */
#include "base/GuiPoster.h"

#include <utility>

namespace prog {

void TTaskQueue::Post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        tasks_.push_back(std::move(task));
    }
    posted_.notify_all();
}

size_t TTaskQueue::RunPending() {
    size_t ran = 0;
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) return ran;
            // Each task is taken out and run with the mutex released, so a task may post; what it
            // posts runs in the same call.
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
        ++ran;
    }
}

bool TTaskQueue::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        RunPending();
        if (done()) return true;
        std::unique_lock lock(mutex_);
        // Conditions outside the queue (another thread's progress) are polled at a short step.
        posted_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(2)),
                           [&] { return !tasks_.empty(); });
        // With a zero limit the wait returns at once, and once the queue is empty the result is
        // done().
        if (std::chrono::steady_clock::now() >= deadline && tasks_.empty()) {
            lock.unlock();
            return done();
        }
    }
}

void TTaskQueue::Close() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped.swap(tasks_);
    }
}

}  // namespace prog

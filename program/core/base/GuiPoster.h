// How code off the GUI thread gets work done on it: a poster that queues a task for the GUI
// thread and returns at once. The Qt windows implement it over their event loop; TTaskQueue is a
// plain queue that a loop (a test, a headless tool) runs by hand.
#ifndef PROGRAM_CORE_GUIPOSTER_H
#define PROGRAM_CORE_GUIPOSTER_H

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace prog {

class TGuiPoster {
public:
    virtual ~TGuiPoster() = default;
    // Queues `task` to run on the GUI thread, after the tasks queued before it. Returns at once;
    // any thread. A task that can no longer run (the GUI has shut its queue) is destroyed unrun,
    // so tasks must not rely on running.
    virtual void Post(std::function<void()> task) = 0;
};

// A queue of tasks run by whichever thread calls RunPending or RunUntil (that thread then plays
// the GUI thread). Post may be called from any thread.
class TTaskQueue final : public TGuiPoster {
public:
    void Post(std::function<void()> task) override;
    // Runs the tasks queued now (and those they queue), in order; the number run.
    size_t RunPending();
    // Runs tasks as they come until `done` holds (checked after each task and on every wake-up)
    // or `limit` has passed; true when `done` held.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
    // Drops the queued tasks unrun, and every task posted later.
    void Close();

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
    bool closed_ = false;
};

}  // namespace prog

#endif

// A FIFO that no process writes to, for checking that a reader refuses it without blocking. Should
// the reader block in its open anyway, the guard opens the write end after a generous bound and
// lets it go, so that the test fails (blocked) instead of hanging the suite.
#ifndef ZANDO_TESTS_UNWRITTEN_FIFO_H
#define ZANDO_TESTS_UNWRITTEN_FIFO_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace zando_test {

class UnwrittenFifo {
public:
    // Makes the FIFO at `path` (mode 0600); made() is false when it cannot be made.
    explicit UnwrittenFifo(std::string path) : path_(std::move(path)), made_(::mkfifo(path_.c_str(), 0600) == 0) {}
    ~UnwrittenFifo() {
        if (made_) ::unlink(path_.c_str());
    }
    UnwrittenFifo(const UnwrittenFifo&) = delete;
    UnwrittenFifo& operator=(const UnwrittenFifo&) = delete;

    const std::string& path() const { return path_; }
    bool made() const { return made_; }

    // Runs `call`; true when it returned by itself, false when it was blocked on the FIFO and
    // had to be let go.
    bool returns(const std::function<void()>& call) const {
        std::mutex mutex;
        std::condition_variable done_cv;
        bool done = false;
        bool blocked = false;
        std::thread guard([&] {
            std::unique_lock lock(mutex);
            if (done_cv.wait_for(lock, std::chrono::seconds(30), [&] { return done; })) return;
            // A reader is stuck in its open: the write end opens now, and closing it ends its read.
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                blocked = true;
                ::close(fd);
            }
        });
        call();
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        done_cv.notify_one();
        guard.join();
        return !blocked;
    }

private:
    std::string path_;
    bool made_;
};

}  // namespace zando_test

#endif

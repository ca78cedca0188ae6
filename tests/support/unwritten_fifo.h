// A FIFO that no other process opens, for checking that a reader (or a writer) refuses it without
// blocking. Should the call block in its open anyway, the guard opens the other end after a
// generous bound and lets it go, so that the test fails (blocked) instead of hanging the suite.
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

    // Runs `call`; true when it returned by itself, false when it was still blocked after the
    // bound and had to be let go.
    bool returns(const std::function<void()>& call) const {
        std::mutex mutex;
        std::condition_variable done_cv;
        bool done = false;
        bool blocked = false;
        std::thread guard([&] {
            std::unique_lock lock(mutex);
            if (done_cv.wait_for(lock, std::chrono::seconds(30), [&] { return done; })) return;
            // The call is stuck in an open of one end: the guard opens both (the read end first,
            // which never blocks), and closing them ends the caller's read or write.
            blocked = true;
            const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) ::close(writer);
            if (reader >= 0) ::close(reader);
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

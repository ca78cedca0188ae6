// Waiting for what other threads do in real time (the driver's DMA engine, a reader, the record
// threads): polled on the real clock, since the virtual clock does not pace them.
#ifndef ZANDO_TESTS_EVENTUALLY_H
#define ZANDO_TESTS_EVENTUALLY_H

#include <chrono>
#include <functional>
#include <thread>

namespace zando_test {

// True once the condition holds; false when it still does not after `limit` (generous: a
// sanitizer's build on a loaded machine runs those threads many times slower).
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::steady_clock::duration limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace zando_test

#endif

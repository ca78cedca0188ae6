// One clock for the library and the driver. Real: steady_clock nanoseconds. Virtual: a
// microsecond counter that sleeps advance at once and every read nudges forward, so that tests of
// multi-second time-outs run in microseconds, deterministically.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "immortal.h"
#include "zport/zport.h"

namespace {

constexpr int64_t kRealFrequency = 1'000'000'000;
constexpr int64_t kVirtualFrequency = 1'000'000;
constexpr int64_t kNanosPerMicro = kRealFrequency / kVirtualFrequency;

int64_t steady_nanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class Clock {
public:
    Clock() {
        const char* mode = std::getenv("ZANDO_CLOCK");
        virtual_.store(mode != nullptr && std::strcmp(mode, "virtual") == 0);
        micros_.store(steady_nanos() / kNanosPerMicro + 1);
    }

    bool is_virtual() const { return virtual_.load(std::memory_order_acquire); }

    int64_t counter() {
        if (is_virtual()) return micros_.fetch_add(1, std::memory_order_relaxed) + 1;
        return steady_nanos() + real_offset_.load(std::memory_order_relaxed);
    }

    void sleep(uint32_t ms) {
        if (is_virtual()) {
            micros_.fetch_add(static_cast<int64_t>(ms) * 1000, std::memory_order_relaxed);
            std::this_thread::yield();  // let a thread the caller polls for make progress
            return;
        }
        if (ms == 0) {
            std::this_thread::yield();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
    }

    // Keeps time (counter / frequency) from going backwards across a switch in either direction:
    // the virtual clock may be ahead of real time after long virtual sleeps, and real time moves
    // on while the clock is virtual.
    void set_virtual(bool on) {
        std::lock_guard lock(switching_);
        if (on == is_virtual()) return;
        if (on) {
            const int64_t now_micros = (steady_nanos() + real_offset_.load()) / kNanosPerMicro + 1;
            int64_t current = micros_.load();
            while (current < now_micros && !micros_.compare_exchange_weak(current, now_micros)) {
            }
        } else {
            const int64_t virtual_nanos = micros_.load() * kNanosPerMicro;
            const int64_t needed = virtual_nanos - steady_nanos();
            if (needed > real_offset_.load()) real_offset_.store(needed);
        }
        virtual_.store(on, std::memory_order_release);
    }

private:
    std::atomic<bool> virtual_{false};
    std::atomic<int64_t> micros_{0};  // virtual counter
    std::atomic<int64_t> real_offset_{
        0};  // added to steady_clock after the virtual clock ran ahead
    std::mutex switching_;
};

Clock& clock_instance() { return zport::detail::immortal<Clock>(); }

}  // namespace

extern "C" {

ZP_API int64_t zp_clock_counter(void) { return clock_instance().counter(); }

ZP_API int64_t zp_clock_frequency(void) {
    return clock_instance().is_virtual() ? kVirtualFrequency : kRealFrequency;
}

ZP_API void zp_sleep_ms(uint32_t ms) { clock_instance().sleep(ms); }

ZP_API int zp_clock_is_virtual(void) { return clock_instance().is_virtual() ? 1 : 0; }

ZP_API void zp_clock_set_virtual(int on) { clock_instance().set_virtual(on != 0); }
}

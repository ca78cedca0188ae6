#include "access/stopwatch.h"

#include "zport/zport.h"

namespace zando {

// The counter is monotonic across processors on Linux, so no affinity pinning is needed.
void Stopwatch::Init() {
    start = latest = 0;
    frequency = static_cast<double>(zp_clock_frequency());
}

void Stopwatch::Start() { start = zp_clock_counter(); }

double Stopwatch::Elapsed() {
    latest = zp_clock_counter();
    return static_cast<double>(latest - start) / frequency;
}

void pause_ms(uint32_t ms) {
    if (ms == 0 || zp_clock_is_virtual()) {
        zp_sleep_ms(ms);
        return;
    }
    // The system's sleep overshoots by a fraction of a millisecond, which adds up over the
    // hundreds of pauses of a device open: sleep short of the end and wait out the rest on the
    // counter.
    const int64_t end = zp_clock_counter() + static_cast<int64_t>(ms) * zp_clock_frequency() / 1000;
    if (ms > 1) zp_sleep_ms(ms - 1);
    while (zp_clock_counter() < end && !zp_clock_is_virtual()) {
    }
}

}  // namespace zando

#include "stopwatch.h"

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

void pause_ms(uint32_t ms) { zp_sleep_ms(ms); }

}  // namespace zando

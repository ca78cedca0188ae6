// Stopwatch of the library's busy-poll waits, on the platform's high-resolution counter
// (virtual under ZANDO_CLOCK=virtual, so time-outs can be tested without waiting).
#ifndef ZANDO_STOPWATCH_H
#define ZANDO_STOPWATCH_H

#include <cstdint>

namespace zando {

struct Stopwatch {
    int64_t start = 0;
    int64_t latest = 0;
    double frequency = 1.0;  // counts per second

    void Init();
    void Start();
    // Seconds since Start.
    double Elapsed();
};

// Blocks the calling thread for ms milliseconds (returns at once on the virtual clock).
void pause_ms(uint32_t ms);

}  // namespace zando

#endif

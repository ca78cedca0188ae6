// The signal generator's random numbers: splitmix64 to derive seeds and hash symbol numbers into
// data, and xorshift64* for the streams of noise indices and bit errors. Both are reproducible
// from their seeds, which makes every buffer of a board's signal replayable.
#ifndef RIVAK_SRC_SIGNAL_RANDOM_H
#define RIVAK_SRC_SIGNAL_RANDOM_H

#include <cstdint>

namespace rivak::signal {

constexpr uint64_t splitmix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// xorshift64*: a fast generator for noise indices and bit errors.
struct Rng {
    uint64_t s = 1;
    void seed(uint64_t v) { s = splitmix(v) | 1; }
    uint64_t next() {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return s * 0x2545F4914F6CDD1Dull;
    }
    // [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
};

}  // namespace rivak::signal

#endif

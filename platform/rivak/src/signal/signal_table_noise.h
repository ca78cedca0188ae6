// The signal generator's noise: a table of unit-variance Gaussian values (zero mean, unit power
// exactly), drawn by a 16-bit index.
#ifndef RIVAK_SRC_SIGNAL_TABLE_NOISE_H
#define RIVAK_SRC_SIGNAL_TABLE_NOISE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rivak::signal {

constexpr size_t kNoiseSize = size_t{1} << 16;

struct NoiseTable {
    std::vector<float> values;  // kNoiseSize of them
    explicit NoiseTable(uint64_t seed);
};

}  // namespace rivak::signal

#endif

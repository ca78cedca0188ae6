/*
 * Builds the noise table once from a seed: Gaussian values by the Box-Muller method, then shifted
 * and scaled so that the table's own mean is exactly zero and its power exactly one, rather than
 * only on average.
 */
#include "signal/signal_table_noise.h"

#include <cmath>
#include <numbers>

#include "signal/signal_random.h"

namespace rivak::signal {

NoiseTable::NoiseTable(uint64_t seed) : values(kNoiseSize) {
    // Box-Muller pairs, then the sample's own mean and power taken out.
    Rng rng;
    rng.seed(seed ^ 0x6E6F697365ull);
    // kNoiseSize is a power of two, so it is even and the pairs fill the table exactly.
    for (size_t i = 0; i < kNoiseSize; i += 2) {
        // Subtracting from one means a uniform draw of zero gives log(1) = 0 instead of the log of
        // zero.
        const double u1 = 1 - rng.uniform();
        const double u2 = rng.uniform();
        const double r = std::sqrt(-2 * std::log(u1));
        values[i] = static_cast<float>(r * std::cos(2 * std::numbers::pi * u2));
        values[i + 1] = static_cast<float>(r * std::sin(2 * std::numbers::pi * u2));
    }
    double mean = 0, power = 0;
    for (const float v : values) mean += v;
    mean /= kNoiseSize;
    for (const float v : values) power += (v - mean) * (v - mean);
    const double scale = 1 / std::sqrt(power / kNoiseSize);
    for (float& v : values) v = static_cast<float>((v - mean) * scale);
}

}  // namespace rivak::signal

// The histogram display's counting: how the demodulated I and Q values of format-0 samples are
// distributed over 256 bins each. Bin k holds the values v with -32767 + 256k <= v < -32767 +
// 256(k + 1); -32768 is held in bin 0, so every 16-bit value counts in exactly one bin (0 in bin
// 127, 32767 in bin 255). Counters stop at their largest value rather than wrap. One owner.
#ifndef PROGRAM_CORE_HISTOGRAMCORE_H
#define PROGRAM_CORE_HISTOGRAMCORE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "displays/IQWordFormats.h"

namespace prog {

inline constexpr int kHistoBins = 256;
inline constexpr int kHistoBinWidth = 256;
inline constexpr int kHistoFirstEdge = -32767;

// The bin of a value, 0..255.
inline int HistogramBin(int16_t v) {
    const int bin = (static_cast<int>(v) - kHistoFirstEdge) / kHistoBinWidth;
    return bin < 0 ? 0 : bin;
}
// The chart's X value of bin k: its lower edge, so the points lie a bin width apart.
inline double HistogramBinX(int k) { return static_cast<double>(kHistoFirstEdge + kHistoBinWidth * k); }

class THistogram {
public:
    using TCounts = std::array<uint32_t, kHistoBins>;

    // All counters of both arrays := 0.
    void Clear();
    void Count(TIQSample s);
    // Counts the samples of one format-0 block; `modKind` the board's modulation kind now (kind 2
    // takes Q from word B). The number of samples counted.
    size_t CountBlock(std::span<const uint32_t> block, uint8_t modKind);

    const TCounts& CountsI() const { return i_; }
    const TCounts& CountsQ() const { return q_; }
    // The largest counter of either array.
    uint32_t Peak() const;
    // Grows with every change of the counters (count or clear).
    uint64_t Generation() const { return generation_; }

private:
    TCounts i_{};
    TCounts q_{};
    uint64_t generation_ = 0;
};

}  // namespace prog

#endif

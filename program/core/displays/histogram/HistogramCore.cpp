#include "displays/histogram/HistogramCore.h"

#include <algorithm>
#include <limits>

namespace prog {

namespace {
inline void Bump(uint32_t& counter) {
    if (counter != std::numeric_limits<uint32_t>::max()) ++counter;
}
}  // namespace

void THistogram::Clear() {
    i_.fill(0);
    q_.fill(0);
    ++generation_;
}

void THistogram::Count(TIQSample s) {
    Bump(i_[static_cast<size_t>(HistogramBin(s.I))]);
    Bump(q_[static_cast<size_t>(HistogramBin(s.Q))]);
    ++generation_;
}

// generation_ rises once a block, even when no sample was counted.
size_t THistogram::CountBlock(std::span<const uint32_t> block, uint8_t modKind) {
    const size_t n = WalkFormat0(block, TFormat0Rules::ForModKind(modKind, false), [this](TIQSample s) {
        Bump(i_[static_cast<size_t>(HistogramBin(s.I))]);
        Bump(q_[static_cast<size_t>(HistogramBin(s.Q))]);
    });
    ++generation_;
    return n;
}

uint32_t THistogram::Peak() const {
    return std::max(*std::max_element(i_.begin(), i_.end()), *std::max_element(q_.begin(), q_.end()));
}

}  // namespace prog

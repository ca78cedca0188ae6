// Rounding of the register formulas: to the nearest integer with ties to even, or toward zero,
// held to the int64 range (a value outside it, or not a number, never reaches an undefined
// conversion: NaN gives 0, the rest the nearest end of the range).
#ifndef PROGRAM_CORE_ROUNDING_H
#define PROGRAM_CORE_ROUNDING_H

#include <cmath>
#include <cstdint>
#include <limits>

namespace prog {

namespace detail {
inline int64_t HeldToInt64(double v) {
    if (std::isnan(v)) return 0;
    // 2^63 is exact as a double; anything at or past it does not fit.
    if (v >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (v < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}
}  // namespace detail

// Nearest integer, ties to even (the default rounding mode of the floating-point unit).
inline int64_t RoundEven(double v) { return detail::HeldToInt64(std::nearbyint(v)); }
// Toward zero.
inline int64_t Truncate(double v) { return detail::HeldToInt64(std::trunc(v)); }

}  // namespace prog

#endif

// Verdicts of a benchmark against the goals it states, the same in every benchmark: each goal on
// a line of its own, "goal <what>: met" or "goal <what>: MISSED", and exit code 1 once any goal
// was missed (0 otherwise), so that a script or a person running several benchmarks can tell a
// miss from a pass without reading every table. Errors that stop a benchmark before its verdicts
// (a library that does not load, a board that does not open) keep their own exit code, 2.
#ifndef BENCH_BENCH_VERDICT_H
#define BENCH_BENCH_VERDICT_H

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace zbench {

namespace detail {
inline bool g_missed = false;
}  // namespace detail

// Prints "goal <what>: met" or "goal <what>: MISSED" to stdout, `what` from a printf format and its
// arguments (cut at 511 bytes), and remembers a miss for ExitCode(). Returns met.
[[gnu::format(printf, 2, 3)]] inline bool Goal(bool met, const char* format, ...) {
    char what[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof what, format, args);
    va_end(args);
    std::printf("goal %s: %s\n", what, met ? "met" : "MISSED");
    std::fflush(stdout);  // in order with Google Benchmark's console, which writes through std::cout
    if (!met) detail::g_missed = true;
    return met;
}

// The benchmark's exit code: 1 once Goal() reported a miss, else 0.
inline int ExitCode() { return detail::g_missed ? 1 : 0; }

// A few measurements of one figure: their median (the mean of the middle two for an even count)
// and their spread, the lowest and the highest. All zero for none.
struct TSpread {
    double median = 0;
    double low = 0;
    double high = 0;
};

inline TSpread Spread(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    const double median = values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {median, values.front(), values.back()};
}

}  // namespace zbench

#endif

// Verdicts of a benchmark against the goals it states, the same in every benchmark: each goal on
// a line of its own, "goal <what>: met" or "goal <what>: MISSED", so that a script or a person
// running several benchmarks can tell a miss from a pass without reading every table.
//
// Exit codes, the same in every benchmark:
//  - 0 (kExitMet): every goal was judged and met;
//  - 1 (kExitMissed): a goal was missed, or could not be judged because the run it needs did not
//    take place (filtered out, or ended with an error): "goal <what>: MISSED (<why>)";
//  - 2 (kExitCannotRun): the benchmark could not run at all (a library that does not load, a board
//    that does not open, a bad option), said on stderr by CannotRun().
#ifndef BENCH_BENCH_VERDICT_H
#define BENCH_BENCH_VERDICT_H

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zbench {

inline constexpr int kExitMet = 0;
inline constexpr int kExitMissed = 1;
inline constexpr int kExitCannotRun = 2;

namespace detail {
inline bool g_missed = false;

// `format` and its arguments into `out`, cut at its size.
inline void Format(char (&out)[512], const char* format, va_list args) { std::vsnprintf(out, sizeof out, format, args); }
}  // namespace detail

// Prints "goal <what>: met" or "goal <what>: MISSED" to stdout, `what` from a printf format and its
// arguments (cut at 511 bytes), and remembers a miss for ExitCode(). Returns met.
[[gnu::format(printf, 2, 3)]] inline bool Goal(bool met, const char* format, ...) {
    char what[512];
    va_list args;
    va_start(args, format);
    detail::Format(what, format, args);
    va_end(args);
    std::printf("goal %s: %s\n", what, met ? "met" : "MISSED");
    std::fflush(stdout);  // in order with Google Benchmark's console, which writes through std::cout
    if (!met) detail::g_missed = true;
    return met;
}

// A goal that cannot be judged: the measurement it needs is missing. Prints
// "goal <what>: MISSED (<why>)" and counts as a miss. `why` is a plain text.
[[gnu::format(printf, 2, 3)]] inline void NotJudged(const char* why, const char* format, ...) {
    char what[512];
    va_list args;
    va_start(args, format);
    detail::Format(what, format, args);
    va_end(args);
    std::printf("goal %s: MISSED (%s)\n", what, why);
    std::fflush(stdout);
    detail::g_missed = true;
}

// The benchmark cannot run: prints "cannot run: <why>" to stderr and ends the process with
// kExitCannotRun, without judging anything.
[[noreturn, gnu::format(printf, 1, 2)]] inline void CannotRun(const char* format, ...) {
    char why[512];
    va_list args;
    va_start(args, format);
    detail::Format(why, format, args);
    va_end(args);
    std::fflush(stdout);
    std::fprintf(stderr, "cannot run: %s\n", why);
    std::exit(kExitCannotRun);
}

// The benchmark's exit code once its goals were judged: kExitMissed once a goal was missed or not
// judged, else kExitMet.
inline int ExitCode() { return detail::g_missed ? kExitMissed : kExitMet; }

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

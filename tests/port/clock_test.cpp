// The clock: virtual (tests) and real.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "zport/zport.h"

namespace {

// The clock's mode is the process's: a test that switches it puts back the mode it found, so that
// the cases after it in the same process run on the clock their environment chose.
class TKeepClockMode {
public:
    TKeepClockMode() : virtual_(zp_clock_is_virtual()) {}
    ~TKeepClockMode() { zp_clock_set_virtual(virtual_); }
    TKeepClockMode(const TKeepClockMode&) = delete;
    TKeepClockMode& operator=(const TKeepClockMode&) = delete;

private:
    int virtual_;
};

TEST(ZportClock, VirtualModeComesFromTheEnvironment) {
    // The test runner sets ZANDO_CLOCK=virtual for every test case.
    if (const char* mode = std::getenv("ZANDO_CLOCK");
        mode == nullptr || std::string(mode) != "virtual") {
        GTEST_SKIP() << "run without ZANDO_CLOCK=virtual";
    }
    EXPECT_EQ(zp_clock_is_virtual(), 1);
}

TEST(ZportClock, VirtualSleepAdvancesAtOnceAndEveryReadTicks) {
    const TKeepClockMode keep;
    zp_clock_set_virtual(1);
    ASSERT_EQ(zp_clock_is_virtual(), 1);
    EXPECT_EQ(zp_clock_frequency(), 1'000'000);
    const int64_t first = zp_clock_counter();
    EXPECT_EQ(zp_clock_counter(), first + 1);
    const auto start = std::chrono::steady_clock::now();
    zp_sleep_ms(5000);
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(zp_clock_counter(), first + 1 + 5'000'000 + 1);
    EXPECT_LT(spent, std::chrono::seconds(4)) << "a virtual sleep must not block";
}

TEST(ZportClock, RealModeCountsNanosecondsOfSteadyTime) {
    const TKeepClockMode keep;
    zp_clock_set_virtual(0);
    ASSERT_EQ(zp_clock_is_virtual(), 0);
    EXPECT_EQ(zp_clock_frequency(), 1'000'000'000);
    const int64_t before = zp_clock_counter();
    zp_sleep_ms(1);
    EXPECT_GE(zp_clock_counter() - before, 1'000'000);
}

TEST(ZportClock, SwitchingNeverTurnsTimeBack) {
    const TKeepClockMode keep;
    auto seconds = [] {
        return static_cast<double>(zp_clock_counter()) / static_cast<double>(zp_clock_frequency());
    };
    zp_clock_set_virtual(1);
    zp_sleep_ms(3'600'000);  // the virtual clock runs an hour ahead
    const double virtual_time = seconds();
    zp_clock_set_virtual(0);
    const double real_time = seconds();
    EXPECT_GE(real_time, virtual_time);
    zp_clock_set_virtual(1);
    EXPECT_GE(seconds(), real_time);
}

}  // namespace

// The output clock converter: clock words of known set-ups, the serial traffic of a
// set-up, refusals that write nothing, and the loading figure, end to end in every build.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "rivak/signal_ports.h"
#include "signal_exports.h"

using namespace zando_test;
using rivak::SignalPorts;

namespace {

// The sample clock in Hz. Half of it is the divisor in word_of's frequency word.
constexpr double kFs = 186666666.666666;

class IsoConverter : public SignalTest {
protected:
    // Board 0 runs from a 94 MHz reference and the others from 90 MHz. The exponent limits in
    // these tests are set relative to it.
    double reference() const { return GetParam().board == 0 ? 94e6 : 90e6; }
    int32_t set_rate(double hz) { return x.SetTiming(&n, &hz); }
    int32_t set_kind(uint8_t kind) {
        uint8_t rate = 0;
        return x.SetSignalType(&n, &kind, &rate);
    }
    int32_t set_clock(float a, float b) { return x.ISOCVRTSetTiming(&n, &a, &b); }
    // Sums the writes to the three converter ports at dem+256, +260 and +264. Comparing the sum
    // before and after a call shows whether that call programmed anything.
    uint32_t port_writes() {
        const uint32_t dem = GetParam().dem;
        return writes_at(n, dem + 256) + writes_at(n, dem + 260) + writes_at(n, dem + 264);
    }
    // Computes round(2^k × F × 2^28 / (kFs / 2)). For F = 2 MHz and k = 5 this is 32 × 2e6 ×
    // 268435456 / 93333333.33 ≈ 184070026.97. Adding 0.5 and truncating gives 184070027.
    static uint32_t word_of(double clock, int k) {
        return static_cast<uint32_t>(std::trunc(std::ldexp(1.0, k) * clock * 268435456.0 / (kFs * 0.5) + 0.5));
    }
    // Builds the expected refusal text, which gives the clock to six decimals with %5.6f.
    std::string refusal(double clock) {
        char text[128];
        std::snprintf(text, sizeof text, "%5.6f", clock);
        return "ISOCVRTSetTiming [" + num() + "]: Ошибка установки выходной тактовой частоты, outFClk = " + text + "\n";
    }
};

// A 1 MHz rate at kind 1 (2 bits a symbol) with both factors at 1 gives a 2 MHz clock. The set-up
// takes 100 port writes, and its control word 0x580 is k = 5 shifted to bit 8 with 0x80.
TEST_P(IsoConverter, TwoMegahertzFromOneMegasymbolOfTwoBits) {
    ASSERT_EQ(set_rate(1e6), 0) << lib.error();
    const uint32_t before = port_writes();
    ASSERT_EQ(set_clock(1.0f, 1.0f), 0) << lib.error();  // kind 1: 2 bits per symbol
    EXPECT_EQ(port_writes() - before, 100u);
    const auto s = *SignalPorts::iso_converter(n);
    EXPECT_EQ(s.frequency_word, 184070027u);  // k = 5 with either reference
    EXPECT_EQ(s.exponent, 5);
    EXPECT_EQ(s.control, 0x580u);
    EXPECT_EQ(written_at(n, GetParam().dem + 260), 0x580u);
    EXPECT_EQ(s.frames, 3u);
    EXPECT_EQ(s.command[0].data, 0x22u);
    EXPECT_EQ(s.command[0].bits, 8u);
    EXPECT_EQ(s.command[1].data, 0x900000u);
    EXPECT_EQ(s.command[1].bits, 24u);
    EXPECT_EQ(s.command[4].data, 184070027u);
    EXPECT_EQ(s.command[4].bits, 32u);
    EXPECT_EQ(s.pulses_bit1, 1u);
    EXPECT_EQ(s.pulses_bit2, 1u);
}

// Factor a sets the clock to 2 MHz × a. A clock equal to the reference, or 1.5 times it, gives k =
// 0. The reference / 65536 × 1.5 gives k = 15.
TEST_P(IsoConverter, DividerExponentAcrossItsField) {
    ASSERT_EQ(set_rate(1e6), 0);
    const double ref = reference();
    // F = 2 bits x 1 MHz x a.
    const struct {
        float a;
        int k;
    } cases[] = {
        {static_cast<float>(ref / 2e6), 0},          // F equal to the reference: M = 1
        {static_cast<float>(ref / 2e6 * 1.5), 0},    // below twice the reference still 0
        {static_cast<float>(ref / 2e6 / 65536 * 1.5), 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a);
        ASSERT_EQ(set_clock(c.a, 1.0f), 0) << lib.error();
        const double clock = 2.0 * 1e6 * static_cast<double>(c.a);
        const auto s = *SignalPorts::iso_converter(n);
        EXPECT_EQ(s.exponent, c.k);
        EXPECT_EQ(s.frequency_word, word_of(clock, c.k));
        EXPECT_EQ(s.control, static_cast<uint32_t>(c.k) << 8 | 0x80);
    }
}

// Before any rate is accepted the clock is 0, so the error reports 0.000000.
TEST_P(IsoConverter, RefusedClocksWriteNothing) {
    // No rate accepted yet: the clock is 0.
    EXPECT_EQ(set_clock(1.0f, 1.0f), 1);
    EXPECT_EQ(lib.error(), refusal(0.0));
    ASSERT_EQ(set_rate(1e6), 0);
    const uint32_t before = port_writes();
    const double ref = reference();
    const struct {
        uint8_t kind;
        float a, b;
    } cases[] = {
        {12, 1.0f, 1.0f},                                   // no bits per symbol
        {16, 1.0f, 1.0f},                                   // 0xABCDEF bits: far above the reference
        {1, 0.0f, 1.0f},                                    // a factor of 0
        {1, -1.0f, 1.0f},                                   // negative
        {1, std::nanf(""), 1.0f},
        {1, INFINITY, 1.0f},
        {1, static_cast<float>(ref / 1e6), 1.0f},           // twice the reference: k = -1
        {1, static_cast<float>(ref / 2e6 / 65536 / 1.5), 1.0f},  // k = 16
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.kind) << " " << c.a);
        ASSERT_EQ(set_kind(c.kind), 0);
        EXPECT_EQ(set_clock(c.a, c.b), 1);
        // These are the bits a symbol used in the reported clock of bits × 1 MHz × a × b. Kind 12
        // gives 0 and kind 16 gives 0xABCDEF, while kind 1 gives 2, so NaN and infinity are
        // reported as they come.
        const uint32_t bits = c.kind == 12 ? 0 : c.kind == 16 ? 0xABCDEF : 2;
        EXPECT_EQ(lib.error(), refusal(static_cast<double>(bits) * 1e6 * static_cast<double>(c.a) * c.b));
    }
    // None of the refused cases touched the converter ports.
    EXPECT_EQ(port_writes(), before);
}

// SetTiming refuses 1e9 with result 2 and the accepted 1 MHz stays in force. The clock word
// therefore matches the 2 MHz case.
TEST_P(IsoConverter, WorksFromTheLastAcceptedRate) {
    ASSERT_EQ(set_rate(1e6), 0);
    EXPECT_EQ(set_rate(1e9), 2) << "refused by the timing module";
    ASSERT_EQ(set_clock(1.0f, 1.0f), 0);
    EXPECT_EQ(SignalPorts::iso_converter(n)->frequency_word, 184070027u);
}

// Only the low 16 bits count, read as signed. 0xFFFF is -1, 0x7FFF is 32767 whatever the upper
// half holds, and 0x8000 is -32768.
TEST_P(IsoConverter, LoadingIsASigned16BitFigure) {
    const struct {
        uint32_t raw;
        int32_t loading;
    } cases[] = {{0x0000FFFF, -1}, {0x12347FFF, 32767}, {0xFFFF8000, -32768}, {0, 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(SignalPorts::set_loading_register(n, c.raw));
        int32_t loading = 99;
        ASSERT_EQ(x.ISOCVRTGetLoading(&n, &loading), 0);
        EXPECT_EQ(loading, c.loading) << std::hex << c.raw;
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, IsoConverter, ::testing::ValuesIn(kSignalBuilds));

}  // namespace

// Symbol timing end to end in every build: the decimation rows at both sides of their
// boundaries, the words of 1 Msymbol/s, refused rates (above 60 MHz, below fs / 32768, zero,
// negative, not a number) that change nothing, the measured rate, the timing mode and the
// timing lock on a carrier of the board.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "tuning_exports.h"

using namespace zando_test;

namespace {


// Each test runs on board 0 of one build, created in SetUp by the base fixture's open() and
// released by its TearDown.
class Timing : public TuneTest {
protected:
    void SetUp() override { open(); }
    // Returns the export's code unchanged: 0 when the rate is accepted, 2 when it is refused, as
    // the tests below expect.
    int32_t set(double hz) { return x.SetTiming(&n, &hz); }
    TTimingControl control() {
        // The fields start at 0xEE so that one the export leaves unwritten cannot pass as the zero
        // NothingAcceptedYetReadsAsZero looks for.
        TTimingControl c{0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(x.GetTimingControl(&n, &c), 0);
        return c;
    }
    double measured() {
        // Starts at -1 so that an export which writes nothing fails the checks against 0.0 and
        // 1e6.
        double hz = -1;
        EXPECT_EQ(x.MeasureTiming(&n, 0, &hz), 0);
        return hz;
    }
    // Writes to the four timing registers so far.
    uint32_t timing_writes() {
        // These are the four offsets that OneMegasymbolWordsAndMeasurement checks. Summing their
        // write counts catches a refused rate that writes to any one of them.
        const uint32_t dem = build().dem;
        return writes_at(n, dem + 16) + writes_at(n, dem + 32) + writes_at(n, dem + 24) + writes_at(n, dem + 56);
    }
    bool model_m() const { return build().model == std::string("M"); }
};

TEST_P(Timing, NothingAcceptedYetReadsAsZero) {
    const TTimingControl c = control();
    EXPECT_EQ(c.Decimation, 0u);
    EXPECT_EQ(c.Control, 0u);
    EXPECT_EQ(c.FilterA, 0u);
    EXPECT_EQ(c.FilterB, 0u);
    EXPECT_EQ(measured(), 0.0) << "no division by an N of 0";
}

TEST_P(Timing, OneMegasymbolWordsAndMeasurement) {
    ASSERT_EQ(set(1e6), 0) << lib.error();
    const TTimingControl c = control();
    EXPECT_EQ(c.Decimation, 32u);
    EXPECT_EQ(c.Control, 0x00020004u);
    EXPECT_EQ(c.FilterA, 10u);
    EXPECT_EQ(c.FilterB, 0u);
    const uint32_t dem = build().dem;
    EXPECT_EQ(written_at(n, dem + 16), 10u | 0x1000u) << "filter A with kind 1's timing-mode word";
    EXPECT_EQ(written_at(n, dem + 32), 46017507u);
    EXPECT_EQ(written_at(n, dem + 24), model_m() ? 46u : 186u);
    // The N register holds N - 1 in its low half, so N = 4 is written as 2 << 16 | 3.
    EXPECT_EQ(written_at(n, dem + 56), 0x00020003u);
    EXPECT_NEAR(measured(), 1e6, 0.05);
}

// A row takes rates above kAdcClock / divisor, up to the previous row's edge. The first row's top
// is 60 MHz, and the last row also takes its own edge. In every row divisor = 2 x decimation x n,
// for example 256 = 2 x 32 x 4.
struct Row {
    double divisor;  // the row takes rates above kAdcClock / divisor
    uint32_t decimation, n, filter_a, filter_b;
};

// Decimation doubles up to 32, after which N doubles instead; filter A falls by one per row after
// the first two.
const Row kRows[] = {
    {4, 2, 1, 15, 15},      {8, 4, 1, 15, 15},     {16, 8, 1, 14, 14},    {32, 16, 1, 13, 12},
    {64, 32, 1, 12, 8},     {128, 32, 2, 11, 0},   {256, 32, 4, 10, 0},   {512, 32, 8, 9, 0},
    {1024, 32, 16, 8, 0},   {2048, 32, 32, 7, 0},  {4096, 32, 64, 6, 0},  {8192, 32, 128, 5, 0},
    {16384, 32, 256, 4, 0}, {32768, 32, 512, 3, 0},
};

TEST_P(Timing, DecimationRowsAtTheirBoundaries) {
    const auto expect_row = [&](double rate, const Row& row) {
        SCOPED_TRACE(::testing::Message() << "rate " << fixed3(rate) << " row fs/" << row.divisor);
        ASSERT_EQ(set(rate), 0) << lib.error();
        const TTimingControl c = control();
        EXPECT_EQ(c.Decimation, row.decimation);
        // Control packs log2(N) into the upper half and N into the lower half; the register at dem
        // + 56 gets N - 1 in the lower half instead.
        EXPECT_EQ(c.Control, static_cast<uint32_t>(std::log2(row.n)) << 16 | row.n);
        EXPECT_EQ(c.FilterA, row.filter_a);
        EXPECT_EQ(c.FilterB, row.filter_b);
        EXPECT_EQ(written_at(n, build().dem + 56), static_cast<uint32_t>(std::log2(row.n)) << 16 | (row.n - 1));
    };
    expect_row(60e6, kRows[0]);
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const double edge = kAdcClock / kRows[i].divisor;
        // Just above the edge is this row; the edge itself is the next (the last row takes it).
        expect_row(std::nextafter(edge, kInf), kRows[i]);
        // The measured rate reads back the rate just set, to within one part per million.
        EXPECT_NEAR(measured(), edge, edge * 1e-6);
        expect_row(edge, kRows[i + 1 < std::size(kRows) ? i + 1 : i]);
    }
}

TEST_P(Timing, RefusedRatesChangeNothing) {
    ASSERT_EQ(set(1e6), 0);
    const uint32_t writes = timing_writes();
    const double lowest = kAdcClock / 32768;
    // Each of these returns 2: just above 60 MHz, far above, infinity, just below kAdcClock /
    // 32768, 1 Hz, zero, negative values and NaN.
    for (double rate : {60000001.0, std::nextafter(60e6, kInf), 1e9, kInf, std::nextafter(lowest, 0.0), 1.0, 0.0,
                        -1e6, -kInf, kNaN}) {
        SCOPED_TRACE(rate);
        EXPECT_EQ(set(rate), 2);
        EXPECT_EQ(lib.error(), prefix("SetTiming") + "Ошибка установки тактовой частоты, недопустимое значение: " +
                                   fixed3(rate) + "\n");
        EXPECT_EQ(timing_writes(), writes) << "nothing written";
        const TTimingControl c = control();
        EXPECT_EQ(c.Decimation, 32u) << "the last accepted rate's settings stay";
        EXPECT_EQ(c.Control, 0x00020004u);
        EXPECT_NEAR(measured(), 1e6, 0.05);
    }
    EXPECT_EQ(set(60e6), 0) << "60 MHz itself is accepted";
    EXPECT_EQ(set(lowest), 0) << "and so is fs / 32768";
}

TEST_P(Timing, ModeRegister) {
    // Each mode is written unchanged to dem + 112; -5 arrives as its 32-bit two's-complement
    // pattern.
    for (int32_t mode : {5, 0, -5}) {
        ASSERT_EQ(x.SetTimingMode(&n, &mode), 0);
        EXPECT_EQ(written_at(n, build().dem + 112), static_cast<uint32_t>(mode));
    }
}

// Bit 0 follows the carrier and bit 1 the symbol timing. At 100 MHz, with the rate still set, both
// bits are clear.
TEST_P(Timing, LockFollowsTheCarrierAndTheRate) {
    ASSERT_EQ(tune(70.1e6), 0) << lib.error();
    EXPECT_EQ(bit_status() & 3u, 1u) << "carrier held, no symbol rate set yet";
    ASSERT_EQ(set(1e6), 0);
    EXPECT_EQ(bit_status() & 3u, 3u);
    ASSERT_EQ(tune(100e6), 0);
    EXPECT_EQ(bit_status() & 3u, 0u) << "no carrier at 100 MHz";
}

// One instance per build in kTuneBuilds, named by its model.
INSTANTIATE_TEST_SUITE_P(Builds, Timing, ::testing::ValuesIn(kTuneBuilds), build_name);

}  // namespace

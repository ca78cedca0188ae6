// The coarse panorama's transform against known ADC tones on each working mode's axis, its floor
// for silent bins, and the waterfall's ring of rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "displays/panorama/PanoramaAxes.h"
#include "displays/panorama/PanoramaCore.h"
#include "displays/panorama/WaterfallRing.h"
#include "displays/display_buffers.h"

namespace {

using namespace prog;

using program_test::AdcTone;
using program_test::kAdcKHz;

constexpr double kBin = kAdcKHz / 32768;
constexpr double kTone = 5266 * kBin;  // on a bin's centre

// The X of the highest point of the view.
double PeakX(const TCoarseGeometry& g, double centre, std::span<const float> spectrum) {
    std::vector<double> x(g.Points), y(g.Points);
    CoarsePoints(g, centre, spectrum, x, y);
    return x[size_t(std::max_element(y.begin(), y.end()) - y.begin())];
}

TEST(PanoramaTransform, ToneShowsAtItsFrequencyOnEachModesAxis) {
    TCoarseTransform t(1);
    struct {
        uint8_t mode;
        double adcKHz;  // what the ADC sees
        double shownKHz;
    } const cases[] = {
        {kDemModeIf70, 70000, 70000},
        {kDemModeIf140, kAdcKHz - 140000, 140000},          // the second zone's alias
        {kDemModeLBand, kAdcKHz / 4 + 5000, 1005000},       // 5 MHz above a 1000 MHz centre
        {kDemModeLBand, kAdcKHz / 4 - 12500, 987500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shownKHz);
        t.Reset(1);
        const auto spectrum = t.Transform(AdcTone(c.adcKHz), 0);
        EXPECT_NEAR(PeakX(CoarseGeometry(c.mode), 1000000, spectrum), c.shownKHz, kBin);
    }
}

TEST(PanoramaTransform, SilentBinsReadTheFloorAndNeverPoisonTheAverage) {
    TCoarseTransform t(4);
    const std::vector<std::byte> silence(32768 * 4);
    for (int i = 0; i < 3; ++i) t.Transform(silence, 0);
    const auto tone = AdcTone(kTone);
    std::span<const float> s;
    for (int i = 0; i < 4; ++i) s = t.Transform(tone, 0);
    // After four tone buffers the silent ones have left the ring: every value finite, the noise
    // floor of a 16-bit tone far above the silent floor, the tone at its level.
    ASSERT_TRUE(std::all_of(s.begin(), s.end(), [](float v) { return std::isfinite(v); }));
    const size_t bin = 5266;
    const float peak = *std::max_element(s.begin(), s.end());
    EXPECT_EQ(s[bin], peak);
    // 8000/16384 under a Blackman window (gain 0.42), one of the two halves of a real tone.
    EXPECT_NEAR(peak, 20 * std::log10(8000.0 / 16384 * 0.42 / 2), 0.5);
    // Silence alone reads the floor, minus the reference.
    TCoarseTransform quiet(1);
    const auto q = quiet.Transform(silence, -10);
    EXPECT_TRUE(std::all_of(q.begin(), q.end(), [](float v) { return v == kSpectrumFloorDb + 10; }));
}

TEST(PanoramaTransform, AverageShowsTheLevelFromTheFirstBufferAndResetEmptiesIt) {
    TCoarseTransform t(4);
    const auto tone = AdcTone(kTone);
    const size_t bin = 5266;
    const float one = t.Transform(tone, 0)[bin];
    t.Reset(1);
    const float full = t.Transform(tone, 0)[bin];
    EXPECT_NEAR(one, full, 0.01);
    EXPECT_EQ(t.Depth(), 1);
    t.Reset(4);
    EXPECT_EQ(t.Transform(std::vector<std::byte>(32768 * 4), 0)[bin], kSpectrumFloorDb);
    t.Reset(0);
    EXPECT_EQ(t.Depth(), 1);
    t.Reset(1000);
    EXPECT_EQ(t.Depth(), 256);
}

TEST(PanoramaTransform, BufferShorterThanTheTransformIsRefused) {
    TCoarseTransform t(1);
    EXPECT_THROW(t.Transform(AdcTone(1000, 16383), 0), std::invalid_argument);
    EXPECT_NO_THROW(t.Transform(AdcTone(1000, 16384), 0));
}

TEST(WaterfallRing, RowGoesIntoOneLineInPlaceAndTimeOrderFollowsTheRing) {
    TWaterfallRing ring(4, 3);
    const uint32_t* pixels = ring.Pixels().data();
    const std::vector<uint32_t> before(ring.Pixels().begin(), ring.Pixels().end());
    ring.AddRow(std::vector<float>{100, 100, 100, 100});
    EXPECT_EQ(ring.Pixels().data(), pixels);  // never reallocated nor copied
    EXPECT_EQ(ring.Line(0)[0], ring.ColourOf(100));
    EXPECT_TRUE(std::equal(before.begin() + 4, before.end(), ring.Pixels().begin() + 4));  // other lines untouched
    EXPECT_EQ(ring.TimeOrder()[0].Lines, 0u);
    EXPECT_EQ(ring.TimeOrder()[1].Lines, 1u);
    ring.AddRow(std::vector<float>{0, 0, 0, 0});
    ring.AddRow(std::vector<float>{-100, -100, -100, -100});
    ring.AddRow(std::vector<float>{50, 50, 50, 50});  // overwrites line 0, the oldest
    EXPECT_EQ(ring.Added(), 4u);
    EXPECT_EQ(ring.Head(), 1u);
    EXPECT_EQ(ring.Line(0)[0], ring.ColourOf(50));
    const auto stretches = ring.TimeOrder();
    EXPECT_EQ(stretches[0].First, 1u);  // oldest: lines 1, 2; then line 0, the newest
    EXPECT_EQ(stretches[0].Lines, 2u);
    EXPECT_EQ(stretches[1].First, 0u);
    EXPECT_EQ(stretches[1].Lines, 1u);
    ring.Clear();
    EXPECT_EQ(ring.Added(), 0u);
    EXPECT_EQ(ring.Line(0)[0], ring.ColourOf(-1000));
}

TEST(WaterfallRing, NarrowLineSurvivesManyValuesAPixelAndTheScaleHoldsItsEnds) {
    TWaterfallRing ring(4, 2);
    std::vector<double> row(8192, -90.0);
    row[5000] = 80;  // one bin on pixel 2
    row[8191] = std::numeric_limits<double>::quiet_NaN();
    ring.AddRow(row);
    const auto line = ring.Line(0);
    EXPECT_EQ(line[2], ring.ColourOf(80));
    EXPECT_EQ(line[0], ring.ColourOf(-90));
    EXPECT_EQ(line[3], ring.ColourOf(-90));  // a NaN never wins
    EXPECT_EQ(ring.ColourOf(-500), ScaleColour(0));
    EXPECT_EQ(ring.ColourOf(500), ScaleColour(1));
    EXPECT_EQ(ring.ColourOf(std::numeric_limits<float>::quiet_NaN()), ScaleColour(0));
    EXPECT_EQ(ScaleColour(0), 0xff0000ffu);
    EXPECT_EQ(ScaleColour(1), 0xffff0000u);
    EXPECT_THROW(TWaterfallRing(0, 5), std::invalid_argument);
    EXPECT_THROW(TWaterfallRing(5, 5, TLevelScale{10, 10}), std::invalid_argument);
}

}  // namespace

// The panorama's frequency arithmetic: the coarse axis of each working mode, the L-band centre,
// the fine axis, the band limits of the fine pages and the carrier and clock from two markers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "displays/panorama/PanoramaAxes.h"
#include "displays/panorama/PanoramaControl.h"
#include "displays/panorama/PanoramaCore.h"

namespace {

using namespace prog;

constexpr double kCoarseBin = 186666.666666 / 32768;  // kHz: a coarse bin in every mode

// A spectrum whose every value is its own bin number, so a point's Y names the bin it took.
std::vector<float> BinNumbers(size_t n) {
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), 0.0f);
    return v;
}

struct TModeCase {
    uint8_t mode;
    size_t points;
    size_t firstBin;
    double firstX;  // kHz
};

TEST(PanoramaAxes, EveryWorkingModeDrawsItsBinsAtTheirFrequencies) {
    const std::vector<float> bins = BinNumbers(kCoarseBins);
    const double centre = 1200000;
    const TModeCase cases[] = {
        {0, 12634, 1875, centre - 71971.03125 / 2},
        {1, 16384, 16384, 93333.3359375},
        {2, 8192, 8192, 46666.66796875},
        {9, 16384, 16384, 93333.3359375},  // an unknown mode reads the IF input as mode 1
    };
    for (const TModeCase& c : cases) {
        SCOPED_TRACE(int(c.mode));
        const TCoarseGeometry g = CoarseGeometry(c.mode);
        ASSERT_EQ(g.Points, c.points);
        ASSERT_LE(g.Points, kCoarseWords);
        EXPECT_NEAR(g.Step_X, kCoarseBin, 1e-4);
        std::vector<double> x(g.Points), y(g.Points);
        CoarsePoints(g, centre, bins, x, y);
        EXPECT_DOUBLE_EQ(y.front(), double(c.firstBin));
        EXPECT_DOUBLE_EQ(y.back(), double(c.firstBin + c.points - 1));
        EXPECT_NEAR(x.front(), c.firstX, 1e-6);
        for (size_t i = 1; i < g.Points; ++i) ASSERT_EQ(y[i], y[i - 1] + 1) << i;  // no bin twice or skipped
        if (!g.LBand) {
            // The IF axis is the bin's own frequency (the second zone at 140 MHz).
            for (size_t i : {size_t{0}, g.Points / 2, g.Points - 1}) EXPECT_NEAR(x[i], y[i] * g.Step_X, 1e-6);
        }
    }
}

TEST(PanoramaAxes, LBandCentreBinFallsOnTheCentreAndTheViewSpans72MHz) {
    const TCoarseGeometry g = CoarseGeometry(kDemModeLBand);
    std::vector<double> x(g.Points), y(g.Points);
    CoarsePoints(g, 1000000, BinNumbers(kCoarseBins), x, y);
    const size_t j = kLBandCentreBin - kLBandFirstBin;
    EXPECT_DOUBLE_EQ(y[j], 8192.0);
    EXPECT_NEAR(x[j], 1000000, 0.05);
    EXPECT_NEAR(x.back() - x.front(), 71965, 10);
}

TEST(PanoramaAxes, PointArraysOfAnotherModeAreRefusedNotOverrun) {
    // Arrays sized for the 70 MHz view never take the 140 MHz one.
    const TCoarseGeometry small = CoarseGeometry(kDemModeIf70);
    const TCoarseGeometry large = CoarseGeometry(kDemModeIf140);
    std::vector<double> x(small.Points), y(small.Points);
    EXPECT_THROW(CoarsePoints(large, 0, BinNumbers(kCoarseBins), x, y), std::invalid_argument);
    EXPECT_THROW(CoarsePoints(small, 0, BinNumbers(100), x, y), std::invalid_argument);
}

TEST(PanoramaAxes, CentreIsHeldToTheBandAndRoundedToTenMHz) {
    struct {
        double mhz;
        double centre;
    } const cases[] = {{955, 960000},  {965, 960000},   {940, 950000},  {2200, 2150000}, {1005, 1000000},
                       {1015, 1020000}, {1004.9, 1000000}, {-5, 950000}, {1e300, 2150000},
                       {std::numeric_limits<double>::quiet_NaN(), 1000000}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(CentreFromMHz(c.mhz), c.centre) << c.mhz;
    EXPECT_DOUBLE_EQ(CentreStepped(2150000, true), 2150000);
    EXPECT_DOUBLE_EQ(CentreStepped(950000, false), 950000);
    EXPECT_DOUBLE_EQ(CentreStepped(1000000, true), 1010000);
    EXPECT_DOUBLE_EQ(CentreStepped(1000000, false), 990000);
}

// The highest centre follows the board's convertor: a two-band convertor (kind 0) ends at
// 2100 MHz; the field, the spin button and a file's value all stop there.
TEST(PanoramaAxes, TheCentreStopsAtTheConvertorsHighestCentre) {
    EXPECT_DOUBLE_EQ(CentreTop(std::nullopt), 2150000);
    EXPECT_DOUBLE_EQ(CentreTop(uint8_t{0}), 2100000);
    EXPECT_DOUBLE_EQ(CentreTop(uint8_t{1}), 2150000);
    EXPECT_DOUBLE_EQ(CentreTop(uint8_t{9}), 2150000);  // a kind without a known top
    const double top = CentreTop(uint8_t{0});
    struct {
        double mhz;
        double centre;
    } const typed[] = {{2110, 2100000}, {2105, 2100000}, {2104.9, 2100000}, {2095, 2100000},
                       {2094.9, 2090000}, {1e300, 2100000}, {std::numeric_limits<double>::quiet_NaN(), 1000000}};
    for (const auto& c : typed) EXPECT_DOUBLE_EQ(CentreFromMHz(c.mhz, top), c.centre) << c.mhz;
    EXPECT_DOUBLE_EQ(CentreStepped(2100000, true, top), 2100000);
    EXPECT_DOUBLE_EQ(CentreStepped(2140000, false, top), 2100000);  // from beyond the top: to it
    EXPECT_DOUBLE_EQ(CentreStepped(2090000, true, top), 2100000);
    // A file's value (kHz): held, then a whole step.
    struct {
        double kHz;
        double centre;
    } const stored[] = {{2140000, 2100000}, {2104999, 2100000}, {1234567, 1230000}, {1235000, 1240000},
                        {1245000, 1240000}, {-1, 950000}, {0, 950000}, {std::numeric_limits<double>::infinity(), 1000000},
                        {std::numeric_limits<double>::quiet_NaN(), 1000000}};
    for (const auto& c : stored) EXPECT_DOUBLE_EQ(HeldCentre(c.kHz, top), c.centre) << c.kHz;
    EXPECT_DOUBLE_EQ(HeldCentre(2150000), 2150000);
    EXPECT_DOUBLE_EQ(HeldCentre(2146000, 2146000), 2140000);  // a top between steps keeps the one below
}

TEST(PanoramaAxes, FineAxisPutsEveryBinOnItsOwnFrequency) {
    const double band1 = 1000000, fd = 2 * 1000.0;  // a 1000 kHz band
    std::vector<double> x(kFinePoints), y(kFinePoints);
    FinePoints(band1, fd, BinNumbers(kFineSize), x, y);
    const double step = fd / kFineSize;
    // The middle point is the tuned centre (bin 0); a frequency above it is a negative transform
    // frequency (the IQ data are inverted), one below it a positive one.
    struct {
        size_t point;
        float bin;
    } const cases[] = {{4096, 0}, {0, 4096}, {4095, 1}, {4097, 16383}, {8191, 12289}};
    for (const auto& c : cases) EXPECT_EQ(y[c.point], c.bin) << c.point;
    EXPECT_DOUBLE_EQ(x[0], band1);
    EXPECT_NEAR(x[4096], band1 + 500, 1e-9);
    EXPECT_NEAR(x[8191], band1 + 1000 - step, 1e-9);
    // Only y: the waterfall's row.
    std::vector<double> row(kFinePoints);
    FinePoints(band1, fd, BinNumbers(kFineSize), {}, row);
    EXPECT_EQ(row, y);
    EXPECT_THROW(FinePoints(band1, fd, BinNumbers(8192), x, y), std::invalid_argument);
}

TEST(PanoramaAxes, FinePagesTakeBandsOf100To5200kHz) {
    struct {
        double width;
        std::optional<TBandRefusal> verdict;
    } const cases[] = {{99, TBandRefusal::TooNarrow}, {100, std::nullopt},
                       {5200, std::nullopt},          {5201, TBandRefusal::TooWide},
                       {0, TBandRefusal::TooNarrow},  {std::numeric_limits<double>::quiet_NaN(), TBandRefusal::TooWide}};
    for (const auto& c : cases) EXPECT_EQ(CheckBand(BandOf(1000, 1000 + c.width)), c.verdict) << c.width;
    const TFineBand b = BandOf(1002000, 1000000);
    EXPECT_DOUBLE_EQ(b.Width, 2000);
    EXPECT_DOUBLE_EQ(b.Centre, 1001000);
}

TEST(PanoramaAxes, MarkersGiveTheCarrierBetweenThemAndTheClockAsTheirSpan) {
    struct {
        double x1, x2, low;
        bool taken;
        double carrier, clock;
    } const cases[] = {
        {1000000, 1000050, kCoarseMarkerLow, false, 0, 0},
        {1000000, 1006000, kCoarseMarkerLow, false, 0, 0},
        {1001000, 1000000, kCoarseMarkerLow, true, 1000500, 1000},
        {1000000, 1000100, kCoarseMarkerLow, true, 1000050, 100},
        {70000, 70011.4, kFineMarkerLow, true, 70005.7, 11.4},
        {70000, 70011.3, kFineMarkerLow, false, 0, 0},
        {1000.1234567, 2000.1234567, kFineMarkerLow, true, 1500.123457, 1000},
        {std::numeric_limits<double>::quiet_NaN(), 1000, kFineMarkerLow, false, 0, 0},
    };
    for (const auto& c : cases) {
        const auto t = TuningFromMarkers(c.x1, c.x2, c.low);
        ASSERT_EQ(t.has_value(), c.taken) << c.x1 << " " << c.x2;
        if (!t) continue;
        EXPECT_DOUBLE_EQ(t->Carrier, c.carrier);
        EXPECT_DOUBLE_EQ(t->Clock, c.clock);
    }
}

TEST(PanoramaAxes, EditTextsAndKeys) {
    EXPECT_EQ(UsredFromText("8"), 8);
    EXPECT_EQ(UsredFromText("0"), 1);
    EXPECT_EQ(UsredFromText("300"), 256);
    EXPECT_EQ(UsredFromText("65537"), 1);  // stored as 16 bits: 1
    EXPECT_EQ(UsredFromText("x"), std::nullopt);
    EXPECT_EQ(UsredFromText(""), std::nullopt);
    struct {
        TPanEdit edit;
        char32_t ch;
        TKeyVerdict verdict;
    } const keys[] = {
        {TPanEdit::Usred, U'5', TKeyVerdict::Take},       {TPanEdit::Usred, U'-', TKeyVerdict::Drop},
        {TPanEdit::Usred, U'+', TKeyVerdict::Drop},    {TPanEdit::Usred, U'a', TKeyVerdict::Refuse},
        {TPanEdit::OporaCoarse, U'-', TKeyVerdict::Take}, {TPanEdit::OporaFine, U'-', TKeyVerdict::Refuse},
        {TPanEdit::OporaFine, U'+', TKeyVerdict::Drop}, {TPanEdit::Centre, U'-', TKeyVerdict::Drop},
        {TPanEdit::Centre, U'.', TKeyVerdict::Refuse},    {TPanEdit::Centre, U'7', TKeyVerdict::Take},
    };
    for (const auto& k : keys) EXPECT_EQ(FilterPanoramaKey(k.edit, k.ch), k.verdict) << int(k.ch);
}

}  // namespace

// What the spectrum plot shows and the searches over it: the mirrored axis (a line at transform
// frequency f drawn at X = -f), peak searches in zoomed views either side of the centre and in
// views past the data, and the estimates' values and texts.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "text/RealText.h"
#include "displays/spectrum/SpectrTuning.h"
#include "displays/spectrum/SpectrumView.h"

namespace {

using prog::TAxisRange;
using prog::TSpectrumFrame;

// A spectrum of n bins at -100 dB with lines (bin, level) drawn at sample rate fclock.
TSpectrumFrame Frame(size_t n, double fclock, std::initializer_list<std::pair<int, float>> lines) {
    std::vector<float> spectrum(n, -100.0f);
    for (auto [bin, level] : lines) spectrum[static_cast<size_t>((bin + static_cast<int>(n)) % static_cast<int>(n))] = level;
    TSpectrumFrame frame;
    prog::DrawSpectrum(spectrum, fclock, frame);
    return frame;
}

TEST(SpectrumView, TheAxisIsMirroredWithoutOffset) {
    const size_t n = 8;
    std::vector<float> spectrum(n);
    for (size_t b = 0; b < n; ++b) spectrum[b] = static_cast<float>(b);
    TSpectrumFrame frame;
    prog::DrawSpectrum(spectrum, 80.0, frame);
    ASSERT_EQ(frame.Size(), n);
    EXPECT_DOUBLE_EQ(frame.StepX, 10.0);
    // Point i at X = -40 + 10 i shows bin (4 - i) mod 8: transform frequency -X.
    const double expectX[] = {-40, -30, -20, -10, 0, 10, 20, 30};
    const double expectBin[] = {4, 3, 2, 1, 0, 7, 6, 5};
    for (size_t i = 0; i < n; ++i) {
        EXPECT_DOUBLE_EQ(frame.X[i], expectX[i]) << i;
        EXPECT_DOUBLE_EQ(frame.Y[i], expectBin[i]) << i;
    }
    EXPECT_EQ(frame.Serial, 1u);
    prog::DrawSpectrum({}, 80.0, frame);
    EXPECT_TRUE(frame.Empty());
    prog::DrawSpectrum(spectrum, std::nan(""), frame);
    EXPECT_TRUE(frame.Empty());
}

TEST(SpectrumView, PeakSearchesLookInTheRangeTheOperatorSeesOnEitherSideOfTheCentre) {
    // 1024 bins over 2048 kHz: 2 kHz a bin. Lines at transform +100 kHz (bin 50, drawn at X -100)
    // and -200 kHz (bin -100, drawn at X +200), the second the higher.
    const TSpectrumFrame frame = Frame(1024, 2048, {{50, -20.0f}, {-100, -10.0f}});
    struct Case {
        TAxisRange view;
        double peak;
    };
    const Case cases[] = {
        {{100, 300}, 200},      {{-300, -50}, -100}, {{-1024, 1022}, 200}, {{300, 100}, 200},
        {{-150, 150}, -100},    {{-98, 198}, -98},   // a view without a line: its first point
        {{150, 5000}, 200},     {{-5000, -80}, -100}, // views past the data are held to it
        {{3000, 5000}, 1022},   {{-5000, -3000}, -1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.view.Lower << ".." << c.view.Upper);
        const auto peak = prog::FindPeakInView(frame, c.view.Lower, c.view.Upper);
        ASSERT_TRUE(peak.has_value());
        EXPECT_DOUBLE_EQ(*peak, c.peak);
    }
    EXPECT_FALSE(prog::FindPeakInView(TSpectrumFrame{}, 0, 1).has_value());
}

TEST(SpectrumView, APeakNearAPointLooksHundredPointsEachSideHeldToTheData) {
    const TSpectrumFrame frame = Frame(1024, 2048, {{50, -20.0f}, {-100, -10.0f}, {-101, -10.0f}});
    // Point of X -100 is index 462; of X +200 index 612 (and +202, the equal one, index 613).
    EXPECT_DOUBLE_EQ(*prog::FindPeakNear(frame, 462), -100);
    EXPECT_DOUBLE_EQ(*prog::FindPeakNear(frame, 560), 200);  // first of equal maxima
    EXPECT_DOUBLE_EQ(*prog::FindPeakNear(frame, 700), 200);
    EXPECT_DOUBLE_EQ(*prog::FindPeakNear(frame, 1023), 2 * 923 - 1024.0);  // nothing: the window's first
    EXPECT_DOUBLE_EQ(*prog::FindPeakNear(frame, 5000), 2 * 923 - 1024.0);  // index held to the last point
    EXPECT_EQ(*prog::PointIndex(frame, -1e9), 0u);
    EXPECT_EQ(*prog::PointIndex(frame, 1e9), 1023u);
    EXPECT_EQ(*prog::PointIndex(frame, 1.0), 512u);   // 512.5 -> 512, halves to even
    EXPECT_EQ(*prog::PointIndex(frame, 3.0), 514u);   // 513.5 -> 514
    EXPECT_DOUBLE_EQ(prog::SnapToPoints(frame.X, 200.7), 200);
}

TEST(SpectrumView, AMarkerEstimateAndAPeakEstimateOfTheSameLineAgree) {
    const double carrier = 1004970.0;
    for (uint32_t harm : {0u, 1u, 3u, 7u}) {
        SCOPED_TRACE(harm);
        // The line at transform frequency -120 kHz, drawn at X +120.
        const TSpectrumFrame frame = Frame(1024, 2000, {{static_cast<int>(std::lround(-120 / (2000.0 / 1024))), 0.0f}});
        const double markerX = prog::SnapToPoints(frame.X, 119.5);
        const auto peakX = prog::FindPeakInView(frame, frame.X.front(), frame.X.back());
        ASSERT_TRUE(peakX);
        const prog::TEstimate byMarker = prog::CarrierFromMarker(carrier, markerX, harm);
        const prog::TEstimate byPeak = prog::CarrierFromPeak(carrier, *peakX, harm);
        EXPECT_NEAR(byMarker.Value, byPeak.Value, 0.07);  // a single-precision carrier's step
        EXPECT_NEAR(byMarker.Value, carrier + markerX / (harm + 1), 5e-5);  // 11 digits
    }
}

TEST(SpectrTuning, ValuesAreWrittenWithElevenDigitsAndSixDecimalsAndReadBack) {
    const char16_t sep = u',';
    EXPECT_EQ(prog::FloatToStrF(1005000.123456789, prog::TFloatFormat::Fixed, 11, 6, sep), "1005000,123500");
    const prog::TEstimate e = prog::FixedEstimate(1005000.123456789);
    EXPECT_DOUBLE_EQ(e.Value, 1005000.1235);
    // One marker at X = 100 kHz with harmonic "4": the carrier plus 25 kHz.
    EXPECT_DOUBLE_EQ(prog::CarrierFromMarker(1000000, 100, 3).Value, 1000025);
    // Without a marker: the peak at X = 100 in single precision.
    EXPECT_DOUBLE_EQ(prog::CarrierFromPeak(1000000, 100, 3).Value, 1000025);
    // Two markers at lines 20 kHz apart propose 10 kHz; the automatic search clamps.
    EXPECT_DOUBLE_EQ(prog::ClockFromMarkers(-10, 10).Value, 10);
    EXPECT_DOUBLE_EQ(prog::ClockFromPeaks(-10, 10).Value, 11.4);
    EXPECT_DOUBLE_EQ(prog::ClockFromPeaks(-1000, 1000).Value, 1000);
    EXPECT_DOUBLE_EQ(prog::ClockFromPeaks(-9000, 9000).Value, 5200);
    EXPECT_DOUBLE_EQ(prog::ClampClock(10), 11.4);
    EXPECT_DOUBLE_EQ(prog::ClampClock(std::nan("")), 11.4);
    const auto [low, high] = prog::ClockSearchRanges({-1000, 1000});
    EXPECT_EQ(low, (TAxisRange{-1000, -200}));
    EXPECT_EQ(high, (TAxisRange{200, 1000}));
}

}  // namespace

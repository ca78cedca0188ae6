// The vector diagram's work: geometry, decision regions, statistics, and the SNR figure of a
// synthetic constellation at a known Eb/N0 in both figure kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "text/StringsClassUnit.h"
#include "displays/vectdiag/VectDiagCore.h"

namespace {

TEST(DisplayVectDiag, Geometry) {
    const prog::TVectGeometry g = prog::TVectGeometry::ForClientHeight(400);
    EXPECT_EQ(g.W, 371);
    EXPECT_EQ(g.Center, 185);
    EXPECT_DOUBLE_EQ(g.Scale, 371 / 74000.0);
    EXPECT_EQ(g.CirclX0, 21);
    EXPECT_EQ(g.CirclX1, 349);
    EXPECT_EQ(g.PixelX(32767), 185 + 164);
    EXPECT_EQ(g.PixelY(32767), 185 - 164);
    // A window smaller than its panel still has a picture.
    EXPECT_EQ(prog::TVectGeometry::ForClientHeight(10).W, 1);
}

TEST(DisplayVectDiag, DecisionRegions) {
    struct Case {
        uint8_t kind;
        int i, q;
        int region;
    };
    const Case cases[] = {
        {0, -1, 5, 0},  {0, 0, -5, 1},  {0, 9, 0, 1},
        {1, -5, 3, 1},  {1, -5, 0, 0},  {1, 0, 3, 3},  {1, 7, -2, 2},
        {2, -5, 3, 1},  {2, 7, 0, 2},
        {3, 7, 7, -1},  {5, 1, 1, -1},  {255, 1, 1, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(prog::RegionOf(c.kind, c.i, c.q), c.region) << int(c.kind) << " " << c.i << "," << c.q;
    EXPECT_EQ(prog::RegionTable(0)->Regions, 2);
    EXPECT_EQ(prog::RegionTable(2)->BitsPerSymbol, 2);
    EXPECT_FALSE(prog::RegionTable(4).has_value());
}

TEST(DisplayVectDiag, StatisticsAndFigure) {
    prog::TVectStats st;
    // After a reset every ratio is 1: 0.00 dB.
    EXPECT_DOUBLE_EQ(prog::SnrFigure(st.MeanSnr(4), 0, 2, 1, 1), 0.0);
    st.Add(3, 300, 400);
    EXPECT_EQ(st.count[3], 1);
    EXPECT_DOUBLE_EQ(st.DisI[3], 0.0);
    EXPECT_DOUBLE_EQ(st.SNR[3], 250000.0 / 1e-100);
    st.Add(3, 100, 400);  // mean I 200; variance ((100 - 200)^2 + 1 x 0) / 2
    EXPECT_DOUBLE_EQ(st.MatI[3], 200.0);
    EXPECT_DOUBLE_EQ(st.DisI[3], 5000.0);
    st.Add(-1, 1, 1);
    st.Add(64, 1, 1);  // ignored, no out-of-range write
    st.Reset();
    EXPECT_EQ(st.count[3], 0);
    EXPECT_DOUBLE_EQ(st.SNR[3], 1.0);

    // Figure kinds; code factors that are 0, negative or NaN count as 1.
    EXPECT_NEAR(prog::SnrFigure(100.0, 0, 2, 1, 1), 20.0, 1e-12);
    EXPECT_NEAR(prog::SnrFigure(100.0, 1, 2, 1, 1), 20.0 - 10 * std::log10(2.0), 1e-12);
    EXPECT_NEAR(prog::SnrFigure(100.0, 1, 2, 0, 0), 20.0 - 10 * std::log10(2.0), 1e-12);
    EXPECT_NEAR(prog::SnrFigure(100.0, 1, 2, -1, std::nanf("")), 20.0 - 10 * std::log10(2.0), 1e-12);
    EXPECT_NEAR(prog::SnrFigure(100.0, 1, 2, 0.5f, 1), 20.0 - 10 * std::log10(2.0) + 10 * std::log10(2.0), 1e-12);
    EXPECT_DOUBLE_EQ(prog::SnrFigure(100.0, 2, 2, 1, 1), 100.0);
    EXPECT_DOUBLE_EQ(prog::SnrFigure(-5.0, 0, 2, 1, 1), 0.0);
    EXPECT_DOUBLE_EQ(prog::SnrFigure(std::nan(""), 0, 2, 1, 1), 0.0);

    EXPECT_EQ(prog::SnrText(12.344, prog::MessageText(prog::kLangEnglish, 39), prog::MessageText(prog::kLangEnglish, 0), u'.'),
              "SNR = 12.34 dB");
    EXPECT_EQ(prog::SnrText(-1.5, "X", "dB", u','), "X = -1,50 dB");
}

// Format-0 words of an 8-bit constellation: I8 in bits 24-31, Q8 in bits 16-23 (so Q, bits 8-23,
// carries Q8 in its high byte), the marker in bit 0.
struct Synth {
    std::mt19937 rng{12345};
    double Gauss() {
        std::uniform_real_distribution<double> u(1e-12, 1.0);
        return std::sqrt(-2 * std::log(u(rng))) * std::cos(2 * std::numbers::pi * u(rng));
    }
    static int8_t Clip(double v) { return static_cast<int8_t>(std::lround(std::fmax(-127, std::fmin(127, v)))); }
    // `amp` the symbol amplitude per axis, `sigma` the noise per axis, in 8-bit units.
    std::vector<uint32_t> Block(bool qpsk, double amp, double sigma, size_t samples) {
        std::vector<uint32_t> words;
        for (size_t k = 0; k < samples; ++k) {
            const double si = (rng() & 1) ? amp : -amp;
            const double sq = qpsk ? ((rng() & 1) ? amp : -amp) : 0.0;
            const uint8_t i8 = static_cast<uint8_t>(Clip(si + sigma * Gauss()));
            const uint8_t q8 = static_cast<uint8_t>(Clip(sq + sigma * Gauss()));
            words.push_back((uint32_t{i8} << 24) | (uint32_t{q8} << 16) | 1u);
            words.push_back(0);
        }
        words.push_back(0);
        words.push_back(0);
        return words;
    }
};

TEST(DisplayVectDiag, FigureOfASyntheticConstellationAtAKnownEbN0) {
    // Per region the ratio is (mean power) / (noise power of I and Q): QPSK A^2 + A^2 over
    // 2 sigma^2, BPSK A^2 over 2 sigma^2. Eb/N0 = that ratio over the bits a symbol.
    struct Case {
        const char* name;
        uint8_t kind;
        double ebn0Db;
    };
    const Case cases[] = {{"QPSK 8 dB", 1, 8.0}, {"QPSK 14 dB", 1, 14.0}, {"BPSK 10 dB", 0, 10.0}};
    for (const Case& c : cases) {
        const bool qpsk = c.kind == 1;
        const int bits = qpsk ? 2 : 1;
        const double ratio = std::pow(10.0, c.ebn0Db / 10) * bits;  // Ps/Pn, linear
        const double amp = 60.0;
        const double power = qpsk ? 2 * amp * amp : amp * amp;
        const double sigma = std::sqrt(power / ratio / 2);
        for (uint8_t snrKind : {0, 1}) {
            Synth synth;
            prog::TVectStats st;
            std::vector<prog::TIQSample> points;
            std::optional<double> figure;
            const prog::TVectSettings set{c.kind, c.kind, snrKind, 1, 1};
            for (int block = 0; block < 20; ++block)
                figure = prog::DrawVectBlock(synth.Block(qpsk, amp, sigma, 2047), set, st, points);
            ASSERT_TRUE(figure.has_value());
            EXPECT_EQ(points.size(), 2047u);
            const double expected = snrKind == 0 ? 10 * std::log10(ratio) : c.ebn0Db;
            EXPECT_NEAR(*figure, expected, 0.3) << c.name << " kind " << int(snrKind);
        }
    }
}

TEST(DisplayVectDiag, KindsWithoutRegionsDrawButShowNoFigure) {
    Synth synth;
    prog::TVectStats st;
    std::vector<prog::TIQSample> points;
    const std::vector<uint32_t> block = synth.Block(true, 50, 5, 100);
    EXPECT_FALSE(prog::DrawVectBlock(block, {3, 3, 0, 1, 1}, st, points).has_value());
    EXPECT_EQ(points.size(), 100u);
    for (int64_t n : st.count) EXPECT_EQ(n, 0);
    EXPECT_FALSE(prog::DrawVectBlock({}, {1, 1, 0, 1, 1}, st, points).has_value());
    EXPECT_TRUE(points.empty());
}

}  // namespace

// The spectrum pipeline against known signals: the level of a tone at a bin centre for every
// transform length and power, the moving average and its reset, the floor of a zero bin, the fast
// logarithm against the exact one, and bad input refused without a change.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

#include "displays/spectrum/SpectrumPipeline.h"

namespace {

using prog::TSpectrumPipeline;
using prog::TSpectrumSettings;

// n samples of a complex tone at `bin` (negative: below zero) of amplitude `amplitude` (full
// scale 1), as 16-bit IQ words.
std::vector<std::byte> Tone(uint32_t n, int bin, double amplitude, uint32_t samples = 0) {
    if (samples == 0) samples = n;
    std::vector<std::byte> words(4 * static_cast<size_t>(samples));
    for (uint32_t i = 0; i < samples; ++i) {
        const double phase = 2 * std::numbers::pi * bin * static_cast<double>(i) / n;
        const auto re = static_cast<int16_t>(std::lround(amplitude * 16384 * std::cos(phase)));
        const auto im = static_cast<int16_t>(std::lround(amplitude * 16384 * std::sin(phase)));
        std::memcpy(words.data() + 4 * i, &re, 2);
        std::memcpy(words.data() + 4 * i + 2, &im, 2);
    }
    return words;
}

// The level of a tone of amplitude a at a bin centre: a times the window's mean gain.
double ToneLevel(uint32_t n, double amplitude) {
    const std::vector<float> w = prog::BlackmanWindow(n);
    double sum = 0;
    for (float v : w) sum += v;
    return 20 * std::log10(amplitude * sum / n);
}

size_t BinOf(int bin, uint32_t n) {
    return static_cast<size_t>((bin % static_cast<int>(n) + static_cast<int>(n)) % static_cast<int>(n));
}

struct ToneCase {
    uint32_t size;
    int bin;
    uint32_t power;
};

TEST(SpectrumPipeline, AToneAtABinCentreShowsAtItsBinAndLevelForEveryLengthAndPower) {
    const ToneCase cases[] = {
        {1024, 37, 1},   {2048, -300, 1}, {4096, 5, 2},   {8192, -11, 3},   {16384, 100, 4},
        {32768, -77, 8}, {1024, 3, 16},   {2048, -7, 5},  {32768, 4000, 1}, {16384, 9, 12},
    };
    for (const ToneCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "N " << c.size << " bin " << c.bin << " power " << c.power);
        TSpectrumPipeline pipeline(TSpectrumSettings{c.size, 1, c.power});
        const double amplitude = 0.5;
        const auto spectrum = pipeline.Process(Tone(c.size, c.bin, amplitude), 0);
        ASSERT_EQ(spectrum.size(), c.size);
        const size_t expectedBin = BinOf(c.bin * static_cast<int>(c.power), c.size);
        const size_t peak = static_cast<size_t>(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
        EXPECT_EQ(peak, expectedBin);
        // Rounding the samples to 16 bits costs a little, and more as the power grows.
        EXPECT_NEAR(spectrum[expectedBin], ToneLevel(c.size, std::pow(amplitude, c.power)), 0.01 * c.power);
        // Away from the tone's main lobe the Blackman window's sidelobes and the rounding leave
        // nothing near the tone.
        EXPECT_LT(spectrum[(expectedBin + c.size / 2) % c.size], spectrum[expectedBin] - 60);
    }
}

TEST(SpectrumPipeline, AZeroBlockReadsMinus200DbAndTheReferenceIsSubtracted) {
    TSpectrumPipeline pipeline(TSpectrumSettings{1024, 1, 1});
    const std::vector<std::byte> zeros(4 * 1024);
    const auto spectrum = pipeline.Process(zeros, 10.0f);
    for (float v : pipeline.BlockLevels()) ASSERT_EQ(v, prog::kSpectrumFloorDb);
    for (float v : spectrum) ASSERT_NEAR(v, -210.0f, 1e-3);
    // Squared, a tiny value stays at the floor too, never -inf or a number below it.
    TSpectrumPipeline squared(TSpectrumSettings{1024, 1, 16});
    for (float v : squared.Process(Tone(1024, 1, 1.0 / 16384), 0)) {
        ASSERT_TRUE(std::isfinite(v));
        ASSERT_GE(v, prog::kSpectrumFloorDb);
    }
}

TEST(SpectrumPipeline, TheAverageHoldsASteadyLevelAndAResetEmptiesIt) {
    for (uint32_t depth : {1u, 4u, 20u}) {
        SCOPED_TRACE(depth);
        TSpectrumPipeline pipeline(TSpectrumSettings{2048, depth, 1});
        const auto block = Tone(2048, 64, 0.25);
        const double level = ToneLevel(2048, 0.25);
        for (uint32_t j = 1; j <= depth + 3; ++j) EXPECT_NEAR(pipeline.Process(block, 0)[64], level, 0.01) << "block " << j;
        pipeline.Reset(TSpectrumSettings{2048, depth, 1});
        EXPECT_EQ(pipeline.Blocks(), 0u);
        // Nothing of the tone is left: silence reads the floor at once.
        EXPECT_NEAR(pipeline.Process(std::vector<std::byte>(4 * 2048), 0)[64], prog::kSpectrumFloorDb, 1e-3);
    }
}

TEST(SpectrumPipeline, TheRunningSumDoesNotDriftOverAMillionSpectra) {
    prog::TSpectrumAverage average(4, 256);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> level(-200.0f, 100.0f);
    std::vector<std::vector<float>> last;
    for (int k = 0; k < 1'000'000; ++k) {
        std::vector<float> db(4);
        for (float& v : db) v = level(random);
        average.Add(db);
        if (k >= 1'000'000 - 256) last.push_back(db);
    }
    std::vector<float> out(4);
    average.Average(0, out);
    for (size_t i = 0; i < 4; ++i) {
        double exact = 0;
        for (const auto& db : last) exact += db[i];
        EXPECT_NEAR(out[i], exact / 256, 1e-4);
    }
}

TEST(SpectrumPipeline, TheFastLevelAgreesWithTheExactOneWithinATenThousandthOfADecibel) {
    for (double p = 1e-20; p < 1e20; p *= 1.0173) {
        ASSERT_NEAR(prog::PowerToDb(static_cast<float>(p)), 10 * std::log10(static_cast<float>(p)), 1e-4) << p;
    }
    EXPECT_EQ(prog::PowerToDb(0.0f), prog::kSpectrumFloorDb);
    EXPECT_EQ(prog::PowerToDb(1e-40f), prog::kSpectrumFloorDb);
    EXPECT_EQ(prog::PowerToDb(-1.0f), prog::kSpectrumFloorDb);
    EXPECT_NEAR(prog::PowerToDb(1.0f), 0.0f, 1e-6);
}

TEST(SpectrumPipeline, BadSettingsAndShortBlocksAreRefusedAndChangeNothing) {
    const TSpectrumSettings bad[] = {{1000, 1, 1}, {65536, 1, 1}, {512, 1, 1}, {1024, 0, 1},
                                     {1024, 257, 1}, {1024, 1, 0}, {1024, 1, 17}};
    for (const TSpectrumSettings& s : bad) {
        EXPECT_THROW(TSpectrumPipeline{s}, std::invalid_argument) << s.Size << " " << s.Depth << " " << s.Power;
    }
    TSpectrumPipeline pipeline(TSpectrumSettings{1024, 4, 1});
    pipeline.Process(Tone(1024, 10, 0.5), 0);
    const std::vector<float> before(pipeline.Spectrum().begin(), pipeline.Spectrum().end());
    EXPECT_THROW(pipeline.Reset(TSpectrumSettings{3000, 4, 1}), std::invalid_argument);
    EXPECT_EQ(pipeline.Size(), 1024u);
    EXPECT_THROW(pipeline.Process(Tone(1024, 10, 0.5, 1023), 0), std::invalid_argument);
    EXPECT_EQ(pipeline.Blocks(), 1u);
    EXPECT_EQ(std::vector<float>(pipeline.Spectrum().begin(), pipeline.Spectrum().end()), before);
    EXPECT_THROW(prog::TForwardTransform(1000), std::invalid_argument);
}

TEST(SpectrumPipeline, TheTransformMatchesADirectSumAndDividesByItsLength) {
    const uint32_t n = 1024;
    prog::TForwardTransform transform(n);
    auto in = prog::AlignedComplex(n);
    auto out = prog::AlignedComplex(n);
    std::mt19937 random(3);
    std::normal_distribution<float> g;
    for (uint32_t i = 0; i < n; ++i) in[i] = {g(random), g(random)};
    transform.Run({in.get(), n}, {out.get(), n});
    for (uint32_t k : {0u, 1u, 511u, 512u, 1023u}) {
        std::complex<double> sum;
        for (uint32_t i = 0; i < n; ++i)
            sum += std::complex<double>(in[i]) * std::polar(1.0, -2 * std::numbers::pi * k * i / n);
        EXPECT_NEAR(out[k].real(), sum.real() / n, 1e-4) << k;
        EXPECT_NEAR(out[k].imag(), sum.imag() / n, 1e-4) << k;
    }
}

}  // namespace

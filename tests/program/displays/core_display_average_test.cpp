// The displays' moving average from the first spectrum on: every chain that averages (the
// spectrum, the fine panorama and waterfall, the coarse panorama) shows a tone at its level from
// its first spectrum, at every depth, and the average slides over the spectra it holds while the
// ring fills and after.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "displays/panorama/PanoramaCore.h"
#include "displays/spectrum/SpectrumPipeline.h"

namespace {

using namespace prog;

// IQ words of format 1: a complex tone at bin `bin` of an n-point transform, amplitude a of full
// scale.
std::vector<std::byte> IqTone(uint32_t n, int bin, double a) {
    std::vector<std::byte> words(4 * static_cast<size_t>(n));
    for (uint32_t i = 0; i < n; ++i) {
        const double phase = 2 * std::numbers::pi * bin * static_cast<double>(i) / n;
        const auto re = static_cast<int16_t>(std::lround(a * 16384 * std::cos(phase)));
        const auto im = static_cast<int16_t>(std::lround(a * 16384 * std::sin(phase)));
        std::memcpy(words.data() + 4 * i, &re, 2);
        std::memcpy(words.data() + 4 * i + 2, &im, 2);
    }
    return words;
}

// ADC words of format 2 (two real samples a word): a real tone at bin `bin` of the 32768-point
// coarse transform, amplitude a of full scale.
std::vector<std::byte> AdcTone(int bin, double a) {
    std::vector<std::byte> words(4 * kCoarseWords);
    for (size_t s = 0; s < kCoarseBins; ++s) {
        const auto v = static_cast<int16_t>(std::lround(a * 16384 * std::cos(2 * std::numbers::pi * bin * double(s) / kCoarseBins)));
        std::memcpy(words.data() + 2 * s, &v, 2);
    }
    return words;
}

// A tone at a bin centre reads its amplitude times the window's mean gain (half of it for a real
// tone, whose power splits between its two bins).
double ToneLevel(size_t n, double amplitude) {
    double sum = 0;
    for (float w : BlackmanWindow(n)) sum += w;
    return 20 * std::log10(amplitude * sum / static_cast<double>(n));
}

enum class TChain { Spectrum, SpectrumSquared, Fine, Coarse };

// The first averaged spectrum of a fresh chain of this depth, at the tone's bin.
struct TFirst {
    float shown;
    double expected;
};
TFirst FirstSpectrum(TChain chain, uint32_t depth) {
    switch (chain) {
        case TChain::Spectrum: {
            TSpectrumPipeline p(TSpectrumSettings{2048, depth, 1});
            return {p.Process(IqTone(2048, 64, 0.25), 0)[64], ToneLevel(2048, 0.25)};
        }
        case TChain::SpectrumSquared: {
            TSpectrumPipeline p(TSpectrumSettings{4096, depth, 2});
            return {p.Process(IqTone(4096, -100, 0.5), 0)[4096 - 200], ToneLevel(4096, 0.25)};
        }
        case TChain::Fine: {
            // The fine panorama's and the waterfall's chain: 16384 points.
            TSpectrumPipeline p(TSpectrumSettings{16384, depth, 1});
            return {p.Process(IqTone(16384, -3000, 0.5), 0)[16384 - 3000], ToneLevel(16384, 0.5)};
        }
        case TChain::Coarse: {
            TCoarseTransform t(static_cast<uint16_t>(depth));
            return {t.Transform(AdcTone(5266, 0.5), 0)[5266], ToneLevel(kCoarseBins, 0.25)};
        }
    }
    return {};
}

TEST(DisplayAverage, TheFirstAveragedSpectrumOfAToneReadsItsLevelAtEveryDepth) {
    const struct {
        TChain chain;
        const char* name;
    } chains[] = {{TChain::Spectrum, "spectrum"},
                  {TChain::SpectrumSquared, "spectrum squared"},
                  {TChain::Fine, "fine panorama and waterfall"},
                  {TChain::Coarse, "coarse panorama"}};
    for (const auto& c : chains) {
        for (uint32_t depth : {1u, 2u, 3u, 8u, 20u, 256u}) {
            SCOPED_TRACE(std::string(c.name) + ", depth " + std::to_string(depth));
            const TFirst first = FirstSpectrum(c.chain, depth);
            EXPECT_NEAR(first.shown, first.expected, 0.1);
        }
    }
}

// Levels a, a, b, b, ... through an average of depth 4: the mean of what the ring holds, whether
// or not it is full yet, and a reset starts it over.
TEST(DisplayAverage, TheAverageIsTheMeanOfTheSpectraHeldWhileTheRingFillsAndAfter) {
    TSpectrumAverage average(3, 4);
    const float a = -60, b = -20;
    const float inputs[] = {a, a, b, b, b, b, b};
    const double expected[] = {a, a, (2 * a + b) / 3, (2 * a + 2 * b) / 4, (a + 3 * b) / 4, b, b};
    std::vector<float> out(3);
    for (size_t k = 0; k < std::size(inputs); ++k) {
        average.AddAndAverage(std::vector<float>(3, inputs[k]), 1.5f, out);
        for (float v : out) EXPECT_NEAR(v, expected[k] - 1.5, 1e-4) << "spectrum " << k;
        EXPECT_EQ(average.Count(), std::min<uint32_t>(static_cast<uint32_t>(k) + 1, 4));
    }
    // Add and Average apart agree with the pass that does both.
    TSpectrumAverage apart(3, 4);
    for (size_t k = 0; k < std::size(inputs); ++k) apart.Add(std::vector<float>(3, inputs[k]));
    std::vector<float> shown(3);
    apart.Average(1.5f, shown);
    EXPECT_EQ(shown, out);
    // Before any spectrum nothing is summed: the reference alone, never a division by zero.
    TSpectrumAverage empty(3, 4);
    empty.Average(2.0f, shown);
    EXPECT_EQ(shown, std::vector<float>(3, -2.0f));
}

}  // namespace

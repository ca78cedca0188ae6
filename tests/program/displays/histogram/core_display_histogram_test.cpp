// The histogram's counting: every 16-bit value in exactly one bin (edges and -32768 included),
// kind 2 taking Q from word B, accumulation and clearing, and the two peaks of a held QPSK carrier.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "displays/histogram/HistogramCore.h"

namespace {

uint32_t OverlappedWordA(int16_t i, int16_t q) {
    // I in bits 16-31, Q in bits 8-23: the overlap is I's low byte = Q's high byte.
    return (static_cast<uint32_t>(static_cast<uint16_t>(i)) << 16) | ((static_cast<uint32_t>(static_cast<uint16_t>(q)) & 0xFFu) << 8) | 1u;
}

TEST(DisplayHistogram, BinsAtTheEdges) {
    struct Case {
        int v;
        int bin;
    };
    const Case cases[] = {
        {0, 127},       {-254, 127},    {-255, 127},  // -255 is the lower edge of bin 127
        {1, 128},       {32767, 255},   {32513, 255}, {32512, 254},
        {-32767, 0},    {-32768, 0},    {-32511, 1},  {-32512, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(prog::HistogramBin(static_cast<int16_t>(c.v)), c.bin) << c.v;
    // Every value lands in a bin, and each bin holds 256 values (bin 0 also -32768).
    prog::THistogram h;
    for (int v = -32768; v <= 32767; ++v) h.Count({static_cast<int16_t>(v), 0});
    const auto& counts = h.CountsI();
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), uint64_t{0}), 65536u);
    EXPECT_EQ(counts[0], 257u);
    for (int k = 1; k < 255; ++k) EXPECT_EQ(counts[static_cast<size_t>(k)], 256u) << k;
    EXPECT_EQ(counts[255], 255u);
    // The chart's X values lie a bin width apart.
    EXPECT_EQ(prog::HistogramBinX(0), -32767.0);
    EXPECT_EQ(prog::HistogramBinX(255) - prog::HistogramBinX(254), 256.0);
}

TEST(DisplayHistogram, CountsABlockAndKind2QFromWordB) {
    // Samples: (I, Q) = (0x0100, ...), B's low byte -128 and 5.
    const std::vector<uint32_t> block = {
        0x00000000u,  // unmarked: the first sample starts at word 1
        OverlappedWordA(256, 0x0000), 0x80u, OverlappedWordA(-32768, 0x0080), 0x05u, 0};
    prog::THistogram h;
    EXPECT_EQ(h.CountBlock(block, 1), 2u);
    EXPECT_EQ(h.CountsI()[prog::HistogramBin(256)], 1u);
    EXPECT_EQ(h.CountsI()[0], 1u);
    // Kind 1: Q = bits 8-23 of A: 0x0100 and 0x0080 (I's low byte 0x00 above the 0x80).
    EXPECT_EQ(h.CountsQ()[prog::HistogramBin(0x0100)], 1u);
    EXPECT_EQ(h.CountsQ()[prog::HistogramBin(0x0080)], 1u);

    h.Clear();
    EXPECT_EQ(h.Peak(), 0u);
    h.CountBlock(block, 2);
    // Kind 2: Q = B's low byte << 8: -128 -> -32768 (bin 0), 5 -> 1280 (bin 5 + 127).
    EXPECT_EQ(h.CountsQ()[0], 1u);
    EXPECT_EQ(h.CountsQ()[5 + 127], 1u);
    // Accumulates over blocks until cleared.
    h.CountBlock(block, 2);
    EXPECT_EQ(h.CountsQ()[0], 2u);
    EXPECT_EQ(h.Peak(), 2u);
    const uint64_t g = h.Generation();
    h.Clear();
    EXPECT_GT(h.Generation(), g);
    EXPECT_EQ(h.CountsI()[0], 0u);
}

// A held QPSK carrier as the demodulator gives it (format 0, one sample a symbol, Eb/N0 12 dB):
// I and Q each show two peaks the same height either side of zero, with a valley between them.
TEST(DisplayHistogram, AHeldQpskCarrierShowsTwoSymmetricPeaksInIAndQ) {
    // 8-bit symbols of amplitude 64 a component: I8 in bits 24-31, Q8 in bits 16-23 (so Q, bits
    // 8-23, carries Q8 in its high byte), the marker in bit 0, word B empty.
    constexpr double kAmplitude = 64;
    const double sigma = kAmplitude / std::sqrt(2 * std::pow(10.0, 12.0 / 10));  // Es/N0 = 2 Eb/N0
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, sigma);
    auto component = [&] {
        const double v = (random() & 1 ? kAmplitude : -kAmplitude) + noise(random);
        return static_cast<uint32_t>(static_cast<uint8_t>(static_cast<int8_t>(std::lround(std::clamp(v, -127.0, 127.0)))));
    };
    std::vector<uint32_t> block;
    for (int k = 0; k < 20000; ++k) {
        block.push_back(component() << 24 | component() << 16 | 1u);
        block.push_back(0);
    }
    block.push_back(0);
    prog::THistogram h;
    EXPECT_EQ(h.CountBlock(block, 1), 20000u);
    for (const auto* counts : {&h.CountsI(), &h.CountsQ()}) {
        const auto& c = *counts;
        const auto low = std::max_element(c.begin(), c.begin() + 127);
        const auto high = std::max_element(c.begin() + 128, c.end());
        const int lowBin = int(low - c.begin()), highBin = int(high - c.begin());
        EXPECT_NEAR(lowBin + highBin, 255, 10);
        EXPECT_GT(highBin - lowBin, 20);
        EXPECT_LT(c[127] + c[128], (*low + *high) / 20);
        EXPECT_NEAR(double(*low) / double(*high), 1.0, 0.3);
    }
}

}  // namespace

// The spectrum's per-value loops: the path chosen for this processor, and the wide path against
// the plain one on the same random input, at lengths that leave every kind of vector tail and at
// unaligned starts, within float tolerance; the plain path against the exact formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "displays/spectrum/SpectrumKernels.h"

namespace {

using prog::Kernels;
using prog::TKernelPath;
using prog::TSpectrumKernels;

// Lengths below, at and just past multiples of 8 and 16 floats, so each wide path meets full
// vectors and short tails: 4099 is 256 blocks of 16 plus 3, and 31 is one short of 32.
constexpr size_t kLengths[] = {1, 3, 7, 8, 9, 16, 17, 31, 64, 1000, 4099};

// Random input for every kernel, `offset` floats (or bytes) past an aligned start.
struct TInput {
    TInput(size_t n, size_t offset) : n(n), offset(offset) {
        // The seed depends on length and offset, so each case is reproducible yet differs from the
        // others; n 9 at offset 3 gives seed 282.
        std::mt19937 random(static_cast<uint32_t>(n * 31 + offset));
        std::uniform_int_distribution<int> word(0, 255);
        std::normal_distribution<float> value(0.0f, 3.0f);
        std::uniform_real_distribution<float> level(-200.0f, 60.0f);
        // Four bytes a sample, two 16-bit words, with `offset` extra bytes in front so the kernels
        // start off an aligned address.
        bytes.resize(4 * n + offset);
        for (auto& b : bytes) b = static_cast<std::byte>(word(random));
        // 2n floats after the offset, because LevelsDbInterleaved reads `re` as n interleaved
        // re/im pairs.
        for (auto* v : {&re, &im, &window, &db, &slot}) v->resize(2 * n + offset);
        for (size_t i = 0; i < re.size(); ++i) {
            re[i] = value(random);
            im[i] = value(random);
            window[i] = std::abs(value(random)) / 3;
            db[i] = level(random);
            slot[i] = level(random);
        }
        // The floor, zero and negative zero must come out of either path alike.
        re[offset] = 0.0f;
        im[offset] = -0.0f;
        sum.resize(n + offset);
        // 37 times the level range puts the running sums between about -7400 and 2220, held in
        // doubles.
        for (size_t i = 0; i < sum.size(); ++i) sum[i] = 37.0 * level(random);
    }
    size_t n, offset;
    std::vector<std::byte> bytes;
    std::vector<float> re, im, window, db, slot;
    std::vector<double> sum;
};

// Everything each kernel writes, from one path.
struct TOutput {
    std::vector<float> iq, real, joined, levels, split, slot, averaged, average, scaled;
    std::vector<double> sum;
    std::vector<float> fusedSlot, fused;
    std::vector<double> fusedSum;
};

// Each kernel runs once on the same input. Accumulate and LevelsAccumulate change their ring slot
// and sum in place, so each gets its own copy. Average then reads the sum that Accumulate has just
// updated, so this order must stay.
TOutput RunAll(const TSpectrumKernels& k, const TInput& in) {
    const size_t n = in.n, o = in.offset;
    TOutput out;
    out.iq.resize(2 * n);
    k.IQ16Windowed(in.bytes.data() + o, in.window.data() + o, out.iq.data(), n);
    // Real16Windowed takes an even count: n 9 gives 8 samples, written as 16 floats with a zero
    // imaginary part.
    const size_t samples = 2 * (n / 2);
    out.real.resize(2 * samples);
    k.Real16Windowed(in.bytes.data() + o, in.window.data() + o, out.real.data(), samples);
    out.joined.resize(2 * n);
    k.JoinWindowed(in.re.data() + o, in.im.data() + o, in.window.data() + o, out.joined.data(), n);
    out.levels.resize(n);
    k.LevelsDbInterleaved(in.re.data() + o, out.levels.data(), n);
    out.split.resize(n);
    k.LevelsDbSplit(in.re.data() + o, in.im.data() + o, out.split.data(), n);
    out.slot.assign(in.slot.begin() + static_cast<ptrdiff_t>(o), in.slot.begin() + static_cast<ptrdiff_t>(o + n));
    out.sum.assign(in.sum.begin() + static_cast<ptrdiff_t>(o), in.sum.end());
    out.averaged.resize(n);
    // Per the plain formulas: sum += db - slot, slot = db, averaged = sum / 7 - 2.5, so the last
    // argument is subtracted.
    k.Accumulate(in.db.data() + o, out.slot.data(), out.sum.data(), out.averaged.data(), 1.0 / 7, 2.5f, n);
    out.fusedSlot.assign(in.slot.begin() + static_cast<ptrdiff_t>(o), in.slot.begin() + static_cast<ptrdiff_t>(o + n));
    out.fusedSum.assign(in.sum.begin() + static_cast<ptrdiff_t>(o), in.sum.end());
    out.fused.resize(n);
    // The fused form takes levels from `re`'s pairs, stores them in the ring and updates the sum
    // the same way: fused = sum / 5 + 3.
    k.LevelsAccumulate(in.re.data() + o, out.fusedSlot.data(), out.fusedSum.data(), out.fused.data(), 1.0 / 5, -3.0f, n);
    out.average.resize(n);
    k.Average(out.sum.data(), out.average.data(), 1.0 / 3, -1.0f, n);
    out.scaled.assign(in.re.begin() + static_cast<ptrdiff_t>(o), in.re.begin() + static_cast<ptrdiff_t>(o + n));
    k.Scale(out.scaled.data(), 1.0f / 4096, n);
    return out;
}

// Relative tolerance above magnitude 1 and absolute below it; a level of -150 with 1e-5 allows
// 0.0015.
void ExpectNear(const std::vector<float>& a, const std::vector<float>& b, float tolerance, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], tolerance * std::max(1.0f, std::abs(a[i]))) << what << " at " << i;
}

constexpr TKernelPath kWidePaths[] = {TKernelPath::Avx2, TKernelPath::Avx512};

// Unavailable wide paths must throw rather than run on a processor that lacks them.
TEST(SpectrumKernels, TheChosenPathIsTheWidestThisProcessorRuns) {
    const TKernelPath expected = prog::KernelPathAvailable(TKernelPath::Avx512) ? TKernelPath::Avx512
                                 : prog::KernelPathAvailable(TKernelPath::Avx2) ? TKernelPath::Avx2
                                                                                : TKernelPath::Plain;
    EXPECT_EQ(Kernels().Path, expected) << Kernels().Name;
    EXPECT_TRUE(prog::KernelPathAvailable(TKernelPath::Plain));
    for (TKernelPath path : kWidePaths) {
        if (!prog::KernelPathAvailable(path)) {
            // Asking for a path this processor lacks throws invalid_argument.
            EXPECT_THROW(Kernels(path), std::invalid_argument);
        }
    }
}

TEST(SpectrumKernels, EveryWidePathAgreesWithThePlainOneAtEveryLengthAndAlignment) {
    size_t paths = 0;
    for (TKernelPath path : kWidePaths) {
        if (!prog::KernelPathAvailable(path)) continue;
        ++paths;
        for (size_t n : kLengths) {
            for (size_t offset : {0u, 1u, 3u}) {
                SCOPED_TRACE(testing::Message() << Kernels(path).Name << " n " << n << " offset " << offset);
                const TInput in(n, offset);
                const TOutput plain = RunAll(Kernels(TKernelPath::Plain), in);
                const TOutput wide = RunAll(Kernels(path), in);
                ExpectNear(wide.iq, plain.iq, 1e-6f, "IQ16Windowed");
                ExpectNear(wide.real, plain.real, 1e-6f, "Real16Windowed");
                ExpectNear(wide.joined, plain.joined, 1e-6f, "JoinWindowed");
                ExpectNear(wide.levels, plain.levels, 1e-5f, "LevelsDbInterleaved");
                ExpectNear(wide.split, plain.split, 1e-5f, "LevelsDbSplit");
                // Zero tolerance: Accumulate's ring only takes copies of the input levels, so both
                // paths must match bit for bit.
                ExpectNear(wide.slot, plain.slot, 0.0f, "Accumulate's ring");
                ExpectNear(wide.averaged, plain.averaged, 1e-6f, "Accumulate");
                ExpectNear(wide.average, plain.average, 1e-6f, "Average");
                ExpectNear(wide.fusedSlot, plain.fusedSlot, 1e-5f, "LevelsAccumulate's ring");
                ExpectNear(wide.fused, plain.fused, 1e-5f, "LevelsAccumulate");
                ExpectNear(wide.scaled, plain.scaled, 1e-6f, "Scale");
                // The fused sum gets an absolute 1e-4, since it adds levels that may differ by
                // 1e-5 between paths and then carries them into sums in the thousands.
                for (size_t i = 0; i < n; ++i) ASSERT_NEAR(wide.sum[i], plain.sum[i], 1e-9 * std::abs(plain.sum[i])) << i;
                for (size_t i = 0; i < n; ++i) ASSERT_NEAR(wide.fusedSum[i], plain.fusedSum[i], 1e-4) << i;
            }
        }
    }
    // Skipping after the loops reports the test as skipped on a processor with no wide path,
    // instead of as a pass that checked nothing.
    if (paths == 0) GTEST_SKIP() << "no wide path on this processor";
}

TEST(SpectrumKernels, ThePlainPathComputesTheStatedFormulas) {
    const size_t n = 1000, o = 1;
    const TInput in(n, o);
    const TOutput out = RunAll(Kernels(TKernelPath::Plain), in);
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        int16_t iq[2];
        std::memcpy(iq, in.bytes.data() + o + 4 * i, 4);
        const float w = in.window[o + i];
        ASSERT_FLOAT_EQ(out.iq[2 * i], iq[0] * w);
        ASSERT_FLOAT_EQ(out.iq[2 * i + 1], iq[1] * w);
        // Here n / 2 * 2 equals n, so every sample is checked; real samples are 2 bytes apart, not
        // 4.
        if (i < n / 2 * 2) {
            int16_t sample;
            std::memcpy(&sample, in.bytes.data() + o + 2 * i, 2);
            ASSERT_FLOAT_EQ(out.real[2 * i], sample * w);
            ASSERT_EQ(out.real[2 * i + 1], 0.0f);
        }
        // Interleaved levels take the pair at o + 2i, o + 2i + 1.
        const float re = in.re[o + 2 * i], im = in.re[o + 2 * i + 1];
        const double power = double(re) * re + double(im) * im;
        // Powers below the -200 dB floor read as the floor, in double so the check does not depend
        // on float logarithms.
        const double level = std::max(10 * std::log10(power), -200.0);
        ASSERT_NEAR(out.levels[i], level, 1e-4);
        ASSERT_NEAR(out.fusedSlot[i], level, 1e-4);
        // The new sum is the old one plus the new level less the level the ring slot held before.
        const double fusedSum = in.sum[o + i] + out.fusedSlot[i] - in.slot[o + i];
        ASSERT_NEAR(out.fusedSum[i], fusedSum, 1e-9 * std::max(1.0, std::abs(fusedSum)));
        // -3.0f passed as the offset is subtracted, so it adds 3 here.
        ASSERT_NEAR(out.fused[i], fusedSum / 5 + 3.0, 1e-3);
        const double sum = in.sum[o + i] + in.db[o + i] - in.slot[o + i];
        ASSERT_NEAR(out.sum[i], sum, 1e-9 * std::max(1.0, std::abs(sum)));
        ASSERT_EQ(out.slot[i], in.db[o + i]);
        ASSERT_NEAR(out.averaged[i], sum / 7 - 2.5, 1e-3);
        // Average's -1.0f offset likewise adds 1 to a third of the sum.
        ASSERT_NEAR(out.average[i], sum / 3 + 1.0, 1e-3);
    }
}

}  // namespace

// The displays' signal-processing steps: the transform against a known tone, the guarded
// inputs (divisor 0, log of 0, sizes), and the status text.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "DisplaySignal.h"

namespace {

// A complex tone at bin 37 of a 1024-point transform; its peak is expected at magnitude 1, not
// 1024, so Forward and SigMagnitude together divide the sum by n.
TEST(DisplaySignal, TransformOfAToneIsOneBinOfUnitMagnitude) {
    prog::TComplexFFT fft;
    ASSERT_EQ(fft.Init(10), prog::kSigOk);
    ASSERT_EQ(fft.Length(), 1024u);
    const size_t n = 1024, m = 37;
    std::vector<float> re(n), im(n), outRe(n), outIm(n), mag(n);
    for (size_t k = 0; k < n; ++k) {
        // k*m%n brings the phase into one turn before the multiply by 2π, which keeps the float
        // rounding small.
        const double ph = 2 * std::numbers::pi * double(k * m % n) / double(n);
        re[k] = static_cast<float>(std::cos(ph));
        im[k] = static_cast<float>(std::sin(ph));
    }
    ASSERT_EQ(fft.Forward(re, im, outRe, outIm), prog::kSigOk);
    ASSERT_EQ(prog::SigMagnitude(outRe, outIm, mag), prog::kSigOk);
    float max = 0;
    size_t at = 0;
    ASSERT_EQ(prog::SigMaxIndx(mag, max, at), prog::kSigOk);
    EXPECT_EQ(at, m);
    EXPECT_NEAR(max, 1.0f, 1e-4f);
    EXPECT_LT(mag[m + 1], 1e-4f);
    // In place, and a plan of another size.
    ASSERT_EQ(fft.Init(4), prog::kSigOk);
    std::vector<float> a(16, 1.0f), b(16, 0.0f);
    ASSERT_EQ(fft.Forward(a, b, a, b), prog::kSigOk);
    EXPECT_FLOAT_EQ(a[0], 1.0f);
    EXPECT_FLOAT_EQ(a[1], 0.0f);
}

// Forward before any Init is a context error; order 0 or above kMaxFftOrder is an order error and
// leaves Length at 0; an output shorter than the plan is a size error.
TEST(DisplaySignal, FaultsAreStatusesNeverExceptions) {
    prog::TComplexFFT fft;
    std::vector<float> v(8, 2.0f), w(8), shortv(4);
    EXPECT_EQ(fft.Forward(v, v, w, w), prog::kSigContextErr);
    EXPECT_EQ(fft.Init(0), prog::kSigFftOrderErr);
    EXPECT_EQ(fft.Init(prog::kMaxFftOrder + 1), prog::kSigFftOrderErr);
    EXPECT_EQ(fft.Length(), 0u);
    ASSERT_EQ(fft.Init(3), prog::kSigOk);
    EXPECT_EQ(fft.Forward(v, v, w, shortv), prog::kSigSizeErr);

    // A division by zero, in place or not, returns a status and writes nothing, so v keeps its
    // 2.0.
    EXPECT_EQ(prog::SigDivC_I(0.0f, v), prog::kSigDivByZeroErr);
    EXPECT_FLOAT_EQ(v[0], 2.0f);  // left as it was
    EXPECT_EQ(prog::SigDivC(v, 0.0f, w), prog::kSigDivByZeroErr);
    EXPECT_EQ(prog::SigAdd_I(shortv, v), prog::kSigSizeErr);
    EXPECT_EQ(prog::SigZero({}), prog::kSigSizeErr);
    float max;
    size_t at;
    EXPECT_EQ(prog::SigMaxIndx({}, max, at), prog::kSigSizeErr);
    EXPECT_EQ(prog::SignalStatusText(prog::kSigDivByZeroErr), "-10");
    EXPECT_EQ(prog::SignalStatusText(0x00010006), "6");  // the low 16 bits, signed

    // A silent bin: a finite logarithm.
    std::vector<float> zero = {0.0f, -1.0f, 100.0f}, lg(3);
    // Zero and -1 both take a floor, about -37.9, instead of minus infinity; 100 gives 2.
    ASSERT_EQ(prog::SigLog10(zero, lg), prog::kSigOk);
    EXPECT_TRUE(std::isfinite(lg[0]));
    EXPECT_NEAR(lg[0], -37.9f, 0.1f);
    EXPECT_FLOAT_EQ(lg[2], 2.0f);
}

// A 9-point Blackman window is 0 at both ends and 1 at the centre; then (1,0) and (0,1) multiplied
// by j become (0,1) and (-1,0).
TEST(DisplaySignal, BlackmanWindowAndComplexSteps) {
    std::vector<float> w(9, 1.0f);
    ASSERT_EQ(prog::SigWinBlackmanStd_I(w), prog::kSigOk);
    EXPECT_NEAR(w[0], 0.0f, 1e-6f);
    EXPECT_NEAR(w[4], 1.0f, 1e-6f);
    EXPECT_NEAR(w[8], 0.0f, 1e-6f);
    std::vector<float> re = {1, 0}, im = {0, 1}, r2(2), i2(2);
    std::vector<prog::TCplx> c(2);
    ASSERT_EQ(prog::SigRealToCplx(re, im, c), prog::kSigOk);
    const std::vector<prog::TCplx> f = {{0, 1}, {0, 1}};  // times j
    ASSERT_EQ(prog::SigMul_I(f, c), prog::kSigOk);
    ASSERT_EQ(prog::SigCplxToReal(c, r2, i2), prog::kSigOk);
    EXPECT_EQ(r2, (std::vector<float>{0, -1}));
    EXPECT_EQ(i2, (std::vector<float>{1, 0}));
}

}  // namespace

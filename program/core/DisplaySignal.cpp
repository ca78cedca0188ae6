/*
 * Signal helpers for display: a forward complex FFT on FFTW's single-precision API, plus
 * element-wise routines on float and complex spans. Each routine returns kSigOk or an error code
 * instead of throwing, and empty or mismatched spans give kSigSizeErr before anything is written.
 * TComplexFFT needs Init with an order before Forward. Its plan owns an in-place buffer that
 * Forward copies the input into and the scaled result out of. FFTW plan creation and destruction
 * run under one process-wide mutex.
 */
#include "DisplaySignal.h"

#include <fftw3.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <numbers>

namespace prog {

std::string SignalStatusText(int32_t status) {
    char text[16];
    // Only the low 16 bits are shown, read as signed: 0x1FFFF prints -1.
    std::snprintf(text, sizeof text, "%d", static_cast<int>(static_cast<int16_t>(status & 0xFFFF)));
    return text;
}

namespace {
// FFTW's planner and plan destruction must not run concurrently, while fftwf_execute may, so
// Forward runs without this lock.
std::mutex& PlannerMutex() {
    static std::mutex m;
    return m;
}

template <class... Spans>
bool SameSize(size_t n, const Spans&... spans) {
    // A zero n fails, so empty spans are errors; otherwise every span must have exactly n
    // elements.
    return n != 0 && ((spans.size() == n) && ...);
}
}  // namespace

struct TComplexFFT::TPlan {
    uint32_t order = 0;
    uint32_t n = 0;
    fftwf_complex* data = nullptr;
    fftwf_plan plan = nullptr;
    ~TPlan() {
        std::lock_guard lock(PlannerMutex());
        if (plan) fftwf_destroy_plan(plan);
        if (data) fftwf_free(data);
    }
};

TComplexFFT::TComplexFFT() = default;
TComplexFFT::~TComplexFFT() = default;

uint32_t TComplexFFT::Length() const { return plan_ ? plan_->n : 0; }

int32_t TComplexFFT::Init(uint32_t order) {
    // Repeating the same order keeps the plan. Any other order drops the old plan first, so a
    // failed Init leaves none and Forward returns kSigContextErr.
    if (plan_ && plan_->order == order) return kSigOk;
    plan_.reset();
    if (order < 1 || order > kMaxFftOrder) return kSigFftOrderErr;
    auto p = std::make_unique<TPlan>();
    p->order = order;
    // Order 10 gives 1024 points; the order is limited to 1..kMaxFftOrder.
    p->n = 1u << order;
    {
        std::lock_guard lock(PlannerMutex());
        p->data = fftwf_alloc_complex(p->n);
        // FFTW_ESTIMATE plans without trial runs, so planning is quick and leaves the buffer
        // alone. One buffer as both input and output makes the transform in place.
        if (p->data) p->plan = fftwf_plan_dft_1d(static_cast<int>(p->n), p->data, p->data, FFTW_FORWARD, FFTW_ESTIMATE);
    }
    if (!p->data || !p->plan) return kSigMemAllocErr;
    plan_ = std::move(p);
    return kSigOk;
}

int32_t TComplexFFT::Forward(std::span<const float> re, std::span<const float> im, std::span<float> outRe,
                             std::span<float> outIm) {
    if (!plan_) return kSigContextErr;
    const size_t n = plan_->n;
    if (!SameSize(n, re, im, outRe, outIm)) return kSigSizeErr;
    fftwf_complex* d = plan_->data;
    for (size_t k = 0; k < n; ++k) {
        d[k][0] = re[k];
        d[k][1] = im[k];
    }
    fftwf_execute(plan_->plan);
    // The result is divided by n: a constant input of 1 over 1024 points gives 1 at bin 0, not
    // 1024.
    const float scale = 1.0f / static_cast<float>(n);
    for (size_t k = 0; k < n; ++k) {
        outRe[k] = d[k][0] * scale;
        outIm[k] = d[k][1] * scale;
    }
    return kSigOk;
}

int32_t SigZero(std::span<float> a) {
    if (a.empty()) return kSigSizeErr;
    for (float& v : a) v = 0;
    return kSigOk;
}

int32_t SigConvert(std::span<const int16_t> src, std::span<float> dst) {
    if (!SameSize(src.size(), dst)) return kSigSizeErr;
    // Each int16 converts to float exactly.
    for (size_t k = 0; k < src.size(); ++k) dst[k] = src[k];
    return kSigOk;
}

int32_t SigDivC_I(float divisor, std::span<float> a) {
    if (a.empty()) return kSigSizeErr;
    // The size is checked before the divisor, and neither error touches the data.
    if (divisor == 0) return kSigDivByZeroErr;
    for (float& v : a) v /= divisor;
    return kSigOk;
}

int32_t SigDivC(std::span<const float> src, float divisor, std::span<float> dst) {
    if (!SameSize(src.size(), dst)) return kSigSizeErr;
    if (divisor == 0) return kSigDivByZeroErr;
    for (size_t k = 0; k < src.size(); ++k) dst[k] = src[k] / divisor;
    return kSigOk;
}

int32_t SigRealToCplx(std::span<const float> re, std::span<const float> im, std::span<TCplx> dst) {
    if (!SameSize(re.size(), im, dst)) return kSigSizeErr;
    for (size_t k = 0; k < re.size(); ++k) dst[k] = TCplx(re[k], im[k]);
    return kSigOk;
}

int32_t SigMul_I(std::span<const TCplx> factor, std::span<TCplx> a) {
    if (!SameSize(a.size(), factor)) return kSigSizeErr;
    for (size_t k = 0; k < a.size(); ++k) {
        // Written out: std::complex's operator* takes the slow path for infinities.
        const float re = a[k].real() * factor[k].real() - a[k].imag() * factor[k].imag();
        const float im = a[k].real() * factor[k].imag() + a[k].imag() * factor[k].real();
        a[k] = TCplx(re, im);
    }
    return kSigOk;
}

int32_t SigCplxToReal(std::span<const TCplx> src, std::span<float> re, std::span<float> im) {
    if (!SameSize(src.size(), re, im)) return kSigSizeErr;
    for (size_t k = 0; k < src.size(); ++k) {
        re[k] = src[k].real();
        im[k] = src[k].imag();
    }
    return kSigOk;
}

int32_t SigWinBlackmanStd_I(std::span<float> a) {
    const size_t n = a.size();
    if (n == 0) return kSigSizeErr;
    // A single sample is left as is, since the step below divides by n - 1.
    if (n == 1) return kSigOk;
    const double step = 2 * std::numbers::pi / static_cast<double>(n - 1);
    for (size_t k = 0; k < n; ++k) {
        // Both ends get 0.42 - 0.5 + 0.08 = 0. For odd n the middle sample, where cos(step k) =
        // -1, gets 0.42 + 0.5 + 0.08 = 1.
        const double w = 0.42 - 0.5 * std::cos(step * k) + 0.08 * std::cos(2 * step * k);
        a[k] = static_cast<float>(a[k] * w);
    }
    return kSigOk;
}

int32_t SigMagnitude(std::span<const float> re, std::span<const float> im, std::span<float> dst) {
    if (!SameSize(re.size(), im, dst)) return kSigSizeErr;
    for (size_t k = 0; k < re.size(); ++k) dst[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
    return kSigOk;
}

int32_t SigLog10(std::span<const float> src, std::span<float> dst) {
    if (!SameSize(src.size(), dst)) return kSigSizeErr;
    // Values at or below FLT_MIN, zero and negatives included, are raised to FLT_MIN. Their log is
    // about -37.93 instead of minus infinity or NaN.
    for (size_t k = 0; k < src.size(); ++k) dst[k] = std::log10(src[k] > FLT_MIN ? src[k] : FLT_MIN);
    return kSigOk;
}

int32_t SigSub_I(std::span<const float> sub, std::span<float> a) {
    if (!SameSize(a.size(), sub)) return kSigSizeErr;
    for (size_t k = 0; k < a.size(); ++k) a[k] -= sub[k];
    return kSigOk;
}

int32_t SigMulC(std::span<const float> src, float factor, std::span<float> dst) {
    if (!SameSize(src.size(), dst)) return kSigSizeErr;
    for (size_t k = 0; k < src.size(); ++k) dst[k] = src[k] * factor;
    return kSigOk;
}

int32_t SigAdd_I(std::span<const float> add, std::span<float> a) {
    if (!SameSize(a.size(), add)) return kSigSizeErr;
    for (size_t k = 0; k < a.size(); ++k) a[k] += add[k];
    return kSigOk;
}

int32_t SigSubC_I(float value, std::span<float> a) {
    if (a.empty()) return kSigSizeErr;
    for (float& v : a) v -= value;
    return kSigOk;
}

int32_t SigMaxIndx(std::span<const float> a, float& max, size_t& index) {
    if (a.empty()) return kSigSizeErr;
    size_t best = 0;
    for (size_t k = 1; k < a.size(); ++k)
        if (a[k] > a[best]) best = k;
    max = a[best];
    index = best;
    return kSigOk;
}

}  // namespace prog

// Each loop is written once, as an always-inlined body without calls or branches that the
// compiler vectorises, and instantiated once per path: in a plain function for the baseline and in
// functions compiled for AVX2 and FMA and for AVX-512, where the same body vectorises over wider
// registers. Four loops the compiler vectorises poorly (the levels of interleaved values and the
// running averages) are written out in intrinsics for the two wide paths (wide, wide512); their
// bodies serve the baseline and the tails of the wide loops only.
#pragma GCC optimize("vect-cost-model=dynamic")

#include "displays/spectrum/SpectrumKernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace prog {

static_assert(std::endian::native == std::endian::little, "sample words are read in host order");

namespace {

#define ZANDO_KERNEL inline __attribute__((always_inline))

// 20 log10(1e-10) on a magnitude is 10 log10(1e-20) on a power.
constexpr float kFloorPower = 1e-20f;

// 10 log10(1 + x) = x x (c0 + c1 x + ... + c5 x^5) for x in [sqrt(1/2) - 1, sqrt(2) - 1): ln(1 + x) / x
// in dB per neper (a least-maximum-error fit), shared by every path.
constexpr double kDbPerNeper = 10.0 / std::numbers::ln10;
constexpr float kLogPoly[6] = {
    static_cast<float>(1.00001278 * kDbPerNeper),   static_cast<float>(-0.499850507 * kDbPerNeper),
    static_cast<float>(0.332258759 * kDbPerNeper),  static_cast<float>(-0.254724833 * kDbPerNeper),
    static_cast<float>(0.223300358 * kDbPerNeper),  static_cast<float>(-0.143197199 * kDbPerNeper)};
constexpr float kDbPerOctave = static_cast<float>(10.0 * std::numbers::ln2 / std::numbers::ln10);
constexpr int32_t kFloorBits = std::bit_cast<int32_t>(kFloorPower);

// 10 log10(p) for p >= kFloorPower (a normal float): p = 2^e x m with m in [sqrt(1/2), sqrt(2)),
// and 10 log10(m) = (m - 1) x a polynomial of degree 5 in m - 1 (a least-maximum-error fit; its
// error is below 1e-5 dB). No division, so the wide path runs it at the full vector width.
// The floor is taken on the bits: for floats of either sign they order as the values do when read
// as signed integers below the floor (negative floats read negative), which keeps it branch-free.
ZANDO_KERNEL float PowerDb(float p) {
    int32_t bits = std::bit_cast<int32_t>(p);
    bits = bits < kFloorBits ? kFloorBits : bits;
    const int32_t e = (bits - 0x3f3504f3) >> 23;
    const float x = std::bit_cast<float>(bits - (e << 23)) - 1.0f;
    const float* c = kLogPoly;
    const float poly = ((((c[5] * x + c[4]) * x + c[3]) * x + c[2]) * x + c[1]) * x + c[0];
    return static_cast<float>(e) * kDbPerOctave + x * poly;
}

// The words are I, Q, I, Q, ... as 16-bit values, which is the interleaved layout of the output.
ZANDO_KERNEL void IQ16WindowedBody(const std::byte* words, const float* window, float* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        int16_t iq[2];
        std::memcpy(iq, words + 4 * i, sizeof iq);
        out[2 * i] = static_cast<float>(iq[0]) * window[i];
        out[2 * i + 1] = static_cast<float>(iq[1]) * window[i];
    }
}

ZANDO_KERNEL void Real16WindowedBody(const std::byte* words, const float* window, float* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        int16_t sample;
        std::memcpy(&sample, words + 2 * i, sizeof sample);
        out[2 * i] = static_cast<float>(sample) * window[i];
        out[2 * i + 1] = 0.0f;
    }
}

ZANDO_KERNEL void JoinWindowedBody(const float* re, const float* im, const float* window, float* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = re[i] * window[i];
        out[2 * i + 1] = im[i] * window[i];
    }
}

ZANDO_KERNEL void LevelsDbInterleavedBody(const float* v, float* db, size_t n) {
    for (size_t i = 0; i < n; ++i) db[i] = PowerDb(v[2 * i] * v[2 * i] + v[2 * i + 1] * v[2 * i + 1]);
}

ZANDO_KERNEL void LevelsDbSplitBody(const float* re, const float* im, float* db, size_t n) {
    for (size_t i = 0; i < n; ++i) db[i] = PowerDb(re[i] * re[i] + im[i] * im[i]);
}

ZANDO_KERNEL void AccumulateBody(const float* in, float* slot, double* sum, float* out, double scale,
                                 float reference, size_t n) {
    if (out == nullptr) {
        for (size_t i = 0; i < n; ++i) {
            sum[i] += static_cast<double>(in[i]) - static_cast<double>(slot[i]);
            slot[i] = in[i];
        }
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const double s = sum[i] + (static_cast<double>(in[i]) - static_cast<double>(slot[i]));
        sum[i] = s;
        slot[i] = in[i];
        out[i] = static_cast<float>(s * scale) - reference;
    }
}

ZANDO_KERNEL void LevelsAccumulateBody(const float* v, float* slot, double* sum, float* out, double scale,
                                       float reference, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const float db = PowerDb(v[2 * i] * v[2 * i] + v[2 * i + 1] * v[2 * i + 1]);
        const double s = sum[i] + (static_cast<double>(db) - static_cast<double>(slot[i]));
        sum[i] = s;
        slot[i] = db;
        out[i] = static_cast<float>(s * scale) - reference;
    }
}

ZANDO_KERNEL void AverageBody(const double* sum, float* out, double scale, float reference, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>(sum[i] * scale) - reference;
}

ZANDO_KERNEL void ScaleBody(float* v, float scale, size_t n) {
    for (size_t i = 0; i < n; ++i) v[i] *= scale;
}

// One set of entry points per path; the attribute decides the instruction set the bodies are
// compiled for.
#define ZANDO_KERNEL_SET(ns, attributes)                                                                       \
    namespace ns {                                                                                             \
    attributes void Real16Windowed(const std::byte* w, const float* win, float* out, size_t n) {              \
        Real16WindowedBody(w, win, out, n);                                                                    \
    }                                                                                                          \
    attributes void JoinWindowed(const float* re, const float* im, const float* win, float* out, size_t n) {  \
        JoinWindowedBody(re, im, win, out, n);                                                                 \
    }                                                                                                          \
    attributes void LevelsDbSplit(const float* re, const float* im, float* db, size_t n) {                    \
        LevelsDbSplitBody(re, im, db, n);                                                                      \
    }                                                                                                          \
    attributes void Average(const double* sum, float* out, double scale, float ref, size_t n) {                \
        AverageBody(sum, out, scale, ref, n);                                                                  \
    }                                                                                                          \
    attributes void Scale(float* v, float scale, size_t n) { ScaleBody(v, scale, n); }                         \
    }

ZANDO_KERNEL_SET(plain, )
// The wide paths exist on x86-64 only; elsewhere the plain path is the one path.
#if defined(__x86_64__)
ZANDO_KERNEL_SET(avx2, __attribute__((target("avx2,fma"))))
ZANDO_KERNEL_SET(avx512, __attribute__((target("avx512f,avx2,fma"))))

#undef ZANDO_KERNEL_SET

// The baseline of the four loops the wide paths write out in intrinsics.
namespace plain {
void IQ16Windowed(const std::byte* w, const float* win, float* out, size_t n) { IQ16WindowedBody(w, win, out, n); }
void LevelsDbInterleaved(const float* v, float* db, size_t n) { LevelsDbInterleavedBody(v, db, n); }
void Accumulate(const float* in, float* slot, double* sum, float* out, double scale, float ref, size_t n) {
    AccumulateBody(in, slot, sum, out, scale, ref, n);
}
void LevelsAccumulate(const float* v, float* slot, double* sum, float* out, double scale, float ref, size_t n) {
    LevelsAccumulateBody(v, slot, sum, out, scale, ref, n);
}
}  // namespace plain

// The levels written out in AVX2 intrinsics: the compiler's own vectorisation of PowerDb over
// interleaved input spends most of its time shuffling. Eight bins a step: the squares of two
// vectors of interleaved values summed pairwise (hadd), put back in bin order, then the same
// formula as PowerDb on the bits.
namespace wide {

#define ZANDO_WIDE inline __attribute__((always_inline, target("avx2,fma")))

ZANDO_WIDE __m256 PowerDb8(__m256 p) {
    __m256i bits = _mm256_max_epi32(_mm256_castps_si256(p), _mm256_set1_epi32(kFloorBits));
    const __m256i e = _mm256_srai_epi32(_mm256_sub_epi32(bits, _mm256_set1_epi32(0x3f3504f3)), 23);
    bits = _mm256_sub_epi32(bits, _mm256_slli_epi32(e, 23));
    const __m256 x = _mm256_sub_ps(_mm256_castsi256_ps(bits), _mm256_set1_ps(1.0f));
    __m256 poly = _mm256_set1_ps(kLogPoly[5]);
    poly = _mm256_fmadd_ps(poly, x, _mm256_set1_ps(kLogPoly[4]));
    poly = _mm256_fmadd_ps(poly, x, _mm256_set1_ps(kLogPoly[3]));
    poly = _mm256_fmadd_ps(poly, x, _mm256_set1_ps(kLogPoly[2]));
    poly = _mm256_fmadd_ps(poly, x, _mm256_set1_ps(kLogPoly[1]));
    poly = _mm256_fmadd_ps(poly, x, _mm256_set1_ps(kLogPoly[0]));
    return _mm256_fmadd_ps(_mm256_cvtepi32_ps(e), _mm256_set1_ps(kDbPerOctave), _mm256_mul_ps(x, poly));
}

// Levels of bins i..i+7 from v[2i..2i+15].
ZANDO_WIDE __m256 Levels8(const float* v) {
    const __m256 a = _mm256_loadu_ps(v);
    const __m256 b = _mm256_loadu_ps(v + 8);
    // Per 128-bit half: bins 0 1 4 5 | 2 3 6 7; the 64-bit permute puts them in order.
    const __m256 power = _mm256_hadd_ps(_mm256_mul_ps(a, a), _mm256_mul_ps(b, b));
    const __m256 ordered = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(power), 0xd8));
    return PowerDb8(ordered);
}

// sum += level - slot; slot := level; out := sum x scale - reference, for eight values.
ZANDO_WIDE void Accumulate8(__m256 level, float* slot, double* sum, float* out, __m256 scale, __m256 reference) {
    const __m256 old = _mm256_loadu_ps(slot);
    const __m256d lo = _mm256_add_pd(_mm256_loadu_pd(sum), _mm256_sub_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(level)),
                                                                         _mm256_cvtps_pd(_mm256_castps256_ps128(old))));
    const __m256d hi =
        _mm256_add_pd(_mm256_loadu_pd(sum + 4), _mm256_sub_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(level, 1)),
                                                              _mm256_cvtps_pd(_mm256_extractf128_ps(old, 1))));
    _mm256_storeu_pd(sum, lo);
    _mm256_storeu_pd(sum + 4, hi);
    _mm256_storeu_ps(slot, level);
    // The average is scaled in float: one rounding more than in double, but half the work.
    const __m256 total = _mm256_set_m128(_mm256_cvtpd_ps(hi), _mm256_cvtpd_ps(lo));
    _mm256_storeu_ps(out, _mm256_fmsub_ps(total, scale, reference));
}

// Four words a step: their eight 16-bit values widened to floats are already I, Q, I, Q, ...;
// each of the four weights is taken twice.
__attribute__((target("avx2,fma"))) void IQ16Windowed(const std::byte* words, const float* window, float* out,
                                                     size_t n) {
    const __m256i twice = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 4 * i));
        const __m256 values = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(raw));
        const __m256 weights = _mm256_permutevar8x32_ps(_mm256_castps128_ps256(_mm_loadu_ps(window + i)), twice);
        _mm256_storeu_ps(out + 2 * i, _mm256_mul_ps(values, weights));
    }
    IQ16WindowedBody(words + 4 * i, window + i, out + 2 * i, n - i);
}

__attribute__((target("avx2,fma"))) void LevelsDbInterleaved(const float* v, float* db, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) _mm256_storeu_ps(db + i, Levels8(v + 2 * i));
    LevelsDbInterleavedBody(v + 2 * i, db + i, n - i);
}

__attribute__((target("avx2,fma"))) void Accumulate(const float* in, float* slot, double* sum, float* out,
                                                   double scale, float reference, size_t n) {
    if (out == nullptr) {
        AccumulateBody(in, slot, sum, out, scale, reference, n);
        return;
    }
    const __m256 s = _mm256_set1_ps(static_cast<float>(scale));
    const __m256 r = _mm256_set1_ps(reference);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) Accumulate8(_mm256_loadu_ps(in + i), slot + i, sum + i, out + i, s, r);
    AccumulateBody(in + i, slot + i, sum + i, out + i, scale, reference, n - i);
}

__attribute__((target("avx2,fma"))) void LevelsAccumulate(const float* v, float* slot, double* sum, float* out,
                                                         double scale, float reference, size_t n) {
    const __m256 s = _mm256_set1_ps(static_cast<float>(scale));
    const __m256 r = _mm256_set1_ps(reference);
    // In blocks that stay in the first-level cache: the levels of a block into a buffer, then its
    // average. One loop doing both runs slower than the two (too many live registers).
    constexpr size_t kBlock = 512;
    alignas(32) float level[kBlock];
    size_t i = 0;
    while (i + 8 <= n) {
        const size_t len = std::min(kBlock, (n - i) & ~size_t{7});
        for (size_t j = 0; j < len; j += 8) _mm256_store_ps(level + j, Levels8(v + 2 * (i + j)));
        for (size_t j = 0; j < len; j += 8)
            Accumulate8(_mm256_load_ps(level + j), slot + i + j, sum + i + j, out + i + j, s, r);
        i += len;
    }
    LevelsAccumulateBody(v + 2 * i, slot + i, sum + i, out + i, scale, reference, n - i);
}

#undef ZANDO_WIDE

}  // namespace wide

// The same over 512-bit registers, sixteen bins a step: a two-source permute takes the real and
// the imaginary parts of sixteen interleaved values apart in bin order, so no reordering is left.
// GCC 12 takes the undefined upper halves of its own 512-bit intrinsics for uninitialised values.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
namespace wide512 {

#define ZANDO_WIDE inline __attribute__((always_inline, target("avx512f,avx2,fma")))

ZANDO_WIDE __m512 PowerDb16(__m512 p) {
    __m512i bits = _mm512_max_epi32(_mm512_castps_si512(p), _mm512_set1_epi32(kFloorBits));
    const __m512i e = _mm512_srai_epi32(_mm512_sub_epi32(bits, _mm512_set1_epi32(0x3f3504f3)), 23);
    bits = _mm512_sub_epi32(bits, _mm512_slli_epi32(e, 23));
    const __m512 x = _mm512_sub_ps(_mm512_castsi512_ps(bits), _mm512_set1_ps(1.0f));
    __m512 poly = _mm512_set1_ps(kLogPoly[5]);
    poly = _mm512_fmadd_ps(poly, x, _mm512_set1_ps(kLogPoly[4]));
    poly = _mm512_fmadd_ps(poly, x, _mm512_set1_ps(kLogPoly[3]));
    poly = _mm512_fmadd_ps(poly, x, _mm512_set1_ps(kLogPoly[2]));
    poly = _mm512_fmadd_ps(poly, x, _mm512_set1_ps(kLogPoly[1]));
    poly = _mm512_fmadd_ps(poly, x, _mm512_set1_ps(kLogPoly[0]));
    return _mm512_fmadd_ps(_mm512_cvtepi32_ps(e), _mm512_set1_ps(kDbPerOctave), _mm512_mul_ps(x, poly));
}

// Levels of bins i..i+15 from v[2i..2i+31].
ZANDO_WIDE __m512 Levels16(const float* v) {
    const __m512 a = _mm512_loadu_ps(v);
    const __m512 b = _mm512_loadu_ps(v + 16);
    const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i odd = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    const __m512 re = _mm512_permutex2var_ps(a, even, b);
    const __m512 im = _mm512_permutex2var_ps(a, odd, b);
    return PowerDb16(_mm512_fmadd_ps(re, re, _mm512_mul_ps(im, im)));
}

// sum += level - slot; slot := level; out := sum x scale - reference, for sixteen values.
ZANDO_WIDE void Accumulate16(__m512 level, float* slot, double* sum, float* out, __m512 scale, __m512 reference) {
    const __m512 old = _mm512_loadu_ps(slot);
    const __m512d lo = _mm512_add_pd(_mm512_loadu_pd(sum), _mm512_sub_pd(_mm512_cvtps_pd(_mm512_castps512_ps256(level)),
                                                                         _mm512_cvtps_pd(_mm512_castps512_ps256(old))));
    const __m512d hi = _mm512_add_pd(
        _mm512_loadu_pd(sum + 8),
        _mm512_sub_pd(_mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(level), 1))),
                      _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(old), 1)))));
    _mm512_storeu_pd(sum, lo);
    _mm512_storeu_pd(sum + 8, hi);
    _mm512_storeu_ps(slot, level);
    const __m512 total = _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(_mm512_cvtpd_ps(lo))),
                                                             _mm256_castps_pd(_mm512_cvtpd_ps(hi)), 1));
    _mm512_storeu_ps(out, _mm512_fmsub_ps(total, scale, reference));
}

__attribute__((target("avx512f,avx2,fma"))) void IQ16Windowed(const std::byte* words, const float* window,
                                                             float* out, size_t n) {
    const __m512i twice = _mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + 4 * i));
        const __m512 values = _mm512_cvtepi32_ps(_mm512_cvtepi16_epi32(raw));
        const __m512 weights = _mm512_permutexvar_ps(twice, _mm512_castps256_ps512(_mm256_loadu_ps(window + i)));
        _mm512_storeu_ps(out + 2 * i, _mm512_mul_ps(values, weights));
    }
    wide::IQ16Windowed(words + 4 * i, window + i, out + 2 * i, n - i);
}

__attribute__((target("avx512f,avx2,fma"))) void LevelsDbInterleaved(const float* v, float* db, size_t n) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) _mm512_storeu_ps(db + i, Levels16(v + 2 * i));
    wide::LevelsDbInterleaved(v + 2 * i, db + i, n - i);
}

__attribute__((target("avx512f,avx2,fma"))) void Accumulate(const float* in, float* slot, double* sum, float* out,
                                                           double scale, float reference, size_t n) {
    if (out == nullptr) {
        AccumulateBody(in, slot, sum, out, scale, reference, n);
        return;
    }
    const __m512 s = _mm512_set1_ps(static_cast<float>(scale));
    const __m512 r = _mm512_set1_ps(reference);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) Accumulate16(_mm512_loadu_ps(in + i), slot + i, sum + i, out + i, s, r);
    wide::Accumulate(in + i, slot + i, sum + i, out + i, scale, reference, n - i);
}

__attribute__((target("avx512f,avx2,fma"))) void LevelsAccumulate(const float* v, float* slot, double* sum, float* out,
                                                                 double scale, float reference, size_t n) {
    const __m512 s = _mm512_set1_ps(static_cast<float>(scale));
    const __m512 r = _mm512_set1_ps(reference);
    constexpr size_t kBlock = 512;
    alignas(64) float level[kBlock];
    size_t i = 0;
    while (i + 16 <= n) {
        const size_t len = std::min(kBlock, (n - i) & ~size_t{15});
        for (size_t j = 0; j < len; j += 16) _mm512_store_ps(level + j, Levels16(v + 2 * (i + j)));
        for (size_t j = 0; j < len; j += 16)
            Accumulate16(_mm512_load_ps(level + j), slot + i + j, sum + i + j, out + i + j, s, r);
        i += len;
    }
    wide::LevelsAccumulate(v + 2 * i, slot + i, sum + i, out + i, scale, reference, n - i);
}

#undef ZANDO_WIDE

}  // namespace wide512
#pragma GCC diagnostic pop
#endif  // __x86_64__

constexpr TSpectrumKernels kPlain{TKernelPath::Plain,
                                  "plain",
                                  plain::IQ16Windowed,
                                  plain::Real16Windowed,
                                  plain::JoinWindowed,
                                  plain::LevelsDbInterleaved,
                                  plain::LevelsDbSplit,
                                  plain::Accumulate,
                                  plain::LevelsAccumulate,
                                  plain::Average,
                                  plain::Scale};
#if defined(__x86_64__)
constexpr TSpectrumKernels kAvx2{TKernelPath::Avx2,
                                 "avx2+fma",
                                 wide::IQ16Windowed,
                                 avx2::Real16Windowed,
                                 avx2::JoinWindowed,
                                 wide::LevelsDbInterleaved,
                                 avx2::LevelsDbSplit,
                                 wide::Accumulate,
                                 wide::LevelsAccumulate,
                                 avx2::Average,
                                 avx2::Scale};
constexpr TSpectrumKernels kAvx512{TKernelPath::Avx512,
                                   "avx512",
                                   wide512::IQ16Windowed,
                                   avx512::Real16Windowed,
                                   avx512::JoinWindowed,
                                   wide512::LevelsDbInterleaved,
                                   avx512::LevelsDbSplit,
                                   wide512::Accumulate,
                                   wide512::LevelsAccumulate,
                                   avx512::Average,
                                   avx512::Scale};
#endif

}  // namespace

bool KernelPathAvailable(TKernelPath path) noexcept {
    switch (path) {
        case TKernelPath::Plain:
            return true;
#if defined(__x86_64__)
        case TKernelPath::Avx2:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        case TKernelPath::Avx512:
            return __builtin_cpu_supports("avx512f") && KernelPathAvailable(TKernelPath::Avx2);
#else
        case TKernelPath::Avx2:
        case TKernelPath::Avx512:
            return false;
#endif
    }
    return false;
}

const TSpectrumKernels& Kernels(TKernelPath path) {
    if (!KernelPathAvailable(path)) throw std::invalid_argument("this processor cannot run that kernel path");
#if defined(__x86_64__)
    switch (path) {
        case TKernelPath::Avx512:
            return kAvx512;
        case TKernelPath::Avx2:
            return kAvx2;
        case TKernelPath::Plain:
            break;
    }
#endif
    return kPlain;
}

const TSpectrumKernels& Kernels() noexcept {
#if defined(__x86_64__)
    static const TSpectrumKernels& chosen = KernelPathAvailable(TKernelPath::Avx512) ? kAvx512
                                            : KernelPathAvailable(TKernelPath::Avx2)   ? kAvx2
                                                                                       : kPlain;
    return chosen;
#else
    return kPlain;
#endif
}

float FastPowerDb(float power) noexcept {
    return PowerDb(power);
}

}  // namespace prog

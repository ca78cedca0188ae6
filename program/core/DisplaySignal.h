// The signal-processing steps of the spectrum and panorama displays, as plain functions over
// spans of 32-bit floats. Each returns a status: 0 on success, otherwise a negative number that
// names the fault (and the output is left as it was); SignalStatusText gives the text a display
// shows for it (the number in decimal). Nothing here throws.
//
// Sizes: the spans of one call must all hold the same, non-zero number of elements, else the
// status is kSigSizeErr. Complex arrays are std::complex<float> (real part first).
//
// The transform is FFTW's single-precision complex DFT, planned once per length (TComplexFFT) and
// normalised on the forward side (divided by the length). Any thread, one owner per object; plans
// are made under a lock, since FFTW's planner is not thread-safe.
#ifndef PROGRAM_CORE_DISPLAYSIGNAL_H
#define PROGRAM_CORE_DISPLAYSIGNAL_H

#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace prog {

inline constexpr int32_t kSigOk = 0;
inline constexpr int32_t kSigSizeErr = -6;         // a span empty or of another size
inline constexpr int32_t kSigMemAllocErr = -9;     // the transform could not be planned
inline constexpr int32_t kSigDivByZeroErr = -10;   // a divisor of 0
inline constexpr int32_t kSigFftOrderErr = -15;    // a transform order outside 1..kMaxFftOrder
inline constexpr int32_t kSigContextErr = -17;     // a transform used before Init succeeded
inline constexpr uint32_t kMaxFftOrder = 20;

// The status as a display shows it: "%d" of the number.
std::string SignalStatusText(int32_t status);

using TCplx = std::complex<float>;

class TComplexFFT {
public:
    TComplexFFT();
    ~TComplexFFT();
    TComplexFFT(const TComplexFFT&) = delete;
    TComplexFFT& operator=(const TComplexFFT&) = delete;

    // Plans the transform of 2^order points (1 <= order <= kMaxFftOrder); a plan of the same
    // order is kept. On failure the previous plan is gone and Length() is 0.
    int32_t Init(uint32_t order);
    uint32_t Length() const;
    // Forward transform of (re, im) into (outRe, outIm), each Length() long, divided by Length().
    // Input and output may be the same arrays.
    int32_t Forward(std::span<const float> re, std::span<const float> im, std::span<float> outRe, std::span<float> outIm);

private:
    struct TPlan;
    std::unique_ptr<TPlan> plan_;
};

int32_t SigZero(std::span<float> a);
// dst[k] := src[k] as float.
int32_t SigConvert(std::span<const int16_t> src, std::span<float> dst);
// a[k] := a[k] / divisor.
int32_t SigDivC_I(float divisor, std::span<float> a);
// dst[k] := src[k] / divisor.
int32_t SigDivC(std::span<const float> src, float divisor, std::span<float> dst);
// dst[k] := (re[k], im[k]).
int32_t SigRealToCplx(std::span<const float> re, std::span<const float> im, std::span<TCplx> dst);
// a[k] := a[k] * factor[k].
int32_t SigMul_I(std::span<const TCplx> factor, std::span<TCplx> a);
// re[k], im[k] := the parts of src[k].
int32_t SigCplxToReal(std::span<const TCplx> src, std::span<float> re, std::span<float> im);
// a[k] *= the standard Blackman window 0.42 - 0.5 cos(2 pi k / (n - 1)) + 0.08 cos(4 pi k / (n - 1))
// (a single element is left as it is).
int32_t SigWinBlackmanStd_I(std::span<float> a);
// dst[k] := |(re[k], im[k])|.
int32_t SigMagnitude(std::span<const float> re, std::span<const float> im, std::span<float> dst);
// dst[k] := log10(src[k]); a value not above the smallest normal float (0 among them) is taken
// as that value, so a silent bin reads about -37.9 rather than minus infinity.
int32_t SigLog10(std::span<const float> src, std::span<float> dst);
// a[k] := a[k] - sub[k].
int32_t SigSub_I(std::span<const float> sub, std::span<float> a);
// dst[k] := src[k] * factor.
int32_t SigMulC(std::span<const float> src, float factor, std::span<float> dst);
// a[k] := a[k] + add[k].
int32_t SigAdd_I(std::span<const float> add, std::span<float> a);
// a[k] := a[k] - value.
int32_t SigSubC_I(float value, std::span<float> a);
// The largest element and its (first) index.
int32_t SigMaxIndx(std::span<const float> a, float& max, size_t& index);

}  // namespace prog

#endif

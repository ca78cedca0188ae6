/*
 * Turns blocks of 16-bit IQ words into averaged dB spectra. Each step is a checked function over
 * spans that validates lengths and then hands raw pointers to the vector kernels of Kernels().
 * TSpectrumPipeline owns one TArrays per settings value, holding the transform, the window arrays,
 * the aligned transform buffers and a TSpectrumAverage. Process runs conversion and windowing, the
 * unscaled transform, then levels and averaging in one kernel pass. Reset builds a complete new
 * TArrays before swapping it in, so a failed Reset leaves the old pipeline untouched.
 */
#include "displays/spectrum/SpectrumPipeline.h"

#include <fftw3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>

#include "displays/IQWordFormats.h"
#include "displays/spectrum/SpectrumKernels.h"
#include "displays/spectrum/TransformPlanner.h"

namespace prog {

// The transform calls reinterpret std::complex<float> arrays as fftwf_complex, which needs the two
// layouts to match.
static_assert(sizeof(std::complex<float>) == sizeof(fftwf_complex));

namespace {

void RequireEqual(size_t a, size_t b, const char* what) {
    if (a != b) throw std::invalid_argument(std::string(what) + ": spans of unequal length");
}

}  // namespace

bool IsSpectrumSize(size_t n) noexcept {
    // has_single_bit restricts the range to powers of two, so 3072 is rejected although it lies
    // between the bounds.
    return n >= kSpectrumMinSize && n <= kSpectrumMaxSize && std::has_single_bit(n);
}

void SplitIQ16(std::span<const std::byte> words, std::span<float> re, std::span<float> im) {
    RequireEqual(re.size(), im.size(), "SplitIQ16");
    // Comparing words.size() / 4 avoids overflow in 4 x re.size(). For example, 4095 bytes give
    // 1023 whole words, which is too few for 1024 samples.
    if (words.size() / 4 < re.size()) throw std::invalid_argument("SplitIQ16: too few words");
    static_assert(std::endian::native == std::endian::little, "IQ words are read in host order");
    constexpr float scale = 1.0f / kSpectrumSampleScale;
    const size_t n = re.size();
    for (size_t i = 0; i < n; ++i) {
        const TIQSample s = Format1Sample(LoadWord(words, i));
        re[i] = static_cast<float>(s.I) * scale;
        im[i] = static_cast<float>(s.Q) * scale;
    }
}

void RaiseToPower(std::span<float> re, std::span<float> im, uint32_t power) {
    RequireEqual(re.size(), im.size(), "RaiseToPower");
    if (power < 1 || power > kSpectrumMaxPower) throw std::invalid_argument("RaiseToPower: power out of range");
    // In chunks, the multiplications running across the samples of a chunk (vectorised).
    constexpr size_t kChunk = 64;
    const size_t n = re.size();
    // Each chunk is copied into fixed-size local arrays, so the inner loops have a constant trip
    // count the compiler can vectorise.
    for (size_t start = 0; start < n; start += kChunk) {
        const size_t len = std::min(kChunk, n - start);
        // Zero-initialising the arrays means the unused tail lanes of a short last chunk multiply
        // zeros and never write back, because only len values are copied out.
        float a[kChunk] = {}, b[kChunk] = {}, r[kChunk] = {}, q[kChunk] = {};
        for (size_t j = 0; j < len; ++j) {
            a[j] = r[j] = re[start + j];
            b[j] = q[j] = im[start + j];
        }
        // Power p needs p - 1 multiplications by the original sample. For p = 2, (a + jb)^2 gives
        // re = a^2 - b^2 and im = 2ab.
        for (uint32_t k = 1; k < power; ++k) {
            for (size_t j = 0; j < kChunk; ++j) {
                // nr holds the new real part because the imaginary update on the next line still
                // needs the old r[j].
                const float nr = r[j] * a[j] - q[j] * b[j];
                q[j] = r[j] * b[j] + q[j] * a[j];
                r[j] = nr;
            }
        }
        for (size_t j = 0; j < len; ++j) {
            re[start + j] = r[j];
            im[start + j] = q[j];
        }
    }
}

std::vector<float> BlackmanWindow(size_t n) {
    std::vector<float> w(n, 1.0f);
    // A length of 0 gives an empty vector and a length of 1 gives {1}; the formula would divide by
    // n - 1 = 0.
    if (n < 2) return w;
    const double step = 2.0 * std::numbers::pi / static_cast<double>(n - 1);
    for (size_t i = 0; i < n; ++i) {
        const double x = step * static_cast<double>(i);
        // The sum is computed in double and rounded once to float. Both ends, i = 0 and i = n - 1,
        // come out at about 0 (0.42 - 0.5 + 0.08).
        w[i] = static_cast<float>(0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2.0 * x));
    }
    return w;
}

void ApplyWindow(std::span<float> values, std::span<const float> window) {
    RequireEqual(values.size(), window.size(), "ApplyWindow");
    const size_t n = values.size();
    for (size_t i = 0; i < n; ++i) values[i] *= window[i];
}

float PowerToDb(float power) noexcept {
    return FastPowerDb(power);
}

void LevelsDb(std::span<const float> re, std::span<const float> im, std::span<float> db) {
    RequireEqual(re.size(), im.size(), "LevelsDb");
    RequireEqual(re.size(), db.size(), "LevelsDb");
    Kernels().LevelsDbSplit(re.data(), im.data(), db.data(), re.size());
}

void LevelsDb(std::span<const std::complex<float>> values, std::span<float> db) {
    RequireEqual(values.size(), db.size(), "LevelsDb");
    Kernels().LevelsDbInterleaved(reinterpret_cast<const float*>(values.data()), db.data(), values.size());
}

// ---- transform ----

void TAlignedFree::operator()(void* p) const noexcept {
    fftwf_free(p);
}

TAlignedArray<std::complex<float>> AlignedComplex(size_t n) {
    // The element count is raised to at least 1, so a zero length still requests memory and a null
    // result always means failure.
    void* p = fftwf_malloc(std::max<size_t>(n, 1) * sizeof(std::complex<float>));
    if (p == nullptr) throw std::bad_alloc();
    // The memory is zeroed so a fresh buffer holds no stale values before its first fill.
    std::memset(p, 0, std::max<size_t>(n, 1) * sizeof(std::complex<float>));
    return TAlignedArray<std::complex<float>>(static_cast<std::complex<float>*>(p));
}

TForwardTransform::TForwardTransform(uint32_t n) : n_(n), slot_(nullptr) {
    if (!IsSpectrumSize(n)) throw std::invalid_argument("transform length " + std::to_string(n) + " not supported");
    slot_ = &DisplayTransformPlanner().Slot(n);
}

TForwardTransform::TForwardTransform(TTransformPlanner& planner, uint32_t n) : n_(n), slot_(&planner.Slot(n)) {}

bool TForwardTransform::Measured() const noexcept {
    return slot_->Measured();
}

void TForwardTransform::RunUnscaled(std::span<const std::complex<float>> in,
                                    std::span<std::complex<float>> out) const {
    if (in.size() != n_ || out.size() != n_) throw std::invalid_argument("transform: spans of the wrong length");
    // The const_cast is needed only because fftwf_execute_dft takes non-const pointers.
    auto* src = reinterpret_cast<fftwf_complex*>(const_cast<std::complex<float>*>(in.data()));
    auto* dst = reinterpret_cast<fftwf_complex*>(out.data());
    // The plan was made on arrays with fftwf_malloc's alignment; others must match it.
    const int aligned = fftwf_alignment_of(reinterpret_cast<float*>(src));
    // An alignment of 0 means the same alignment as fftwf_malloc. The src == dst check also
    // rejects in-place calls on one buffer.
    if (aligned != 0 || fftwf_alignment_of(reinterpret_cast<float*>(dst)) != 0 || src == dst)
        throw std::invalid_argument("transform: arrays not aligned as AlignedComplex gives them");
    fftwf_execute_dft(slot_->Plan(), src, dst);
}

void TForwardTransform::Run(std::span<const std::complex<float>> in, std::span<std::complex<float>> out) const {
    RunUnscaled(in, out);
    // The division by n is applied to all 2n floats of the output, real and imaginary parts alike.
    Kernels().Scale(reinterpret_cast<float*>(out.data()), 1.0f / static_cast<float>(n_), 2 * static_cast<size_t>(n_));
}

// ---- averaging ----

TSpectrumAverage::TSpectrumAverage(size_t n, uint32_t depth) : n_(n), depth_(depth) {
    if (n == 0) throw std::invalid_argument("averaging: no values");
    if (depth < 1 || depth > kSpectrumMaxDepth) throw std::invalid_argument("averaging depth out of range");
    // Zeroed slots mean that overwriting a slot not yet used subtracts 0 from the running sum.
    ring_.assign(n * depth, 0.0f);
    sum_.assign(n, 0.0);
}

void TSpectrumAverage::Add(std::span<const float> db) {
    RequireEqual(db.size(), n_, "averaging");
    // The slot being replaced is the oldest spectrum once the ring is full. Accumulate subtracts
    // it from the sum and then overwrites it.
    float* slot = ring_.data() + static_cast<size_t>(index_) * n_;
    Kernels().Accumulate(db.data(), slot, sum_.data(), nullptr, 0.0, 0.0f, n_);
    index_ = (index_ + 1) % depth_;
    // count_ is raised after the addition and saturates at depth_. With depth 20, the 21st Add
    // leaves it at 20.
    count_ = std::min(count_ + 1, depth_);
}

void TSpectrumAverage::Average(float reference, std::span<float> out) const {
    RequireEqual(out.size(), n_, "averaging");
    // max(count_, 1) avoids a division by zero before the first spectrum. The zero sum then gives
    // out = -reference.
    Kernels().Average(sum_.data(), out.data(), 1.0 / std::max(count_, 1u), reference, n_);
}

void TSpectrumAverage::AddAndAverage(std::span<const float> db, float reference, std::span<float> out) {
    RequireEqual(db.size(), n_, "averaging");
    RequireEqual(out.size(), n_, "averaging");
    float* slot = ring_.data() + static_cast<size_t>(index_) * n_;
    // count_ is raised before the kernel runs so that the spectrum being added is included in the
    // divisor. The first call divides by 1 and shows that block's level unchanged.
    count_ = std::min(count_ + 1, depth_);
    Kernels().Accumulate(db.data(), slot, sum_.data(), out.data(), 1.0 / count_, reference, n_);
    index_ = (index_ + 1) % depth_;
}

void TSpectrumAverage::AddLevelsAndAverage(std::span<const std::complex<float>> values, float reference,
                                           std::span<float> out) {
    RequireEqual(values.size(), n_, "averaging");
    RequireEqual(out.size(), n_, "averaging");
    float* slot = ring_.data() + static_cast<size_t>(index_) * n_;
    count_ = std::min(count_ + 1, depth_);
    Kernels().LevelsAccumulate(reinterpret_cast<const float*>(values.data()), slot, sum_.data(), out.data(),
                               1.0 / count_, reference, n_);
    index_ = (index_ + 1) % depth_;
}

std::span<const float> TSpectrumAverage::Latest() const noexcept {
    // index_ has already moved past the slot written last, so one step back around the ring finds
    // it. With depth 20 and index_ 0, that is slot 19. Before any add, slot 0 is returned and
    // still holds zeros.
    const uint32_t latest = count_ == 0 ? 0 : (index_ + depth_ - 1) % depth_;
    return std::span<const float>(ring_).subspan(static_cast<size_t>(latest) * n_, n_);
}

// ---- pipeline ----

void CheckSpectrumSettings(const TSpectrumSettings& s) {
    if (!IsSpectrumSize(s.Size)) throw std::invalid_argument("transform length " + std::to_string(s.Size) + " not supported");
    if (s.Depth < 1 || s.Depth > kSpectrumMaxDepth)
        throw std::invalid_argument("averaging depth " + std::to_string(s.Depth) + " out of range 1..256");
    if (s.Power < 1 || s.Power > kSpectrumMaxPower)
        throw std::invalid_argument("power " + std::to_string(s.Power) + " out of range 1..16");
}

struct TSpectrumPipeline::TArrays {
    // The members are initialised in declaration order, so window is filled before the loop below
    // scales it.
    TArrays(const TSpectrumSettings& s)
        : transform(s.Size),
          re(s.Size),
          im(s.Size),
          window(BlackmanWindow(s.Size)),
          in(AlignedComplex(s.Size)),
          out(AlignedComplex(s.Size)),
          spectrum(s.Size, 0.0f),
          average(s.Size, s.Depth) {
        // The transform's division by N rides on the window; so does the samples' full scale for
        // the direct path (no power), where the words go straight into the transform's input.
        const float scale = 1.0f / static_cast<float>(s.Size);
        scaledWindow.resize(s.Size);
        for (size_t i = 0; i < window.size(); ++i) {
            // For N = 16384, window becomes w / 16384 and scaledWindow becomes w / 16384 / 16384,
            // which is w / 2^28.
            window[i] *= scale;
            scaledWindow[i] = window[i] / kSpectrumSampleScale;
        }
    }
    TForwardTransform transform;
    std::vector<float> re, im;
    std::vector<float> window;         // Blackman window / N
    std::vector<float> scaledWindow;   // the same / full scale
    TAlignedArray<std::complex<float>> in, out;
    std::vector<float> spectrum;
    TSpectrumAverage average;
};

TSpectrumPipeline::TSpectrumPipeline(const TSpectrumSettings& settings) {
    Reset(settings);
}

TSpectrumPipeline::~TSpectrumPipeline() = default;

void TSpectrumPipeline::Reset(const TSpectrumSettings& settings) {
    CheckSpectrumSettings(settings);
    // The new arrays are built first. If that allocation or a check throws, arrays_, settings_ and
    // blocks_ keep their old values.
    auto arrays = std::make_unique<TArrays>(settings);
    arrays_ = std::move(arrays);
    settings_ = settings;
    blocks_ = 0;
}

std::span<const float> TSpectrumPipeline::Process(std::span<const std::byte> block, float reference) {
    const size_t n = settings_.Size;
    // The length is checked before any array is touched, so a short block leaves the spectrum and
    // the average unchanged.
    if (block.size() / 4 < n) throw std::invalid_argument("spectrum block shorter than the transform");
    TArrays& a = *arrays_;
    const TSpectrumKernels& kernels = Kernels();
    float* in = reinterpret_cast<float*>(a.in.get());
    if (settings_.Power == 1) {
        // With power 1, conversion and windowing happen in one kernel. scaledWindow applies the
        // full-scale and 1/N factors at the same time.
        kernels.IQ16Windowed(block.data(), a.scaledWindow.data(), in, n);
    } else {
        // SplitIQ16 already divides by the full scale, so this path joins with window (1/N only)
        // and the full scale is not applied twice.
        SplitIQ16(block, a.re, a.im);
        RaiseToPower(a.re, a.im, settings_.Power);
        kernels.JoinWindowed(a.re.data(), a.im.data(), a.window.data(), in, n);
    }
    // RunUnscaled is used because the 1/N factor is already carried by the window.
    a.transform.RunUnscaled({a.in.get(), n}, {a.out.get(), n});
    // The level of each bin is written into the ring slot, and the average less reference goes
    // into a.spectrum, which is the span returned below.
    a.average.AddLevelsAndAverage(std::span<const std::complex<float>>(a.out.get(), n), reference, a.spectrum);
    ++blocks_;
    return a.spectrum;
}

std::span<const float> TSpectrumPipeline::Spectrum() const noexcept {
    return arrays_->spectrum;
}

std::span<const float> TSpectrumPipeline::BlockLevels() const noexcept {
    // These are the ring's newest slot: the dB levels of the last block before averaging and
    // before the reference is subtracted.
    return arrays_->average.Latest();
}

}  // namespace prog

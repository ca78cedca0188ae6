// The per-value loops are written so that the compiler vectorises them (no calls, no branches):
// they decide the cost of a block beside the transform itself.
#pragma GCC optimize("vect-cost-model=dynamic")

#include "displays/spectrum/SpectrumPipeline.h"

#include <fftw3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <string>

#include "displays/IQWordFormats.h"

namespace prog {

static_assert(sizeof(std::complex<float>) == sizeof(fftwf_complex));

namespace {

// 20 log10(1e-10) on the magnitude is 10 log10(1e-20) on the power.
constexpr float kFloorPower = 1e-20f;

void RequireEqual(size_t a, size_t b, const char* what) {
    if (a != b) throw std::invalid_argument(std::string(what) + ": spans of unequal length");
}

// 10 log10(p) for p >= kFloorPower (a normal float): p = 2^e x m with m in [sqrt(1/2), sqrt(2)),
// ln m = 2 atanh(s), s = (m - 1)/(m + 1), |s| < 0.172, by its series to s^7 (error below 1e-7).
// The floor is taken on the bits: for floats of either sign they order as the values do when read
// as signed integers below the floor (negative floats read negative), which keeps it branch-free.
inline float FastPowerDb(float p) {
    constexpr int32_t kFloorBits = std::bit_cast<int32_t>(kFloorPower);
    int32_t bits = std::bit_cast<int32_t>(p);
    bits = bits < kFloorBits ? kFloorBits : bits;
    const int32_t e = (bits - 0x3f3504f3) >> 23;
    const float m = std::bit_cast<float>(bits - (e << 23));
    const float s = (m - 1.0f) / (m + 1.0f);
    const float s2 = s * s;
    const float lnm = 2.0f * s * (1.0f + s2 * (1.0f / 3 + s2 * (1.0f / 5 + s2 * (1.0f / 7))));
    constexpr float kDbPerNeper = static_cast<float>(10.0 / std::numbers::ln10);
    constexpr float kDbPerOctave = static_cast<float>(10.0 * std::numbers::ln2 / std::numbers::ln10);
    return static_cast<float>(e) * kDbPerOctave + lnm * kDbPerNeper;
}

// Process-wide plans, one per length, made on first use.
struct TPlanTable {
    std::mutex mutex;
    std::map<uint32_t, fftwf_plan> plans;
};

TPlanTable& Plans() {
    // Plans live as long as the process (never destroyed, so no transform outlives its plan).
    static TPlanTable* const table = new TPlanTable;
    return *table;
}

fftwf_plan PlanFor(uint32_t n) {
    TPlanTable& table = Plans();
    std::lock_guard lock(table.mutex);
    auto found = table.plans.find(n);
    if (found != table.plans.end()) return found->second;
    TAlignedArray<std::complex<float>> in = AlignedComplex(n);
    TAlignedArray<std::complex<float>> out = AlignedComplex(n);
    fftwf_plan plan = fftwf_plan_dft_1d(static_cast<int>(n), reinterpret_cast<fftwf_complex*>(in.get()),
                                        reinterpret_cast<fftwf_complex*>(out.get()), FFTW_FORWARD,
                                        FFTW_ESTIMATE);
    if (plan == nullptr) throw std::bad_alloc();
    table.plans.emplace(n, plan);
    return plan;
}

}  // namespace

bool IsSpectrumSize(size_t n) noexcept {
    return n >= kSpectrumMinSize && n <= kSpectrumMaxSize && std::has_single_bit(n);
}

void SplitIQ16(std::span<const std::byte> words, std::span<float> re, std::span<float> im) {
    RequireEqual(re.size(), im.size(), "SplitIQ16");
    if (words.size() / 4 < re.size()) throw std::invalid_argument("SplitIQ16: too few words");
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
    for (size_t start = 0; start < n; start += kChunk) {
        const size_t len = std::min(kChunk, n - start);
        float a[kChunk] = {}, b[kChunk] = {}, r[kChunk] = {}, q[kChunk] = {};
        for (size_t j = 0; j < len; ++j) {
            a[j] = r[j] = re[start + j];
            b[j] = q[j] = im[start + j];
        }
        for (uint32_t k = 1; k < power; ++k) {
            for (size_t j = 0; j < kChunk; ++j) {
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
    if (n < 2) return w;
    const double step = 2.0 * std::numbers::pi / static_cast<double>(n - 1);
    for (size_t i = 0; i < n; ++i) {
        const double x = step * static_cast<double>(i);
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
    const size_t n = re.size();
    for (size_t i = 0; i < n; ++i) db[i] = FastPowerDb(re[i] * re[i] + im[i] * im[i]);
}

void LevelsDb(std::span<const std::complex<float>> values, std::span<float> db) {
    RequireEqual(values.size(), db.size(), "LevelsDb");
    const float* v = reinterpret_cast<const float*>(values.data());
    const size_t n = values.size();
    for (size_t i = 0; i < n; ++i) db[i] = FastPowerDb(v[2 * i] * v[2 * i] + v[2 * i + 1] * v[2 * i + 1]);
}

// ---- transform ----

void TAlignedFree::operator()(void* p) const noexcept {
    fftwf_free(p);
}

TAlignedArray<std::complex<float>> AlignedComplex(size_t n) {
    void* p = fftwf_malloc(std::max<size_t>(n, 1) * sizeof(std::complex<float>));
    if (p == nullptr) throw std::bad_alloc();
    std::memset(p, 0, std::max<size_t>(n, 1) * sizeof(std::complex<float>));
    return TAlignedArray<std::complex<float>>(static_cast<std::complex<float>*>(p));
}

TAlignedArray<float> AlignedFloats(size_t n) {
    void* p = fftwf_malloc(std::max<size_t>(n, 1) * sizeof(float));
    if (p == nullptr) throw std::bad_alloc();
    std::memset(p, 0, std::max<size_t>(n, 1) * sizeof(float));
    return TAlignedArray<float>(static_cast<float*>(p));
}

TForwardTransform::TForwardTransform(uint32_t n) : n_(n), plan_(nullptr) {
    if (!IsSpectrumSize(n)) throw std::invalid_argument("transform length " + std::to_string(n) + " not supported");
    plan_ = PlanFor(n);
}

void TForwardTransform::RunUnscaled(std::span<const std::complex<float>> in,
                                    std::span<std::complex<float>> out) const {
    if (in.size() != n_ || out.size() != n_) throw std::invalid_argument("transform: spans of the wrong length");
    auto* src = reinterpret_cast<fftwf_complex*>(const_cast<std::complex<float>*>(in.data()));
    auto* dst = reinterpret_cast<fftwf_complex*>(out.data());
    // The plan was made on arrays with fftwf_malloc's alignment; others must match it.
    const int aligned = fftwf_alignment_of(reinterpret_cast<float*>(src));
    if (aligned != 0 || fftwf_alignment_of(reinterpret_cast<float*>(dst)) != 0 || src == dst)
        throw std::invalid_argument("transform: arrays not aligned as AlignedComplex gives them");
    fftwf_execute_dft(static_cast<fftwf_plan>(plan_), src, dst);
}

void TForwardTransform::Run(std::span<const std::complex<float>> in, std::span<std::complex<float>> out) const {
    RunUnscaled(in, out);
    const float scale = 1.0f / static_cast<float>(n_);
    float* v = reinterpret_cast<float*>(out.data());
    for (size_t i = 0; i < 2 * static_cast<size_t>(n_); ++i) v[i] *= scale;
}

// ---- averaging ----

TSpectrumAverage::TSpectrumAverage(size_t n, uint32_t depth) : n_(n), depth_(depth) {
    if (n == 0) throw std::invalid_argument("averaging: no values");
    if (depth < 1 || depth > kSpectrumMaxDepth) throw std::invalid_argument("averaging depth out of range");
    ring_.assign(n * depth, 0.0f);
    sum_.assign(n, 0.0);
}

void TSpectrumAverage::Add(std::span<const float> db) {
    RequireEqual(db.size(), n_, "averaging");
    float* slot = ring_.data() + static_cast<size_t>(index_) * n_;
    double* sum = sum_.data();
    const float* in = db.data();
    for (size_t i = 0; i < n_; ++i) {
        sum[i] += static_cast<double>(in[i]) - static_cast<double>(slot[i]);
        slot[i] = in[i];
    }
    index_ = (index_ + 1) % depth_;
}

void TSpectrumAverage::Average(float reference, std::span<float> out) const {
    RequireEqual(out.size(), n_, "averaging");
    const double scale = 1.0 / depth_;
    const double* sum = sum_.data();
    float* o = out.data();
    for (size_t i = 0; i < n_; ++i) o[i] = static_cast<float>(sum[i] * scale) - reference;
}

void TSpectrumAverage::AddAndAverage(std::span<const float> db, float reference, std::span<float> out) {
    RequireEqual(db.size(), n_, "averaging");
    RequireEqual(out.size(), n_, "averaging");
    float* slot = ring_.data() + static_cast<size_t>(index_) * n_;
    double* sum = sum_.data();
    const float* in = db.data();
    float* o = out.data();
    const double scale = 1.0 / depth_;
    for (size_t i = 0; i < n_; ++i) {
        const double s = sum[i] + (static_cast<double>(in[i]) - static_cast<double>(slot[i]));
        sum[i] = s;
        slot[i] = in[i];
        o[i] = static_cast<float>(s * scale) - reference;
    }
    index_ = (index_ + 1) % depth_;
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
    TArrays(const TSpectrumSettings& s)
        : transform(s.Size),
          re(s.Size),
          im(s.Size),
          window(BlackmanWindow(s.Size)),
          in(AlignedComplex(s.Size)),
          out(AlignedComplex(s.Size)),
          levels(s.Size, kSpectrumFloorDb),
          spectrum(s.Size, 0.0f),
          average(s.Size, s.Depth) {
        // The transform's division by N rides on the window; so does the samples' full scale for
        // the direct path (no power), where the words go straight into the transform's input.
        const float scale = 1.0f / static_cast<float>(s.Size);
        scaledWindow.resize(s.Size);
        for (size_t i = 0; i < window.size(); ++i) {
            window[i] *= scale;
            scaledWindow[i] = window[i] / kSpectrumSampleScale;
        }
    }
    TForwardTransform transform;
    std::vector<float> re, im;
    std::vector<float> window;        // Blackman window / N
    std::vector<float> scaledWindow;  // the same / full scale
    TAlignedArray<std::complex<float>> in, out;
    std::vector<float> levels;
    std::vector<float> spectrum;
    TSpectrumAverage average;
};

TSpectrumPipeline::TSpectrumPipeline(const TSpectrumSettings& settings) {
    Reset(settings);
}

TSpectrumPipeline::~TSpectrumPipeline() = default;

void TSpectrumPipeline::Reset(const TSpectrumSettings& settings) {
    CheckSpectrumSettings(settings);
    auto arrays = std::make_unique<TArrays>(settings);
    arrays_ = std::move(arrays);
    settings_ = settings;
    blocks_ = 0;
}

std::span<const float> TSpectrumPipeline::Process(std::span<const std::byte> block, float reference) {
    const size_t n = settings_.Size;
    if (block.size() / 4 < n) throw std::invalid_argument("spectrum block shorter than the transform");
    TArrays& a = *arrays_;
    float* in = reinterpret_cast<float*>(a.in.get());
    if (settings_.Power == 1) {
        const float* w = a.scaledWindow.data();
        for (size_t i = 0; i < n; ++i) {
            const TIQSample s = Format1Sample(LoadWord(block, i));
            in[2 * i] = static_cast<float>(s.I) * w[i];
            in[2 * i + 1] = static_cast<float>(s.Q) * w[i];
        }
    } else {
        SplitIQ16(block, a.re, a.im);
        RaiseToPower(a.re, a.im, settings_.Power);
        const float* re = a.re.data();
        const float* im = a.im.data();
        const float* w = a.window.data();
        for (size_t i = 0; i < n; ++i) {
            in[2 * i] = re[i] * w[i];
            in[2 * i + 1] = im[i] * w[i];
        }
    }
    a.transform.RunUnscaled({a.in.get(), n}, {a.out.get(), n});
    LevelsDb(std::span<const std::complex<float>>(a.out.get(), n), a.levels);
    a.average.AddAndAverage(a.levels, reference, a.spectrum);
    ++blocks_;
    return a.spectrum;
}

std::span<const float> TSpectrumPipeline::Spectrum() const noexcept {
    return arrays_->spectrum;
}

std::span<const float> TSpectrumPipeline::BlockLevels() const noexcept {
    return arrays_->levels;
}

}  // namespace prog

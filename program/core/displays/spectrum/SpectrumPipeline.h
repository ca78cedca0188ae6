// The signal processing behind the spectrum and fine panorama windows: IQ words of format 1
// (bits 0-15 I, bits 16-31 Q, signed) in blocks of N samples are scaled, optionally raised to a
// power, windowed, transformed, turned into levels in dB and averaged over the last D blocks.
//
// The steps are plain functions over spans, so that each display (the spectrum window, the fine
// panorama) composes what it needs and tests reach each one alone; TSpectrumPipeline strings them
// together over arrays allocated once per transform length and depth. Transform plans come from
// the process's planner (TransformPlanner.h): estimated at first, measured ones once they are
// ready. The per-value loops run on the widest vector path the processor offers
// (SpectrumKernels.h).
//
// Levels are 20 log10 of the transform's magnitude (the transform divides by N), floored at
// kSpectrumFloorDb: a bin of zero magnitude reads -200 dB, never -inf. The level uses a fast
// logarithm accurate to better than 0.001 dB.
//
// Errors: a length that is not a supported transform length, a depth or power out of range, or
// spans of unequal or too small length raise std::invalid_argument; a failed allocation raises
// std::bad_alloc. Nothing is left half changed by a call that throws.
//
// Threads: a TSpectrumPipeline is used by one thread at a time; the plain functions and plan
// creation may run on any thread.
#ifndef PROGRAM_CORE_SPECTRUMPIPELINE_H
#define PROGRAM_CORE_SPECTRUMPIPELINE_H

#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace prog {

class TPlanSlot;
class TTransformPlanner;

// Transform lengths: 1024 x 2^k, k = 0..5.
inline constexpr uint32_t kSpectrumMinSize = 1024;
inline constexpr uint32_t kSpectrumMaxSize = 32768;
// Averaging depth: 1..256 spectra.
inline constexpr uint32_t kSpectrumMaxDepth = 256;
// Power the samples may be raised to: 1..16.
inline constexpr uint32_t kSpectrumMaxPower = 16;
// Full scale of a 16-bit sample: samples are divided by it.
inline constexpr float kSpectrumSampleScale = 16384.0f;
// The lowest level: 20 log10(1e-10).
inline constexpr float kSpectrumFloorDb = -200.0f;

// True for 1024, 2048, ..., 32768.
bool IsSpectrumSize(size_t n) noexcept;

// ---- the steps ----

// Splits IQ words of format 1 (4 bytes a sample, little endian: bytes 0-1 I, bytes 2-3 Q) into
// re and im, each divided by kSpectrumSampleScale. `words` must hold at least 4 x re.size()
// bytes; re and im of equal length.
void SplitIQ16(std::span<const std::byte> words, std::span<float> re, std::span<float> im);

// Raises every sample (re[i] + j im[i]) to the power `power` (1..kSpectrumMaxPower) by repeated
// multiplication with itself; power 1 leaves them as they are.
void RaiseToPower(std::span<float> re, std::span<float> im, uint32_t power);

// The standard Blackman window of length n: 0.42 - 0.5 cos(2 pi i/(n-1)) + 0.08 cos(4 pi i/(n-1));
// n = 1 gives {1}.
std::vector<float> BlackmanWindow(size_t n);
// values[i] *= window[i]; equal lengths.
void ApplyWindow(std::span<float> values, std::span<const float> window);

// Levels in dB of complex values: 20 log10 |re + j im|, floored at kSpectrumFloorDb. Equal
// lengths. Accurate to 0.001 dB.
void LevelsDb(std::span<const float> re, std::span<const float> im, std::span<float> db);
// The same of interleaved complex values.
void LevelsDb(std::span<const std::complex<float>> values, std::span<float> db);
// One level: 10 log10(power) floored at kSpectrumFloorDb, by the same approximation.
float PowerToDb(float power) noexcept;

// The forward complex transform of length n, divided by n, with the plan of a planner (by default
// the process's, DisplayTransformPlanner): the measured plan as soon as there is one. Constructing
// never waits for a measurement. Run may be called from any thread.
class TForwardTransform {
public:
    // n: a supported transform length (IsSpectrumSize), else std::invalid_argument.
    explicit TForwardTransform(uint32_t n);
    // n: one of the planner's lengths (else std::invalid_argument); the planner outlives this.
    TForwardTransform(TTransformPlanner& planner, uint32_t n);
    uint32_t Size() const noexcept { return n_; }
    // True once the transform runs a measured plan.
    bool Measured() const noexcept;
    // out := transform(in) / n. Both of length n and aligned as AlignedComplex gives them.
    void Run(std::span<const std::complex<float>> in, std::span<std::complex<float>> out) const;
    // out := transform(in) without the division (for comparison and benchmarks).
    void RunUnscaled(std::span<const std::complex<float>> in, std::span<std::complex<float>> out) const;

private:
    uint32_t n_;
    const TPlanSlot* slot_;  // owned by the planner
};

// Arrays aligned for the transform (SIMD alignment), zeroed.
struct TAlignedFree {
    void operator()(void* p) const noexcept;
};
template <class T>
using TAlignedArray = std::unique_ptr<T[], TAlignedFree>;
TAlignedArray<std::complex<float>> AlignedComplex(size_t n);

// The moving average of the last `depth` spectra of n values, kept as a ring and a running sum
// (one subtraction and one addition per value and spectrum whatever the depth). The sum is held
// in double precision, so it does not drift however long it runs. The average divides by the
// number of spectra summed: until the ring is full that is the count added since construction,
// so the first spectrum already shows its true level (never one pulled towards 0 dB by the empty
// slots); from then on the depth.
class TSpectrumAverage {
public:
    // depth 1..kSpectrumMaxDepth; n >= 1.
    TSpectrumAverage(size_t n, uint32_t depth);
    size_t Size() const noexcept { return n_; }
    uint32_t Depth() const noexcept { return depth_; }
    // Position of the slot the next spectrum replaces (0..depth-1).
    uint32_t Index() const noexcept { return index_; }
    // Spectra in the average: those added, up to the depth.
    uint32_t Count() const noexcept { return count_; }
    // Replaces the oldest spectrum by `db` (n values).
    void Add(std::span<const float> db);
    // out := sum / Count() - reference (n values); before any spectrum, -reference.
    void Average(float reference, std::span<float> out) const;
    // Add(db), then Average(reference, out), in one pass.
    void AddAndAverage(std::span<const float> db, float reference, std::span<float> out);
    // The same with the levels of `values` (LevelsDb) for db, in one pass over them.
    void AddLevelsAndAverage(std::span<const std::complex<float>> values, float reference, std::span<float> out);
    // The spectrum added last (n values; zeros before the first).
    std::span<const float> Latest() const noexcept;

private:
    size_t n_;
    uint32_t depth_;
    uint32_t index_ = 0;
    uint32_t count_ = 0;
    std::vector<float> ring_;   // depth x n
    std::vector<double> sum_;   // n
};

// ---- the whole chain ----

struct TSpectrumSettings {
    uint32_t Size = 16384;  // transform length N (IsSpectrumSize)
    uint32_t Depth = 20;    // averaging depth 1..kSpectrumMaxDepth
    uint32_t Power = 1;     // samples raised to this power, 1..kSpectrumMaxPower
};

// Checks settings; std::invalid_argument naming the bad field.
void CheckSpectrumSettings(const TSpectrumSettings& settings);

class TSpectrumPipeline {
public:
    explicit TSpectrumPipeline(const TSpectrumSettings& settings = {});
    ~TSpectrumPipeline();
    TSpectrumPipeline(const TSpectrumPipeline&) = delete;
    TSpectrumPipeline& operator=(const TSpectrumPipeline&) = delete;

    // Re-initialises for new settings (or the same): the ring and the running sum start from
    // zero. On an exception the pipeline keeps its previous settings and state.
    void Reset(const TSpectrumSettings& settings);
    const TSpectrumSettings& Settings() const noexcept { return settings_; }
    uint32_t Size() const noexcept { return settings_.Size; }

    // Processes one block: the first Size() samples of `block` (IQ words of format 1; at least
    // 4 x Size() bytes, else std::invalid_argument and nothing changes). Returns the averaged
    // spectrum less `reference` (dB), Size() values in natural transform order (bin 0 zero
    // frequency, 1..N/2-1 positive, N/2..N-1 negative frequencies); valid until the next call.
    std::span<const float> Process(std::span<const std::byte> block, float reference);

    // The last result of Process (zeros before the first block).
    std::span<const float> Spectrum() const noexcept;
    // The levels of the last block alone, before averaging and reference.
    std::span<const float> BlockLevels() const noexcept;
    // Blocks processed since the last reset.
    uint64_t Blocks() const noexcept { return blocks_; }

private:
    struct TArrays;
    TSpectrumSettings settings_;
    std::unique_ptr<TArrays> arrays_;
    uint64_t blocks_ = 0;
};

}  // namespace prog

#endif

// The per-value loops that decide a spectrum's cost beside the transform: the conversion of the
// samples under the window, the levels in dB, the moving average and the transform's scaling.
//
// On x86-64 the build targets the baseline (128-bit vectors); each loop also exists compiled for
// AVX2 with FMA and for AVX-512, and the widest path the processor offers is chosen once, at first
// use. On any other processor the plain path, vectorised by the compiler for it, is the only one. All paths compute the same formulas in the same order; the wide ones fuse multiply-adds
// (one rounding less), so they agree within float tolerance, not to the bit. Kernels(path) hands
// out any path the processor runs, so tests and benchmarks can hold them side by side. The wide
// paths' conversion, levels and averages are written in intrinsics; their average is scaled from
// the double sum in float (one rounding more than the plain path's, within float tolerance; the
// running sum itself stays in double).
//
// Raw pointers and counts, not spans: these are the innermost loops, behind the checked functions
// of SpectrumPipeline.h, which give them arrays of the stated lengths (no overlap between an
// input and an output unless said). Pure functions, any thread.
#ifndef PROGRAM_CORE_SPECTRUMKERNELS_H
#define PROGRAM_CORE_SPECTRUMKERNELS_H

#include <cstddef>
#include <cstdint>

namespace prog {

enum class TKernelPath { Plain, Avx2, Avx512 };

struct TSpectrumKernels {
    TKernelPath Path;
    const char* Name;
    // out[2i], out[2i+1] := I and Q of word i (IQ format 1: bits 0-15 I, 16-31 Q, signed, the
    // words little endian and unaligned) times window[i]; n words.
    void (*IQ16Windowed)(const std::byte* words, const float* window, float* out, size_t n);
    // out[2i] := sample i of the 16-bit words (two a word, the earlier in bits 0-15) times
    // window[i], out[2i+1] := 0; n samples (n / 2 words, n even).
    void (*Real16Windowed)(const std::byte* words, const float* window, float* out, size_t n);
    // out[2i] := re[i] x window[i], out[2i+1] := im[i] x window[i]; n values.
    void (*JoinWindowed)(const float* re, const float* im, const float* window, float* out, size_t n);
    // db[i] := 10 log10(v[2i]^2 + v[2i+1]^2) floored at the spectrum's floor (-200 dB), by the
    // approximation of PowerToDb; n values of interleaved complex input.
    void (*LevelsDbInterleaved)(const float* v, float* db, size_t n);
    // The same of split real and imaginary parts.
    void (*LevelsDbSplit)(const float* re, const float* im, float* db, size_t n);
    // The moving average's step: sum[i] += in[i] - slot[i]; slot[i] := in[i]; and, when out is not
    // null, out[i] := sum[i] x scale - reference. n values.
    void (*Accumulate)(const float* in, float* slot, double* sum, float* out, double scale, float reference,
                       size_t n);
    // Levels and average in one pass: slot[i] := the level of v[2i], v[2i+1] (as
    // LevelsDbInterleaved); then as Accumulate with that level for in[i] (out not null).
    void (*LevelsAccumulate)(const float* v, float* slot, double* sum, float* out, double scale, float reference,
                             size_t n);
    // out[i] := sum[i] x scale - reference.
    void (*Average)(const double* sum, float* out, double scale, float reference, size_t n);
    // v[i] *= scale; n floats.
    void (*Scale)(float* v, float scale, size_t n);
};

// True when this processor runs the path (Plain always; Avx2 with AVX2 and FMA; Avx512 with
// those and AVX-512F, the operating system saving its registers; the wide paths only on x86-64).
bool KernelPathAvailable(TKernelPath path) noexcept;
// The kernels of one path; std::invalid_argument for a path the processor cannot run.
const TSpectrumKernels& Kernels(TKernelPath path);
// The kernels of the widest path available; chosen once for the process.
const TSpectrumKernels& Kernels() noexcept;

// 10 log10(power) floored at the spectrum's floor, accurate to better than 0.0001 dB (the plain
// path's formula, for single values).
float FastPowerDb(float power) noexcept;

}  // namespace prog

#endif

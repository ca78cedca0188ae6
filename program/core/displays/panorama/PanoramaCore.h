// The panorama's coarse signal processing: the transform of the ADC samples (32768 real points a
// buffer), in dB, averaged; and the texts its edits take. (The fine pages use the spectrum
// pipeline as it stands.)
//
// The arrays are made once in the constructor; Reset only re-zeroes the average. Magnitudes are
// floored (SpectrumPipeline.h: kSpectrumFloorDb) before the logarithm, so no bin of zero
// magnitude ever poisons the running sum with -inf or NaN.
#ifndef PROGRAM_CORE_PANORAMACORE_H
#define PROGRAM_CORE_PANORAMACORE_H

#include <cstddef>
#include <cstdint>
#include <complex>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "displays/panorama/PanoramaAxes.h"
#include "displays/spectrum/SpectrumPipeline.h"
#include "limits/PanoramaLimits.h"

namespace prog {

// Averaging depth typed into an edit: nullopt for a text that is no integer; the value taken as
// 16 bits, then 0 gives 1 and above 256 gives 256.
std::optional<uint16_t> UsredFromText(std::string_view text);

// The coarse transform: the first 16384 words of a format-2 buffer (two ADC samples a word, the
// earlier in bits 0-15), scaled by 1/16384, under a Blackman window, 32768 points, magnitude
// over 32768, in dB, averaged.
class TCoarseTransform {
public:
    explicit TCoarseTransform(uint16_t depth);
    TCoarseTransform(const TCoarseTransform&) = delete;
    TCoarseTransform& operator=(const TCoarseTransform&) = delete;

    // The buffer needs at least 16384 words (65536 bytes), else std::invalid_argument.
    // Returns the averaged 32768 values (valid until the next call).
    std::span<const float> Transform(std::span<const std::byte> buffer, float reference);
    // Empties the average with a new depth (held to 1..256).
    void Reset(uint16_t depth);
    uint16_t Depth() const;

private:
    TForwardTransform transform_;
    std::vector<float> window_;  // Blackman window / (full scale x transform length)
    TAlignedArray<std::complex<float>> in_;
    TAlignedArray<std::complex<float>> out_;
    std::vector<float> result_;
    std::unique_ptr<TSpectrumAverage> average_;
};

}  // namespace prog

#endif

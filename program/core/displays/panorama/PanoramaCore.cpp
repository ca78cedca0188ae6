/*
 * Turns a format-2 ADC buffer into an averaged dB spectrum, and reads the averaging depth typed
 * into an edit. The constructor builds the window and transform arrays once and then calls Reset,
 * which replaces only the running average, so a depth change never rebuilds the arrays. Each
 * Transform call unpacks, windows, transforms, converts to dB, adds the result to the average and
 * returns the averaged levels.
 */
#include "displays/panorama/PanoramaCore.h"

#include <algorithm>
#include <stdexcept>

#include "text/Conversions.h"
#include "displays/IQWordFormats.h"

namespace prog {

std::optional<uint16_t> UsredFromText(std::string_view text) {
    const std::optional<int32_t> v = TryStrToInt(text);
    if (!v) return std::nullopt;
    // The edit stores the value as 16 bits before holding it to the range.
    const uint16_t stored = static_cast<uint16_t>(static_cast<uint32_t>(*v) & 0xFFFFu);
    // For example, "-1" is stored as 65535 and comes out as 256, while "65537" is stored as 1 and
    // stays 1.
    return std::clamp<uint16_t>(stored, kUsredLow, kUsredHigh);
}

TCoarseTransform::TCoarseTransform(uint16_t depth)
    : transform_(static_cast<uint32_t>(kCoarseBins)),
      window_(BlackmanWindow(kCoarseBins)),
      in_(AlignedComplex(kCoarseBins)),
      out_(AlignedComplex(kCoarseBins)),
      samples_(kCoarseBins),
      db_(kCoarseBins),
      result_(kCoarseBins) {
    Reset(depth);
}

void TCoarseTransform::Reset(uint16_t depth) {
    // A fresh average object drops every earlier spectrum at once; the depth is held to the range
    // again here because callers pass unchecked values.
    average_ = std::make_unique<TSpectrumAverage>(kCoarseBins, std::clamp<uint16_t>(depth, kUsredLow, kUsredHigh));
}

uint16_t TCoarseTransform::Depth() const { return static_cast<uint16_t>(average_->Depth()); }

std::span<const float> TCoarseTransform::Transform(std::span<const std::byte> buffer, float reference) {
    constexpr size_t bytes = kCoarseWords * sizeof(uint32_t);
    // Only the first 16384 words are read, so longer buffers are accepted and their extra bytes
    // are ignored.
    if (buffer.size() < bytes) throw std::invalid_argument("coarse panorama: buffer shorter than 16384 words");
    UnpackFormat2(buffer.first(bytes), samples_, kSpectrumSampleScale);
    std::complex<float>* in = in_.get();
    // The samples are real, so every imaginary part is zero before the transform.
    for (size_t i = 0; i < kCoarseBins; ++i) in[i] = {samples_[i] * window_[i], 0.0f};
    const std::span<std::complex<float>> out(out_.get(), kCoarseBins);
    transform_.Run(std::span<const std::complex<float>>(in, kCoarseBins), out);
    LevelsDb(out, db_);
    average_->Add(db_);
    average_->Average(reference, result_);
    return result_;
}

}  // namespace prog

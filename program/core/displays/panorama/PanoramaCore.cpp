#include "displays/panorama/PanoramaCore.h"

#include <algorithm>
#include <stdexcept>

#include "displays/spectrum/SpectrumKernels.h"
#include "text/Conversions.h"

namespace prog {

std::optional<uint16_t> UsredFromText(std::string_view text) {
    const std::optional<int32_t> v = TryStrToInt(text);
    if (!v) return std::nullopt;
    // The edit stores the value as 16 bits before holding it to the range.
    const uint16_t stored = static_cast<uint16_t>(static_cast<uint32_t>(*v) & 0xFFFFu);
    return std::clamp<uint16_t>(stored, kUsredLow, kUsredHigh);
}

TCoarseTransform::TCoarseTransform(uint16_t depth)
    : transform_(static_cast<uint32_t>(kCoarseBins)),
      window_(BlackmanWindow(kCoarseBins)),
      in_(AlignedComplex(kCoarseBins)),
      out_(AlignedComplex(kCoarseBins)),
      result_(kCoarseBins) {
    // The samples' full scale and the transform's division by its length ride on the window.
    const float scale = 1.0f / (kSpectrumSampleScale * static_cast<float>(kCoarseBins));
    for (float& w : window_) w *= scale;
    Reset(depth);
}

void TCoarseTransform::Reset(uint16_t depth) {
    average_ = std::make_unique<TSpectrumAverage>(kCoarseBins, std::clamp<uint16_t>(depth, kUsredLow, kUsredHigh));
}

uint16_t TCoarseTransform::Depth() const { return static_cast<uint16_t>(average_->Depth()); }

std::span<const float> TCoarseTransform::Transform(std::span<const std::byte> buffer, float reference) {
    constexpr size_t bytes = kCoarseWords * sizeof(uint32_t);
    if (buffer.size() < bytes) throw std::invalid_argument("coarse panorama: buffer shorter than 16384 words");
    const TSpectrumKernels& kernels = Kernels();
    // The words are read unaligned: a hand-over copy need not be aligned for uint32_t.
    kernels.Real16Windowed(buffer.data(), window_.data(), reinterpret_cast<float*>(in_.get()), kCoarseBins);
    const std::span<std::complex<float>> out(out_.get(), kCoarseBins);
    transform_.RunUnscaled(std::span<const std::complex<float>>(in_.get(), kCoarseBins), out);
    average_->AddLevelsAndAverage(out, reference, result_);
    return result_;
}

}  // namespace prog

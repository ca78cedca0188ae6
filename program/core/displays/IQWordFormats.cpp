#include "displays/IQWordFormats.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace prog {

size_t CopyWords(std::span<const std::byte> bytes, std::vector<uint32_t>& out) {
    const size_t words = bytes.size() / sizeof(uint32_t);
    out.resize(words);
    if (words == 0) return 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out.data(), bytes.data(), words * sizeof(uint32_t));
    } else {
        for (size_t k = 0; k < words; ++k) out[k] = LoadWord(bytes, k);
    }
    return words;
}

size_t UnpackFormat2(std::span<const std::byte> bytes, std::span<float> out, float divisor) {
    const float d = divisor == 0.0f ? 1.0f : divisor;
    const size_t n = std::min(out.size(), bytes.size() / sizeof(uint32_t) * 2);
    for (size_t k = 0; k < n; ++k) {
        const uint32_t w = LoadWord(bytes, k / 2);
        out[k] = static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>((k & 1) ? (w >> 16) : w))) / d;
    }
    return n;
}

}  // namespace prog

#include "displays/IQWordFormats.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace prog {

size_t CopyWords(std::span<const std::byte> bytes, std::vector<uint32_t>& out) {
    const size_t words = bytes.size() / sizeof(uint32_t);
    out.resize(words);
    if (words == 0) return 0;
    std::memcpy(out.data(), bytes.data(), words * sizeof(uint32_t));
    if constexpr (std::endian::native == std::endian::big) {
        for (uint32_t& w : out) w = (w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24);
    }
    return words;
}

size_t SplitFormat1(std::span<const uint32_t> words, std::span<int16_t> i, std::span<int16_t> q) {
    const size_t n = std::min({words.size(), i.size(), q.size()});
    for (size_t k = 0; k < n; ++k) {
        i[k] = static_cast<int16_t>(static_cast<uint16_t>(words[k]));
        q[k] = static_cast<int16_t>(static_cast<uint16_t>(words[k] >> 16));
    }
    return n;
}

size_t SplitFormat1(std::span<const uint32_t> words, std::span<float> i, std::span<float> q, float divisor) {
    const float d = divisor == 0.0f ? 1.0f : divisor;
    const size_t n = std::min({words.size(), i.size(), q.size()});
    for (size_t k = 0; k < n; ++k) {
        i[k] = static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(words[k]))) / d;
        q[k] = static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(words[k] >> 16))) / d;
    }
    return n;
}

namespace {
template <class T, class Convert>
size_t Unpack2(std::span<const uint32_t> words, std::span<T> out, Convert convert) {
    const size_t n = std::min(out.size(), words.size() * 2);
    for (size_t k = 0; k < n; ++k) {
        const uint32_t w = words[k / 2];
        out[k] = convert(static_cast<int16_t>(static_cast<uint16_t>((k & 1) ? (w >> 16) : w)));
    }
    return n;
}
}  // namespace

size_t UnpackFormat2(std::span<const uint32_t> words, std::span<int16_t> out) {
    return Unpack2(words, out, [](int16_t v) { return v; });
}

size_t UnpackFormat2(std::span<const uint32_t> words, std::span<float> out, float divisor) {
    const float d = divisor == 0.0f ? 1.0f : divisor;
    return Unpack2(words, out, [d](int16_t v) { return static_cast<float>(v) / d; });
}

}  // namespace prog

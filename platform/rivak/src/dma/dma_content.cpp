/*
 * Writes a DMA buffer's content without allocating: the counter pattern of repeated 8-byte pairs,
 * filled directly or tiled from a stack copy, or the signal source's words with leftover bytes
 * zeroed.
 */
#include "dma/dma_content.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace rivak {

namespace {

// Repeats `pattern_words` words from `pattern` across `out` (the last copy cut short).
void tile(std::span<std::byte> out, const uint32_t* pattern, size_t pattern_words) {
    const size_t pattern_bytes = pattern_words * sizeof(uint32_t);
    size_t done = 0;
    while (done < out.size()) {
        // The last copy is cut to what remains: 300 bytes with a 256-byte pattern take 256, then
        // 44.
        const size_t n = std::min(pattern_bytes, out.size() - done);
        std::memcpy(out.data() + done, pattern, n);
        done += n;
    }
}

}  // namespace

void fill_counter(std::span<std::byte> out, uint32_t channel, uint32_t sequence) {
    // On a little-endian host the pair's bytes come out as the sequence word, then the tag word.
    const uint64_t pair = uint64_t{sequence} | (uint64_t{kCounterTag | channel} << 32);
    const auto address = reinterpret_cast<uintptr_t>(out.data());
    if (address % alignof(uint64_t) == 0) {
        const size_t words = out.size() / sizeof(uint64_t);
        std::fill_n(reinterpret_cast<uint64_t*>(out.data()), words, pair);
        const size_t tail = out.size() - words * sizeof(uint64_t);
        if (tail) std::memcpy(out.data() + words * sizeof(uint64_t), &pair, tail);
        return;
    }
    // An unaligned buffer is not written as uint64_t: 32 pairs are tiled as 64 words, bytewise.
    std::array<uint64_t, 32> pattern;
    pattern.fill(pair);
    tile(out, reinterpret_cast<const uint32_t*>(pattern.data()), pattern.size() * 2);
}

void fill_signal(SignalSource& source, std::span<std::byte> out, DmaSource channel, uint32_t format) {
    if (channel == DmaSource::Demodulator) {
        source.fill_bits(out);
        return;
    }
    const auto address = reinterpret_cast<uintptr_t>(out.data());
    // 10 aligned bytes give 2 words and 2 zeroed bytes; unaligned gives none, all zeroed.
    const size_t whole = address % alignof(uint32_t) == 0 ? out.size() / sizeof(uint32_t) : 0;
    const std::span<uint32_t> words(reinterpret_cast<uint32_t*>(out.data()), whole);
    switch (format) {
    case 0: source.fill_iq8(words); break;
    case 1: source.fill_iq16(words); break;
    case 2: source.fill_adc(words); break;
    default: std::fill(words.begin(), words.end(), 0u); break;
    }
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(whole * sizeof(uint32_t)), out.end(), std::byte{0});
}

}  // namespace rivak

#include "dma_content.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace rivak {

namespace {

// Every signal repeats after kPeriod words; a block holds whole periods plus one more, so that
// a copy may start at any phase and still take kChunk words in one go.
constexpr size_t kPeriod = 64;
constexpr size_t kChunk = 1024;
using Block = std::array<uint32_t, kChunk + kPeriod>;

uint16_t s16(double v) { return static_cast<uint16_t>(static_cast<int16_t>(std::lround(v))); }
uint8_t s8(double v) { return static_cast<uint8_t>(static_cast<int8_t>(std::lround(v))); }

Block tiled(const std::array<uint32_t, kPeriod>& period) {
    Block block{};
    for (size_t i = 0; i < block.size(); ++i) block[i] = period[i % kPeriod];
    return block;
}

// Format 0: 32 symbols a period, one sample of two words each.
Block iq8_block() {
    std::array<uint32_t, kPeriod> p{};
    constexpr double kAmplitude = 64.0;
    for (size_t s = 0; s < kPeriod / 2; ++s) {
        const double angle = 2.0 * std::numbers::pi * static_cast<double>(s) / (kPeriod / 2);
        const uint8_t i = s8(kAmplitude * std::cos(angle));
        const uint8_t q = s8(kAmplitude * std::sin(angle));
        p[2 * s] = (uint32_t{i} << 24) | (uint32_t{q} << 16) | 1u;  // bit 0 marks a sample's start
        p[2 * s + 1] = q;
    }
    return tiled(p);
}

// Format 1: the same tone at two samples a symbol, one word a sample.
Block iq16_block() {
    std::array<uint32_t, kPeriod> p{};
    constexpr double kAmplitude = 8192.0;
    for (size_t s = 0; s < kPeriod; ++s) {
        const double angle = 2.0 * std::numbers::pi * static_cast<double>(s) / kPeriod;
        p[s] = uint32_t{s16(kAmplitude * std::cos(angle))} |
               (uint32_t{s16(kAmplitude * std::sin(angle))} << 16);
    }
    return tiled(p);
}

// Format 2: a real tone, two ADC samples a word, the earlier in the low half.
Block adc_block() {
    std::array<uint32_t, kPeriod> p{};
    constexpr double kAmplitude = 8192.0;
    constexpr double kSamples = 2.0 * kPeriod;
    for (size_t w = 0; w < kPeriod; ++w) {
        const double a0 = 2.0 * std::numbers::pi * static_cast<double>(2 * w) / kSamples;
        const double a1 = 2.0 * std::numbers::pi * static_cast<double>(2 * w + 1) / kSamples;
        p[w] = uint32_t{s16(kAmplitude * std::cos(a0))} | (uint32_t{s16(kAmplitude * std::cos(a1))} << 16);
    }
    return tiled(p);
}

// The demodulator's stream: bytes of a 9-bit maximal-length sequence.
Block byte_stream_block() {
    std::array<uint32_t, kPeriod> p{};
    uint16_t lfsr = 0x1FF;
    auto* bytes = reinterpret_cast<uint8_t*>(p.data());
    for (size_t b = 0; b < sizeof p; ++b) {
        uint8_t value = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const uint16_t out = ((lfsr >> 8) ^ (lfsr >> 4)) & 1u;
            lfsr = static_cast<uint16_t>(((lfsr << 1) | out) & 0x1FF);
            value = static_cast<uint8_t>((value << 1) | out);
        }
        bytes[b] = value;
    }
    return tiled(p);
}

const Block& block_for(DmaSource source, uint32_t format) {
    static const Block iq8 = iq8_block();
    static const Block iq16 = iq16_block();
    static const Block adc = adc_block();
    static const Block stream = byte_stream_block();
    if (source == DmaSource::Demodulator) return stream;
    switch (format) {
    case 0: return iq8;
    case 1: return iq16;
    default: return adc;
    }
}

// Repeats `pattern_words` words from `pattern` across `out` (the last copy cut short).
void tile(std::span<std::byte> out, const uint32_t* pattern, size_t pattern_words) {
    const size_t pattern_bytes = pattern_words * sizeof(uint32_t);
    size_t done = 0;
    while (done < out.size()) {
        const size_t n = std::min(pattern_bytes, out.size() - done);
        std::memcpy(out.data() + done, pattern, n);
        done += n;
    }
}

}  // namespace

void fill_counter(std::span<std::byte> out, uint32_t channel, uint32_t sequence) {
    const uint64_t pair = uint64_t{sequence} | (uint64_t{kCounterTag | channel} << 32);
    const auto address = reinterpret_cast<uintptr_t>(out.data());
    if (address % alignof(uint64_t) == 0) {
        const size_t words = out.size() / sizeof(uint64_t);
        std::fill_n(reinterpret_cast<uint64_t*>(out.data()), words, pair);
        const size_t tail = out.size() - words * sizeof(uint64_t);
        if (tail) std::memcpy(out.data() + words * sizeof(uint64_t), &pair, tail);
        return;
    }
    std::array<uint64_t, 32> pattern;
    pattern.fill(pair);
    tile(out, reinterpret_cast<const uint32_t*>(pattern.data()), pattern.size() * 2);
}

void fill_signal(std::span<std::byte> out, DmaSource source, uint32_t format, uint64_t& phase) {
    const Block& block = block_for(source, format);
    const uint32_t* start = block.data() + phase % kPeriod;
    // Whole periods from the current phase, so the signal continues where the last buffer left it.
    tile(out, start, kChunk);
    phase += out.size() / sizeof(uint32_t);
}

}  // namespace rivak

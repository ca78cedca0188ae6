// The word formats of the IQ data channel (ControlIQ.Format): where their bits are read.
//
//   format 0  two words a sample, one sample a symbol. Word A has bit 0 set (the sample marker);
//             I = bits 16-31 of A, Q = bits 8-23 of A (the fields overlap in bits 16-23), both
//             signed 16-bit. With modulation kind 2, Q = the low byte of word B shifted left 8.
//   format 1  one word a sample: I = bits 0-15, Q = bits 16-31, each signed 16-bit.
//   format 2  two ADC samples a word: bits 0-15 the earlier, bits 16-31 the later, signed 16-bit
//             (read as it is windowed, by the spectrum kernels' Real16Windowed).
//
// Every read stays inside the span it is given: a sample whose words would lie past its end is
// not produced. Callable from any thread; nothing here allocates except CopyWords.
#ifndef PROGRAM_CORE_IQWORDFORMATS_H
#define PROGRAM_CORE_IQWORDFORMATS_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace prog {

inline constexpr uint8_t kIQFormat8 = 0;    // format 0: I/Q 8 bit, at the symbol clock
inline constexpr uint8_t kIQFormat16 = 1;   // format 1: I/Q 16 bit, two samples a symbol
inline constexpr uint8_t kADCFormat16 = 2;  // format 2: ADC 16 bit

struct TIQSample {
    int16_t I = 0;
    int16_t Q = 0;
    friend bool operator==(const TIQSample&, const TIQSample&) = default;
};

// How a format-0 walk reads its samples.
struct TFormat0Rules {
    // Q from the low byte of word B (modulation kind 2) instead of bits 8-23 of word A.
    bool QFromWordB = false;
    // The vector diagram's rule for modulation kind 5: after the marker test, a word A whose
    // bit 16 is clear is skipped together with the next word, and the word after them is word A.
    bool SkipOnBit16Clear = false;

    // The rules for a modulation kind: QFromWordB for kind 2; SkipOnBit16Clear for kind 5 when
    // `withKind5Skip` (the vector diagram's walk; the histogram's has no such rule).
    static TFormat0Rules ForModKind(uint8_t modKind, bool withKind5Skip) {
        return {modKind == 2, withKind5Skip && modKind == 5};
    }
};

// Copies the whole 32-bit words of `bytes` (little-endian, as the board writes them) into `out`,
// replacing its content and reusing its capacity; a trailing part word is dropped. The number of
// words copied.
size_t CopyWords(std::span<const std::byte> bytes, std::vector<uint32_t>& out);

// The sample of a format-0 pair: word A and word B.
inline TIQSample Format0Sample(uint32_t a, uint32_t b, bool qFromWordB) {
    TIQSample s;
    s.I = static_cast<int16_t>(static_cast<uint16_t>(a >> 16));
    s.Q = qFromWordB ? static_cast<int16_t>(static_cast<uint16_t>((b & 0xFFu) << 8))
                     : static_cast<int16_t>(static_cast<uint16_t>(a >> 8));
    return s;
}

// Walks `block` as format 0 and calls fn(TIQSample) for each sample, in order. A sample starts at
// word index i while i + 2 < block.size(): if word i has bit 0 clear, word i + 1 is taken as word
// A without a second test; (kind-5 rule) if A's bit 16 is clear, A moves two words on; word B is
// the word after A; the next sample starts after B. A sample whose A or B would lie at or past the
// block's end ends the walk unread. Returns the number of samples produced.
template <class Fn>
size_t WalkFormat0(std::span<const uint32_t> block, TFormat0Rules rules, Fn&& fn) {
    const size_t n = block.size();
    size_t count = 0;
    size_t i = 0;
    while (i + 2 < n) {
        if ((block[i] & 1u) == 0) ++i;
        if (rules.SkipOnBit16Clear && (block[i] & 0x10000u) == 0) {
            i += 2;
            if (i + 1 >= n) break;
        }
        const uint32_t a = block[i];
        const uint32_t b = block[i + 1];
        i += 2;
        fn(Format0Sample(a, b, rules.QFromWordB));
        ++count;
    }
    return count;
}

// The sample of a format-1 word: I the low half, Q the high half.
inline TIQSample Format1Sample(uint32_t word) {
    return {static_cast<int16_t>(static_cast<uint16_t>(word)), static_cast<int16_t>(static_cast<uint16_t>(word >> 16))};
}

// Word k of `bytes` (little-endian, as the board writes them), read at any alignment: a hand-over
// copy need not be aligned for uint32_t. `bytes` must hold 4 (k + 1) bytes.
inline uint32_t LoadWord(std::span<const std::byte> bytes, size_t k) {
    uint32_t w = 0;
    std::memcpy(&w, bytes.data() + k * sizeof w, sizeof w);
    if constexpr (std::endian::native == std::endian::big)
        w = (w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24);
    return w;
}

}  // namespace prog

#endif

/*
 * Turns a hand-over's bytes into 32-bit words: one bulk memcpy where host order already matches
 * the board's, otherwise LoadWord swaps each word.
 */
#include "displays/IQWordFormats.h"

#include <bit>
#include <cstring>

namespace prog {

size_t CopyWords(std::span<const std::byte> bytes, std::vector<uint32_t>& out) {
    const size_t words = bytes.size() / sizeof(uint32_t);
    out.resize(words);
    // Fewer than four bytes leaves `out` empty and skips the copy.
    if (words == 0) return 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out.data(), bytes.data(), words * sizeof(uint32_t));
    } else {
        for (size_t k = 0; k < words; ++k) out[k] = LoadWord(bytes, k);
    }
    return words;
}

}  // namespace prog

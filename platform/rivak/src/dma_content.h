// What the board's DMA engine writes into a buffer: the counter test pattern, or the plain test
// signal of the channel's source (the IQ words of the IQ control word's format, the
// demodulator's byte stream). Every fill tiles a precomputed block: no allocation per buffer and
// memset-like speed.
#ifndef RIVAK_SRC_DMA_CONTENT_H
#define RIVAK_SRC_DMA_CONTENT_H

#include <cstddef>
#include <cstdint>
#include <span>

#include "rivak/control.h"

namespace rivak {

// The sources of the data channels that carry data.
enum class DmaSource : uint8_t { Demodulator, Iq };

// Counter test pattern: every 8 bytes of the buffer hold the buffer's running number (the
// channel's completion counter before the buffer completes) and then kCounterTag | channel,
// both little-endian 32-bit words. A buffer whose length is not a multiple of 8 ends with the
// first bytes of that pair.
void fill_counter(std::span<std::byte> out, uint32_t channel, uint32_t sequence);

// The plain test signal. `phase` counts 32-bit words since the channel's capture started, so
// the signal runs on across buffers; the call advances it by the words written.
//  - Iq, format 0: a complex tone, one sample a symbol in two words (A: I in bits 24-31, Q in
//    bits 16-23, bit 0 set; B: Q in bits 0-7);
//  - Iq, format 1: the same tone, two samples a symbol, one word a sample (I bits 0-15, Q bits
//    16-31);
//  - Iq, format 2: a real tone at the ADC clock, two 16-bit samples a word;
//  - Demodulator: a repeating pseudo-random byte sequence.
void fill_signal(std::span<std::byte> out, DmaSource source, uint32_t format, uint64_t& phase);

}  // namespace rivak

#endif

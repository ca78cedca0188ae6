// What the board's DMA engine writes into a buffer: the counter test pattern, or the signal of
// the channel's source (the IQ words of the IQ control word's format from the signal scene, the
// demodulator's bit stream). No allocation per buffer.
#ifndef RIVAK_SRC_DMA_CONTENT_H
#define RIVAK_SRC_DMA_CONTENT_H

#include <cstddef>
#include <cstdint>
#include <span>

#include "rivak/types.h"
#include "signal/signal_source.h"

namespace rivak {

// The sources of the data channels that carry data.
enum class DmaSource : uint8_t { Demodulator, Iq };

// Counter test pattern: every 8 bytes of the buffer hold its running number `sequence` (the
// engine gives the channel's completion counter before the buffer completes plus the buffers the
// board dropped since the master started, so that a drop leaves its numbers out) and then
// kCounterTag | channel, both little-endian 32-bit words. A buffer whose length is not a multiple of 8 ends with the
// first bytes of that pair.
void fill_counter(std::span<std::byte> out, uint32_t channel, uint32_t sequence);

// The signal: Iq in the words of `format` (0: 8-bit IQ with the sample marker, 1: 16-bit IQ,
// 2: ADC samples; 3, which no capture selects, zeros), Demodulator the source's bit stream.
// The bytes of a last word cut short, and a buffer not aligned to words, are zeros.
void fill_signal(SignalSource& source, std::span<std::byte> out, DmaSource channel, uint32_t format);

}  // namespace rivak

#endif

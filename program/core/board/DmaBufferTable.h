// The driver's DMA buffer table as the program uses it: CHCount x BuffersPerCH records, channel
// after channel, record c x BuffersPerCH + n mod BuffersPerCH holding the n-th buffer channel c
// completes.
#ifndef PROGRAM_CORE_DMABUFFERTABLE_H
#define PROGRAM_CORE_DMABUFFERTABLE_H

#include <cstdint>

namespace prog {

// The driver's buffers per channel, read from its service parameters as the driver and the
// library read them ("BuffersPerCH" under ...\Services\rivak\Parameters: a 4-byte value in
// 1..32, else the default 4). Reads the registry view anew; GUI thread or record threads.
uint32_t DriverBuffersPerCH();

// Record of the n-th completed buffer of channel `channel` (buffersPerCH > 0).
constexpr uint32_t BufferRecord(uint32_t channel, uint32_t n, uint32_t buffersPerCH) {
    return channel * buffersPerCH + n % buffersPerCH;
}

// The size the program gives every buffer before the master is loaded: the driver's 0x20000.
inline constexpr uint32_t kDmaBufferSize = 0x20000;

}  // namespace prog

#endif

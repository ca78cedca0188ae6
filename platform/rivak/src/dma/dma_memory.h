// The DMA memory of one board: the buffers, the records handed to the caller and the per-channel
// interrupt records, all at stable addresses for as long as the memory is mapped.
#ifndef RIVAK_SRC_DMA_MEMORY_H
#define RIVAK_SRC_DMA_MEMORY_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "rivak/board.h"
#include "rivak/records.h"

namespace rivak {

class DmaMemory {
public:
    // Throws std::bad_alloc when the pages cannot be had.
    explicit DmaMemory(const DmaLayout& layout);
    ~DmaMemory();
    DmaMemory(const DmaMemory&) = delete;
    DmaMemory& operator=(const DmaMemory&) = delete;

    const DmaLayout& layout() const { return layout_; }
    uint32_t buffer_count() const { return layout_.channels * layout_.buffers_per_channel; }
    // Buffer k of the whole table (channel k / buffers_per_channel).
    std::span<std::byte> buffer(uint32_t k) const;
    std::span<TMapMemBuffer> table() { return table_; }
    std::span<TChannelIrqInfo> irq() { return irq_; }

    uint32_t complete(uint32_t channel);
    uint32_t completed(uint32_t channel) const;

private:
    DmaLayout layout_;
    std::byte* pages_ = nullptr;  // one anonymous mapping; owned, released in the destructor
    size_t mapping_bytes_ = 0;
    size_t stride_ = 0;
    std::vector<TMapMemBuffer> table_;
    std::vector<TChannelIrqInfo> irq_;
};

}  // namespace rivak

#endif

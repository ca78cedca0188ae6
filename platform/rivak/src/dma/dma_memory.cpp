// Buffers come from one anonymous mapping: page-aligned, zeroed, and committed only when
// touched, so the largest layout (255 x 32 buffers) costs nothing until the DMA engine fills it.
// An inaccessible guard page follows every buffer, so a caller that runs past a buffer's end
// faults at once instead of silently writing into the next one.
#include "dma/dma_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <new>

namespace rivak {

namespace {

size_t page_size() {
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<size_t>(size) : 4096;
}

}  // namespace

DmaMemory::DmaMemory(const DmaLayout& layout) : layout_(layout) {
    const size_t page = page_size();
    const size_t buffer_bytes = (kDmaBufferBytes + page - 1) / page * page;
    stride_ = buffer_bytes + page;
    const uint32_t count = buffer_count();
    mapping_bytes_ = stride_ * count;
    if (count == 0) throw std::bad_alloc();

    void* pages = ::mmap(nullptr, mapping_bytes_, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    pages_ = static_cast<std::byte*>(pages);
    for (uint32_t k = 0; k < count; ++k) {
        if (::mprotect(pages_ + k * stride_ + buffer_bytes, page, PROT_NONE) != 0) {
            ::munmap(pages_, mapping_bytes_);
            throw std::bad_alloc();
        }
    }

    table_.resize(count);
    for (uint32_t k = 0; k < count; ++k) {
        TMapMemBuffer& record = table_[k];
        record = TMapMemBuffer{};
        record.Size = kDmaBufferBytes;
        record.UserAddress = pages_ + k * stride_;
        record.BusAddress = kDmaBusBase + k * kDmaBufferBytes;
    }
    irq_.assign(layout_.channels, TChannelIrqInfo{});
}

DmaMemory::~DmaMemory() { ::munmap(pages_, mapping_bytes_); }

std::span<std::byte> DmaMemory::buffer(uint32_t k) const {
    if (k >= buffer_count()) return {};
    return {pages_ + k * stride_, kDmaBufferBytes};
}

// The counters live in the caller's TChannelIrqInfo records, as the real driver's do, so a
// caller polling Counter sees every completion; atomic_ref keeps a future DMA thread's updates
// race-free on our side.
uint32_t DmaMemory::complete(uint32_t channel) {
    if (channel >= irq_.size()) return 0;
    return std::atomic_ref<uint32_t>(irq_[channel].Counter).fetch_add(1, std::memory_order_release) + 1;
}

uint32_t DmaMemory::completed(uint32_t channel) const {
    if (channel >= irq_.size()) return 0;
    auto& counter = const_cast<uint32_t&>(irq_[channel].Counter);
    return std::atomic_ref<uint32_t>(counter).load(std::memory_order_acquire);
}

}  // namespace rivak

// The layout of a device's shared segment, and the checks that both sides make before trusting
// one. Internal to libquosset.
#ifndef QUOSSET_SEGMENT_H
#define QUOSSET_SEGMENT_H

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quosset::detail {

inline constexpr uint64_t kMagic = 0x544553534F55515Aull;  // "ZQUOSSET" in memory order
inline constexpr uint32_t kVersion = 1;
inline constexpr uint32_t kStateLive = 1;
inline constexpr uint32_t kStateClosed = 2;
inline constexpr size_t kAlign = 64;
inline constexpr uint32_t kMaxSlots = 4096;
inline constexpr uint32_t kMinSlots = 16;
// The ring holds about this much, so that a reader a few hundred milliseconds late at the top
// recording rate still misses nothing.
inline constexpr uint64_t kRingBytes = 32ull << 20;

// At the start of the segment. Fields written after creation are reached through atomic_ref.
struct Header {
    uint64_t magic;           // written last at creation (release): a reader sees all or nothing
    uint32_t version;
    uint32_t header_bytes;    // sizeof(Header)
    uint32_t block_size;
    uint32_t slot_count;
    uint32_t slot_stride;     // bytes between slots: block_size rounded up to kAlign
    uint32_t device;
    uint64_t stamps_offset;   // slot_count uint64_t stamps
    uint64_t data_offset;
    uint64_t total_bytes;
    uint64_t write_sequence;  // blocks completely written; block n lies in slot n % slot_count
    uint32_t state;           // kStateLive, kStateClosed
    int32_t writer_pid;
    uint8_t reserved[56];
};
static_assert(sizeof(Header) % kAlign == 0);
static_assert(std::atomic_ref<uint64_t>::is_always_lock_free);
static_assert(std::atomic_ref<uint32_t>::is_always_lock_free);

// A slot's stamp: 0 never written; 2n+1 block n being written; 2n+2 block n complete.
inline constexpr uint64_t writing_stamp(uint64_t n) { return 2 * n + 1; }
inline constexpr uint64_t done_stamp(uint64_t n) { return 2 * n + 2; }

struct Geometry {
    uint32_t block_size = 0;
    uint32_t slot_count = 0;
    uint32_t slot_stride = 0;
    uint64_t stamps_offset = 0;
    uint64_t data_offset = 0;
    uint64_t total_bytes = 0;
};
Geometry geometry_for(uint32_t block_size);

std::string name_of(uint32_t device);

// Whether the open segment file is this user's own and private to it.
bool owned_privately(int fd);

// Checks a mapped header of `bytes` bytes against itself and the file size: magic, version,
// geometry. *why names the first fault.
bool header_valid(const Header& h, uint64_t bytes, std::string* why);

inline std::atomic_ref<uint64_t> atomic64(uint64_t& v) { return std::atomic_ref<uint64_t>(v); }
inline std::atomic_ref<uint32_t> atomic32(uint32_t& v) { return std::atomic_ref<uint32_t>(v); }

inline uint64_t* stamps(void* base, const Header& h) {
    return reinterpret_cast<uint64_t*>(static_cast<std::byte*>(base) + h.stamps_offset);
}
inline std::byte* slot_data(void* base, const Header& h, uint64_t sequence) {
    return static_cast<std::byte*>(base) + h.data_offset + (sequence % h.slot_count) * h.slot_stride;
}

}  // namespace quosset::detail

#endif

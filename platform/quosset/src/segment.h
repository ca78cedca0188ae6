// The layout of a device's shared segment, and the checks that both sides make before trusting
// one. Internal to libquosset; the layout itself is public (quosset/layout.h).
#ifndef QUOSSET_SEGMENT_H
#define QUOSSET_SEGMENT_H

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "quosset/layout.h"

namespace quosset::detail {

inline constexpr uint64_t kMagic = QUOSSET_MAGIC;
inline constexpr uint32_t kVersion = QUOSSET_LAYOUT_VERSION;
inline constexpr uint32_t kStateLive = QUOSSET_STATE_LIVE;
inline constexpr uint32_t kStateClosed = QUOSSET_STATE_CLOSED;
inline constexpr uint32_t kStateAbandoned = QUOSSET_STATE_ABANDONED;
inline constexpr size_t kAlign = 64;
inline constexpr uint32_t kMaxSlots = 4096;
inline constexpr uint32_t kMinSlots = 16;
// The ring holds about this much, so that a reader a few hundred milliseconds late at the top
// recording rate still misses nothing.
inline constexpr uint64_t kRingBytes = 32ull << 20;

// The layout is public (quosset/layout.h); fields written after creation are reached through
// atomic_ref.
using Header = ::quosset_header;
using Slot = ::quosset_slot;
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
    uint64_t slots_offset = 0;
    uint64_t data_offset = 0;
    uint64_t total_bytes = 0;
};
Geometry geometry_for(uint32_t block_size);

std::string name_of(uint32_t device);

// Whether the open segment file is this user's own and private to it.
bool owned_privately(int fd);

// The start time of process `pid` in clock ticks after boot (/proc/<pid>/stat), 0 when unknown.
uint64_t process_start(int pid);

// Whether the writer a header names still runs: its pid exists and, when both start times are
// known, started when the header says (a pid taken by a later process is not the writer).
bool writer_alive(const Header& h);

// Checks a mapped header of `bytes` bytes against itself and the file size: magic, version,
// geometry, and the writer's fields (writer_fields_valid). *why names the first fault.
bool header_valid(const Header& h, uint64_t bytes, std::string* why);

// Whether a header's state is one a writer sets and its writer_pid names a process; a segment
// that fails this is damaged (its writer can neither be watched nor trusted to have closed it).
// *why names the fault.
bool writer_fields_valid(uint32_t state, int32_t pid, std::string* why);

// The header fields other processes change while it is mapped, read atomically.
inline uint32_t header_state(const Header& h) {
    return std::atomic_ref<const uint32_t>(h.state).load(std::memory_order_acquire);
}
inline int32_t header_writer_pid(const Header& h) {
    return std::atomic_ref<const int32_t>(h.writer_pid).load(std::memory_order_relaxed);
}

inline std::atomic_ref<uint64_t> atomic64(uint64_t& v) { return std::atomic_ref<uint64_t>(v); }
inline std::atomic_ref<uint32_t> atomic32(uint32_t& v) { return std::atomic_ref<uint32_t>(v); }

inline Slot* slots(void* base, const Header& h) {
    return reinterpret_cast<Slot*>(static_cast<std::byte*>(base) + h.slots_offset);
}
inline std::byte* slot_data(void* base, const Header& h, uint64_t sequence) {
    return static_cast<std::byte*>(base) + h.data_offset + (sequence % h.slot_count) * h.slot_stride;
}

}  // namespace quosset::detail

#endif

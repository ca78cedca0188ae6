/*
 * Works out a segment's layout from its block size, names it per user and device, and checks a
 * mapped segment before it is used. header_valid checks the size, magic and version, recomputes
 * the geometry with geometry_for, then passes the writer's state and pid to writer_fields_valid.
 * writer_alive asks whether the header's pid still runs and, through process_start, whether it is
 * the same process that created the segment.
 */
#include "segment.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "quosset/reader.h"

namespace quosset::detail {

namespace {
// Rounds v up to a multiple of to, which must not be zero: round_up(100, 64) is 128.
uint64_t round_up(uint64_t v, uint64_t to) { return (v + to - 1) / to * to; }
}  // namespace

Geometry geometry_for(uint32_t block_size) {
    Geometry g;
    g.block_size = block_size;
    g.slot_stride = static_cast<uint32_t>(round_up(block_size, kAlign));
    const uint64_t slots = kRingBytes / g.slot_stride;
    // A 100-byte block gets stride 128 and 262144 slots, clamped to 4096. A block over 2 MiB
    // yields fewer than 16 slots and is raised to 16, so the ring then holds more than kRingBytes.
    g.slot_count = static_cast<uint32_t>(std::clamp<uint64_t>(slots, kMinSlots, kMaxSlots));
    g.slots_offset = sizeof(Header);
    // Data page-aligned, so that block copies start on a page.
    g.data_offset = round_up(g.slots_offset + uint64_t{g.slot_count} * sizeof(Slot), 4096);
    g.total_bytes = g.data_offset + uint64_t{g.slot_count} * g.slot_stride;
    return g;
}

std::string name_of(uint32_t device) {
    char name[64];
    std::snprintf(name, sizeof name, "/zando_quosset_%u_%u", static_cast<unsigned>(::geteuid()), device);
    return name;
}

bool owned_privately(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool header_valid(const Header& h, uint64_t bytes, std::string* why) {
    auto fail = [&](const char* text) {
        if (why) *why = text;
        return false;
    };
    // Checked first, since every later check reads header fields.
    if (bytes < sizeof(Header)) return fail("the segment is shorter than its header");
    // The writer stores the magic last with release, so this acquire makes the other fields
    // visible.
    if (std::atomic_ref<const uint64_t>(h.magic).load(std::memory_order_acquire) != kMagic)
        return fail("the segment does not start with the library's magic");
    if (h.version != kVersion) {
        if (why) {
            char text[128];
            std::snprintf(text, sizeof text, "the segment has layout version %u, this library reads version %u",
                          static_cast<unsigned>(h.version), static_cast<unsigned>(kVersion));
            *why = text;
        }
        return false;
    }
    if (h.header_bytes != sizeof(Header)) return fail("the segment's header size is wrong");
    // Bounding the block size keeps geometry_for's arithmetic in range before the geometry is
    // recomputed.
    if (h.block_size == 0 || h.block_size > 0x4000000u) return fail("the segment's block size is out of range");
    const Geometry g = geometry_for(h.block_size);
    // Offsets are recomputed, not taken on trust, so slots() and slot_data() stay inside the
    // mapping.
    if (h.slot_count != g.slot_count || h.slot_stride != g.slot_stride || h.slots_offset != g.slots_offset ||
        h.data_offset != g.data_offset || h.total_bytes != g.total_bytes)
        return fail("the segment's geometry does not follow from its block size");
    if (h.total_bytes != bytes) return fail("the segment's size does not match its header");
    return writer_fields_valid(header_state(h), header_writer_pid(h), why);
}

bool writer_fields_valid(uint32_t state, int32_t pid, std::string* why) {
    char text[128];
    if (state != kStateLive && state != kStateClosed && state != kStateAbandoned) {
        std::snprintf(text, sizeof text, "the segment's state %u is none a writer sets", static_cast<unsigned>(state));
    } else if (pid <= 0) {
        std::snprintf(text, sizeof text, "the segment names no writing process (process %d)", static_cast<int>(pid));
    } else {
        return true;
    }
    if (why) *why = text;
    return false;
}

uint64_t process_start(int pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    std::ifstream in(path);
    const std::string line{std::istreambuf_iterator<char>(in), {}};
    // The name (field 2) may hold blanks and parentheses: fields are counted after its last ')'.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    const char* p = line.c_str() + close + 1;
    // Field 22 is the start time in ticks. Counting begins at 3 just after the ')'.
    for (int field = 3; field <= 22; ++field) {
        while (*p == ' ') ++p;
        // A truncated or unreadable line gives 0, meaning unknown.
        if (*p == '\0') return 0;
        if (field == 22) return std::strtoull(p, nullptr, 10);
        while (*p != ' ' && *p != '\0') ++p;
    }
    return 0;
}

bool writer_alive(const Header& h) {
    const pid_t pid = header_writer_pid(h);
    if (pid <= 0) return false;  // names no process: no writer lives
    // Signal 0 only probes. Any failure other than ESRCH, such as EPERM, still counts as the
    // process existing.
    if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
    const uint64_t recorded = std::atomic_ref<const uint64_t>(h.writer_start).load(std::memory_order_relaxed);
    // The start time was unknown at creation, so the pid alone decides.
    if (recorded == 0) return true;
    const uint64_t now = process_start(pid);
    // If the current start cannot be read, the writer is assumed alive rather than declared dead.
    return now == 0 || now == recorded;
}

}  // namespace quosset::detail

namespace quosset {
std::string segment_name(uint32_t device) { return detail::name_of(device); }
}  // namespace quosset

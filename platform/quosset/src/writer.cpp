// The writer side: one connection per device number in this process.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "quosset/quosset.h"
#include "segment.h"

using namespace quosset::detail;

namespace {

constexpr uint32_t kDevices = 256;

struct Connection {
    std::mutex lock;  // connect, disconnect and writes of the device, one at a time
    int fd = -1;
    void* base = nullptr;
    Header* header = nullptr;
    uint32_t handle = 0;  // 0: not connected
    uint64_t next = 0;    // sequence of the next block
    uint64_t gap = 0;     // blocks lost since the last block written: marked on the next one
};

// Why the calling thread's last connect or disconnect failed (QuossetErrorText).
thread_local std::string last_error;

int32_t fail(int32_t code, std::string text) {
    last_error = std::move(text);
    return code;
}

std::string system_text(const std::string& what, const std::string& name) {
    return what + " " + name + ": " + std::strerror(errno);
}

// The writer a segment names, read from its header if it is one of this library's (of any
// layout version: the pid has kept its place): " (process N)", or nothing.
std::string holder_of(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) < sizeof(Header)) return {};
    void* p = ::mmap(nullptr, sizeof(Header), PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return {};
    const auto* h = static_cast<const Header*>(p);
    std::string text;
    if (std::atomic_ref<const uint64_t>(h->magic).load(std::memory_order_acquire) == kMagic && h->writer_pid > 0)
        text = " (process " + std::to_string(h->writer_pid) + ")";
    ::munmap(p, sizeof(Header));
    return text;
}

std::array<Connection, kDevices>& connections() {
    // Never destroyed: a write from a thread that outlives static destruction stays safe.
    static auto* table = new std::array<Connection, kDevices>();
    return *table;
}

// Handles carry the device in the low byte and a process-wide generation above it, so a handle
// of an earlier connection is refused instead of writing into a later one.
std::atomic<uint32_t> generation{0};
uint32_t next_handle(uint32_t device) {
    uint32_t g = (generation.fetch_add(1, std::memory_order_relaxed) + 1) & 0xFFFFFFu;
    if (g == 0) g = 1;
    return g << 8 | device;
}

void unmap(Connection& c) {
    if (c.base) ::munmap(c.base, c.header->total_bytes);
    if (c.fd >= 0) ::close(c.fd);  // also drops the writer's lock
    c.base = nullptr;
    c.header = nullptr;
    c.fd = -1;
    c.handle = 0;
    c.gap = 0;
}

// Opens an existing segment of the name and takes it over if its writer is gone. Returns -1 to
// retry creation (the stale one was removed), or a negated error code with last_error set.
int take_over_existing(const std::string& name) {
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == ENOENT) return -1;
        return -fail(QUOSSET_E_SYSTEM, system_text("cannot open the shared memory", name));
    }
    if (!owned_privately(fd)) {
        ::close(fd);
        return -fail(QUOSSET_E_FOREIGN, "the shared memory " + name +
                                            " is not this user's own or is open to others: left alone");
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        std::string text = err == EWOULDBLOCK ? "the shared memory " + name + " is written by another process" + holder_of(fd)
                                              : "cannot lock the shared memory " + name + ": " + std::strerror(err);
        ::close(fd);
        return -fail(err == EWOULDBLOCK ? QUOSSET_E_BUSY : QUOSSET_E_SYSTEM, std::move(text));
    }
    // Ours and nobody writes it: left by a writer that ended without disconnecting. Readers that
    // still map it learn that its writer died; the name goes to a fresh segment.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) >= sizeof(Header)) {
        void* p = ::mmap(nullptr, sizeof(Header), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED) {
            auto* h = static_cast<Header*>(p);
            // The state has kept its place in every layout version.
            if (atomic64(h->magic).load(std::memory_order_acquire) == kMagic) {
                uint32_t live = kStateLive;
                atomic32(h->state).compare_exchange_strong(live, kStateAbandoned, std::memory_order_acq_rel);
            }
            ::munmap(p, sizeof(Header));
        }
    }
    ::shm_unlink(name.c_str());
    ::close(fd);
    return -1;
}

int32_t create_segment(Connection& c, uint32_t device, uint32_t block_size) {
    const std::string name = name_of(device);
    const Geometry g = geometry_for(block_size);
    int fd = -1;
    for (int attempt = 0; attempt < 4 && fd < 0; ++attempt) {
        fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) break;
        if (errno != EEXIST) return fail(QUOSSET_E_SYSTEM, system_text("cannot create the shared memory", name));
        const int r = take_over_existing(name);
        if (r < -1) return -r;
    }
    if (fd < 0) return fail(QUOSSET_E_BUSY, "the shared memory " + name + " is re-created by another process");
    // The umask may have taken bits away, never added any; the lock marks a live writer.
    int err = 0;
    if (::fchmod(fd, 0600) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) err = errno;
    else err = ::posix_fallocate(fd, 0, static_cast<off_t>(g.total_bytes));
    void* base = MAP_FAILED;
    if (err == 0) {
        base = ::mmap(nullptr, g.total_bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (base == MAP_FAILED) err = errno;
    }
    if (err != 0) {
        ::shm_unlink(name.c_str());
        ::close(fd);
        return fail(QUOSSET_E_SYSTEM, "cannot set up the shared memory " + name + " (" +
                                          std::to_string(g.total_bytes) + " bytes): " + std::strerror(err));
    }
    auto* h = static_cast<Header*>(base);
    h->version = kVersion;
    h->header_bytes = sizeof(Header);
    h->block_size = block_size;
    h->slot_count = g.slot_count;
    h->slot_stride = g.slot_stride;
    h->device = device;
    h->slots_offset = g.slots_offset;
    h->data_offset = g.data_offset;
    h->total_bytes = g.total_bytes;
    h->write_sequence = 0;
    h->state = kStateLive;
    h->writer_pid = static_cast<int32_t>(::getpid());
    h->lost_blocks = 0;
    h->writer_start = process_start(::getpid());
    atomic64(h->magic).store(kMagic, std::memory_order_release);
    c.fd = fd;
    c.base = base;
    c.header = h;
    c.next = 0;
    c.gap = 0;
    return QUOSSET_OK;
}

}  // namespace

extern "C" {

QUOSSET_API int32_t Connect2SharedMem(int32_t Mode, uint32_t DeviceNum, uint32_t BlockSize, uint32_t* Handle) {
    last_error.clear();
    if (Mode != 0 || DeviceNum >= kDevices || BlockSize == 0 || BlockSize > QUOSSET_MAX_BLOCK_SIZE || !Handle)
        return fail(QUOSSET_E_ARGUMENT, "invalid argument");
    Connection& c = connections()[DeviceNum];
    std::lock_guard guard(c.lock);
    if (c.handle != 0) {
        if (c.header->block_size != BlockSize)
            return fail(QUOSSET_E_BLOCK_SIZE, "the shared memory " + name_of(DeviceNum) + " is connected with blocks of " +
                                                  std::to_string(c.header->block_size) + " bytes");
        *Handle = c.handle;
        return QUOSSET_OK;
    }
    const int32_t r = create_segment(c, DeviceNum, BlockSize);
    if (r != QUOSSET_OK) return r;
    c.handle = next_handle(DeviceNum);
    *Handle = c.handle;
    return QUOSSET_OK;
}

QUOSSET_API int32_t WriteToMem(uint32_t Handle, const void* Block) {
    if (!Block) return QUOSSET_E_ARGUMENT;
    Connection& c = connections()[Handle & 0xFFu];
    std::lock_guard guard(c.lock);
    if (c.handle == 0 || c.handle != Handle) return QUOSSET_E_NOT_CONNECTED;
    Header& h = *c.header;
    const uint64_t n = c.next;
    Slot& slot = slots(c.base, h)[n % h.slot_count];
    std::atomic_ref<uint64_t> stamp(slot.stamp);
    // Sequence lock per slot: odd while the copy runs, so a reader that overlaps it throws its
    // copy away and counts the block as missed.
    // The exchange's acquire keeps the copy's stores from moving before the odd stamp.
    stamp.exchange(writing_stamp(n), std::memory_order_acq_rel);
    atomic64(slot.lost_before).store(c.gap, std::memory_order_relaxed);
    atomic64(slot.lost_total).store(atomic64(h.lost_blocks).load(std::memory_order_relaxed), std::memory_order_relaxed);
    std::memcpy(slot_data(c.base, h, n), Block, h.block_size);
    stamp.store(done_stamp(n), std::memory_order_release);
    atomic64(h.write_sequence).store(n + 1, std::memory_order_release);
    c.next = n + 1;
    c.gap = 0;
    return QUOSSET_OK;
}

QUOSSET_API int32_t NoteLostBlocks(uint32_t Handle, uint32_t Count) {
    Connection& c = connections()[Handle & 0xFFu];
    std::lock_guard guard(c.lock);
    if (c.handle == 0 || c.handle != Handle) return QUOSSET_E_NOT_CONNECTED;
    if (Count == 0) return QUOSSET_OK;
    c.gap += Count;
    auto total = atomic64(c.header->lost_blocks);
    total.store(total.load(std::memory_order_relaxed) + Count, std::memory_order_release);
    return QUOSSET_OK;
}

QUOSSET_API int32_t DisconnectSharedMem(int32_t Mode, uint32_t DeviceNum) {
    last_error.clear();
    if (Mode != 0 || DeviceNum >= kDevices) return fail(QUOSSET_E_ARGUMENT, "invalid argument");
    Connection& c = connections()[DeviceNum];
    std::lock_guard guard(c.lock);
    if (c.handle == 0) return QUOSSET_OK;
    atomic32(c.header->state).store(kStateClosed, std::memory_order_release);
    // Still locked by us, so the name is still ours to remove.
    ::shm_unlink(name_of(DeviceNum).c_str());
    unmap(c);
    return QUOSSET_OK;
}

QUOSSET_API const char* QuossetErrorText(void) { return last_error.c_str(); }

QUOSSET_API const char* QuossetResultText(int32_t Result) {
    switch (Result) {
        case QUOSSET_OK: return "done";
        case QUOSSET_E_ARGUMENT: return "invalid argument";
        case QUOSSET_E_NOT_CONNECTED: return "not connected";
        case QUOSSET_E_BLOCK_SIZE: return "connected already with another block size";
        case QUOSSET_E_BUSY: return "another process writes this device's shared memory";
        case QUOSSET_E_FOREIGN: return "the shared memory name is taken by a segment that is not this user's own";
        case QUOSSET_E_SYSTEM: return "the system refused the shared memory";
        default: return "unknown result";
    }
}

}  // extern "C"

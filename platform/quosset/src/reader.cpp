#include "quosset/reader.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "segment.h"

namespace quosset {

using namespace detail;

namespace {
// Keeps the copy's loads before the second stamp load. ThreadSanitizer has no thread fences; a
// race it could see is one within this process, where the stamps' acquire and release order it.
inline void copy_fence() {
#if defined(__SANITIZE_THREAD__)
    std::atomic_signal_fence(std::memory_order_acquire);
#else
    std::atomic_thread_fence(std::memory_order_acquire);
#endif
}
}  // namespace

struct Reader::Impl {
    int fd = -1;
    void* base = nullptr;
    uint64_t bytes = 0;
    Header* header = nullptr;
    uint64_t position = 0;
    uint64_t missed = 0;        // not yet reported
    bool have_total = false;    // lost_total seen: the writer's count up to the last block read
    uint64_t lost_total = 0;
    bool died = false;          // the writer was found dead (it stays so)
    std::string damage;         // why the segment is damaged, once found so (it stays so)
    std::chrono::steady_clock::time_point next_check{};

    ~Impl() {
        if (base) ::munmap(base, bytes);
        if (fd >= 0) ::close(fd);
    }
    uint64_t written() const { return atomic64(header->write_sequence).load(std::memory_order_acquire); }
    uint32_t state() const { return atomic32(header->state).load(std::memory_order_acquire); }
    uint64_t lost_now() const { return atomic64(header->lost_blocks).load(std::memory_order_acquire); }
    // Closed by its writer, or its writer died without disconnecting, or the segment is damaged
    // (`damage` says why): nothing more will come in any case. The process is looked at every
    // 50 ms at most: a reader that waits polls this often.
    bool writer_gone() {
        if (!damage.empty()) return true;
        const uint32_t s = state();
        if (!writer_fields_valid(s, header_writer_pid(*header), &damage)) return true;
        if (s == kStateAbandoned) died = true;
        if (s != kStateLive) return true;
        if (died) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now < next_check) return false;
        next_check = now + std::chrono::milliseconds(50);
        died = !writer_alive(*header);
        return died;
    }
};

Reader::Reader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Reader::~Reader() = default;

std::unique_ptr<Reader> Reader::open(uint32_t device, OpenResult* result, std::string* error) {
    auto fail = [&](OpenResult r, const std::string& text) -> std::unique_ptr<Reader> {
        if (result) *result = r;
        if (error) *error = text;
        return nullptr;
    };
    const std::string name = name_of(device);
    auto impl = std::make_unique<Impl>();
    impl->fd = ::shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (impl->fd < 0) {
        if (errno == ENOENT) return fail(OpenResult::NoSegment, "no shared memory " + name + ": no writer is connected to device " + std::to_string(device));
        return fail(OpenResult::System, "cannot open shared memory " + name + ": " + std::strerror(errno));
    }
    if (!owned_privately(impl->fd))
        return fail(OpenResult::Foreign, "shared memory " + name + " is not this user's own: not trusted");
    // The writer sizes and fills the header right after creating the name; give it a moment.
    std::string why;
    for (int attempt = 0;; ++attempt) {
        struct stat st {};
        if (::fstat(impl->fd, &st) != 0) return fail(OpenResult::System, std::string("cannot examine ") + name + ": " + std::strerror(errno));
        const uint64_t size = static_cast<uint64_t>(st.st_size);
        if (size >= sizeof(Header)) {
            void* p = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, impl->fd, 0);
            if (p == MAP_FAILED) return fail(OpenResult::System, std::string("cannot map ") + name + ": " + std::strerror(errno));
            auto* h = static_cast<Header*>(p);
            if (header_valid(*h, size, &why)) {
                impl->base = p;
                impl->bytes = size;
                impl->header = h;
                break;
            }
            ::munmap(p, size);
        } else {
            why = "the segment is shorter than its header";
        }
        if (attempt >= 20) return fail(OpenResult::Corrupt, "shared memory " + name + " is not usable: " + why);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const uint64_t w = impl->written();
    impl->position = w > impl->header->slot_count ? w - impl->header->slot_count : 0;
    if (result) *result = OpenResult::Opened;
    return std::unique_ptr<Reader>(new Reader(std::move(impl)));
}

uint32_t Reader::block_size() const { return impl_->header->block_size; }
uint32_t Reader::slot_count() const { return impl_->header->slot_count; }
uint64_t Reader::position() const { return impl_->position; }
uint64_t Reader::written() const { return impl_->written(); }
uint64_t Reader::writer_lost() const { return impl_->lost_now(); }
int32_t Reader::writer_pid() const { return header_writer_pid(*impl_->header); }
std::string Reader::damage() const { return impl_->damage; }
bool Reader::writer_died() const {
    Impl& r = *impl_;
    r.next_check = {};
    return r.writer_gone() && r.died;
}

Reader::Next Reader::next(std::span<std::byte> out) {
    Impl& r = *impl_;
    Header& h = *r.header;
    Next result;
    if (out.size() < h.block_size) return result;
    for (;;) {
        const uint64_t w = r.written();
        if (r.position >= w) {
            // Read the state after the sequence: a block written before the close is not lost.
            if (r.writer_gone() && r.position >= r.written()) {
                result.status = !r.damage.empty() ? Status::Damaged : r.died ? Status::Abandoned : Status::Closed;
                result.missed = std::exchange(r.missed, 0);
                // Losses after the last block: counted in the header only.
                const uint64_t total = r.lost_now();
                if (r.have_total && total > r.lost_total) result.writer_lost = total - r.lost_total;
                r.lost_total = total;
                r.have_total = true;
            }
            return result;
        }
        if (w - r.position > h.slot_count) {
            r.missed += w - h.slot_count - r.position;
            r.position = w - h.slot_count;
        }
        const uint64_t n = r.position;
        Slot& slot = slots(r.base, h)[n % h.slot_count];
        std::atomic_ref<uint64_t> stamp(slot.stamp);
        if (stamp.load(std::memory_order_acquire) == done_stamp(n)) {
            const uint64_t before = atomic64(slot.lost_before).load(std::memory_order_relaxed);
            const uint64_t total = atomic64(slot.lost_total).load(std::memory_order_relaxed);
            std::memcpy(out.data(), slot_data(r.base, h, n), h.block_size);
            copy_fence();
            if (stamp.load(std::memory_order_seq_cst) == done_stamp(n)) {
                r.position = n + 1;
                result.status = Status::Block;
                result.sequence = n;
                result.missed = std::exchange(r.missed, 0);
                // The first block read reports its own gap; later ones whatever the writer
                // lost since the block read before (gaps before missed blocks included).
                result.writer_lost = r.have_total ? total - r.lost_total : before;
                r.lost_total = total;
                r.have_total = true;
                return result;
            }
        }
        // Overwritten before (or while) it was copied.
        ++r.missed;
        r.position = n + 1;
    }
}

Reader::Next Reader::wait_next(std::span<std::byte> out, uint32_t timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        Next n = next(out);
        if (n.status != Status::Pending || std::chrono::steady_clock::now() >= deadline) return n;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace quosset

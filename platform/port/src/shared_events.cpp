#include "shared_events.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "zport/zport.h"

namespace zport::detail {
namespace {

constexpr uint32_t kMagic = 0x5a455654u;  // "ZEVT"
constexpr int kEvents = 128;
constexpr int kHolders = 16;
constexpr int kSlots = 256;
constexpr std::size_t kNameMax = 256;  // bytes, without the NUL

// A process, told apart from a later one of the same number by its start time.
struct Process {
    int32_t pid = 0;
    uint64_t start = 0;
};

// Start time (clock ticks after boot) of a process, 0 when it has ended or is a zombie.
uint64_t start_time(int32_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[1024];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return 0;
    text[n] = '\0';
    // The command name may hold spaces and parentheses: the fields follow its last ')'.
    const char* rest = std::strrchr(text, ')');
    if (rest == nullptr || rest[1] == '\0' || rest[2] == 'Z' || rest[2] == 'X') return 0;
    rest += 2;  // at the state, field 3
    for (int field = 3; field < 22; ++field) {
        rest = std::strchr(rest, ' ');
        if (rest == nullptr) return 0;
        ++rest;
    }
    return std::strtoull(rest, nullptr, 10);
}

Process self() {
    // Asked anew after a fork: the child is another process.
    thread_local Process known;
    const int32_t pid = static_cast<int32_t>(::getpid());
    if (known.pid != pid) known = Process{pid, start_time(pid)};
    return known;
}

bool alive(const Process& p) { return p.pid > 0 && start_time(p.pid) == p.start; }
bool same(const Process& a, const Process& b) { return a.pid == b.pid && a.start == b.start; }

uint64_t fnv1a(const char* text) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (; *text != '\0'; ++text) {
        hash ^= static_cast<unsigned char>(*text);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

long futex(std::atomic<uint32_t>& word, int op, uint32_t value, const timespec* timeout) {
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
    // Not FUTEX_PRIVATE_FLAG: the word is shared with other processes.
    return ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), op, value, timeout, nullptr, 0);
}

}  // namespace

struct SharedEvents::Hub {
    struct Event {
        uint32_t used;
        int32_t kind;
        uint32_t signalled;
        char name[kNameMax + 1];
        Process holders[kHolders];
    };
    struct Slot {
        std::atomic<uint32_t> word;
        uint32_t used;
        Process owner;
        uint64_t events[kEvents / 64];  // bit per event it waits on
    };
    uint32_t magic;
    uint32_t size;
    std::atomic<uint32_t> ready;
    pthread_mutex_t mutex;
    Event events[kEvents];
    Slot slots[kSlots];
};

namespace {

using Hub = SharedEvents::Hub;

// The name of this user's (and session's) object.
void object_name(char* out, std::size_t capacity) {
    const char* session = std::getenv("ZANDO_EVENT_SESSION");
    const auto uid = static_cast<unsigned>(::geteuid());
    if (session != nullptr && session[0] != '\0') {
        std::snprintf(out, capacity, "/zport-events-%u-%016llx", uid, static_cast<unsigned long long>(fnv1a(session)));
    } else {
        std::snprintf(out, capacity, "/zport-events-%u", uid);
    }
}

bool init_mutex(pthread_mutex_t& mutex) {
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0) return false;
    const bool done = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
                      pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
                      pthread_mutex_init(&mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    return done;
}

// The object this process uses, kept open for the process: its read lock on byte 0 (an open-file
// lock, so that it converts atomically) tells the others that the object is still in use.
char g_object[96];
int g_object_fd = -1;
pid_t g_object_pid = 0;

// Maps the open object, making or repairing it. Caller holds its flock(2): a process that died
// while making it held the flock only as long as it lived, and left `ready` clear.
Hub* map_locked(int fd, const struct stat& info) {
    if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        // Only our own object, closed to everyone else: another user could have made one in our name.
        zp_set_last_error(ZP_ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode) || (info.st_size != 0 && info.st_size != static_cast<off_t>(sizeof(Hub)))) {
        zp_set_last_error(ZP_ERROR_GEN_FAILURE);  // another layout: not ours to change
        return nullptr;
    }
    // Every page backed now: a page of a full tmpfs would otherwise fault (SIGBUS) at first touch.
    if (::posix_fallocate(fd, 0, sizeof(Hub)) != 0) {
        zp_set_last_error(ZP_ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* memory = ::mmap(nullptr, sizeof(Hub), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        zp_set_last_error(ZP_ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Hub* hub = static_cast<Hub*>(memory);
    if (hub->ready.load(std::memory_order_acquire) == 0) {
        // Zero-filled when new, or left half-made: made anew.
        std::memset(static_cast<void*>(hub), 0, sizeof(Hub));
        hub->magic = kMagic;
        hub->size = sizeof(Hub);
        if (!init_mutex(hub->mutex)) {
            zp_set_last_error(ZP_ERROR_GEN_FAILURE);
            ::munmap(memory, sizeof(Hub));
            return nullptr;
        }
        hub->ready.store(1, std::memory_order_release);
    } else if (hub->magic != kMagic || hub->size != sizeof(Hub)) {
        zp_set_last_error(ZP_ERROR_GEN_FAILURE);
        ::munmap(memory, sizeof(Hub));
        return nullptr;
    }
    return hub;
}

bool byte_lock(int fd, short type) {
    struct flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// At exit: the last process using the object takes its name away, so that sessions of short-lived
// processes leave nothing behind (nothing is lost: no process holds any of its events).
void leave_object() {
    // A child forked without exec shares the parent's open file and lock: not its to decide.
    if (::getpid() != g_object_pid || ::flock(g_object_fd, LOCK_EX) != 0) return;
    struct stat info{};
    if (byte_lock(g_object_fd, F_WRLCK)) {
        if (::fstat(g_object_fd, &info) == 0 && info.st_nlink != 0) ::shm_unlink(g_object);
    } else {
        // Others use it: this process's mark goes now, not with its open files at the very end,
        // so that the last of several processes ending together still finds itself the last.
        byte_lock(g_object_fd, F_UNLCK);
    }
    ::flock(g_object_fd, LOCK_UN);
}

// Opens and maps this user's object and marks it in use by this process. The flock serializes
// this with leave_object(): an object whose name went between our open and our lock is opened anew.
Hub* map_hub() {
    object_name(g_object, sizeof g_object);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = ::shm_open(g_object, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            zp_set_last_error(errno == EACCES ? ZP_ERROR_ACCESS_DENIED : ZP_ERROR_GEN_FAILURE);
            return nullptr;
        }
        struct stat info{};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &info) != 0) {
            zp_set_last_error(ZP_ERROR_ACCESS_DENIED);
            ::close(fd);
            return nullptr;
        }
        if (info.st_nlink == 0) {
            ::close(fd);  // and its flock
            continue;
        }
        Hub* hub = map_locked(fd, info);
        if (hub != nullptr && !byte_lock(fd, F_RDLCK)) {
            zp_set_last_error(ZP_ERROR_GEN_FAILURE);
            ::munmap(hub, sizeof(Hub));
            hub = nullptr;
        }
        ::flock(fd, LOCK_UN);
        if (hub == nullptr) {
            ::close(fd);
            return nullptr;
        }
        g_object_fd = fd;  // kept for the process, as the mapping is
        g_object_pid = ::getpid();
        std::atexit(leave_object);
        return hub;
    }
    zp_set_last_error(ZP_ERROR_GEN_FAILURE);
    return nullptr;
}

bool has_live_holder(Hub::Event& event) {
    bool any = false;
    for (Process& holder : event.holders) {
        if (holder.pid == 0) continue;
        if (alive(holder)) {
            any = true;
        } else {
            holder = Process{};
        }
    }
    return any;
}

}  // namespace

SharedEvents* SharedEvents::instance() {
    // Tried once per process: a failure stays a failure, and costs no system call afterwards.
    static uint32_t failure = ZP_ERROR_SUCCESS;  // written once, before `events` is published
    static SharedEvents* const events = []() -> SharedEvents* {
        Hub* hub = map_hub();
        if (hub == nullptr) failure = zp_get_last_error();
        return hub ? new SharedEvents(hub) : nullptr;  // kept for the process, like the mapping
    }();
    if (events == nullptr) zp_set_last_error(failure);
    return events;
}

SharedEvents::Lock::Lock(SharedEvents& events) : events_(events) {
    const int result = pthread_mutex_lock(&events.hub_->mutex);
    // Its holder died: every record is valid by itself (see the header), so the table goes on.
    if (result == EOWNERDEAD) {
        pthread_mutex_consistent(&events.hub_->mutex);
        // It may have died inside a set, having woken only some of the waits on the event.
        for (Hub::Slot& slot : events.hub_->slots) {
            if (slot.used != 0) wake(slot.word);
        }
    }
}

SharedEvents::Lock::~Lock() { pthread_mutex_unlock(&events_.hub_->mutex); }

int SharedEvents::find(const char* name) {
    for (int i = 0; i < kEvents; ++i) {
        Hub::Event& event = hub_->events[i];
        if (event.used == 0 || std::strcmp(event.name, name) != 0) continue;
        if (has_live_holder(event)) return i;
        event.used = 0;  // every holder has ended: gone, as with its last handle
    }
    return kNone;
}

int SharedEvents::make(const char* name, int kind, bool signalled) {
    if (std::strlen(name) > kNameMax) {
        zp_set_last_error(ZP_ERROR_FILENAME_EXCED_RANGE);
        return kNone;
    }
    for (int i = 0; i < kEvents; ++i) {
        Hub::Event& event = hub_->events[i];
        if (event.used != 0 && has_live_holder(event)) continue;
        event.used = 0;
        std::snprintf(event.name, sizeof event.name, "%s", name);
        event.kind = kind;
        event.signalled = signalled ? 1 : 0;
        for (Process& holder : event.holders) holder = Process{};
        event.used = 1;  // last: a record half made is still free
        return i;
    }
    zp_set_last_error(ZP_ERROR_NOT_ENOUGH_MEMORY);
    return kNone;
}

bool SharedEvents::hold(int index) {
    Hub::Event& event = hub_->events[index];
    const Process me = self();
    Process* free = nullptr;
    for (Process& holder : event.holders) {
        if (same(holder, me)) return true;
        if (free == nullptr && (holder.pid == 0 || !alive(holder))) free = &holder;
    }
    if (free == nullptr) {
        zp_set_last_error(ZP_ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    free->start = me.start;
    free->pid = me.pid;
    return true;
}

void SharedEvents::let_go(int index) {
    Hub::Event& event = hub_->events[index];
    const Process me = self();
    for (Process& holder : event.holders) {
        if (same(holder, me)) holder = Process{};
    }
    if (!has_live_holder(event)) event.used = 0;
}

int SharedEvents::kind(int index) const { return hub_->events[index].kind; }

void SharedEvents::set(int index) {
    hub_->events[index].signalled = 1;
    const uint64_t bit = 1ull << (index % 64);
    for (Hub::Slot& slot : hub_->slots) {
        if (slot.used != 0 && (slot.events[index / 64] & bit) != 0) wake(slot.word);
    }
}

void SharedEvents::reset(int index) { hub_->events[index].signalled = 0; }

bool SharedEvents::take(int index) {
    Hub::Event& event = hub_->events[index];
    if (event.signalled == 0) return false;
    if (event.kind != ZP_EVENT_MANUAL_RESET) event.signalled = 0;
    return true;
}

int SharedEvents::subscribe(std::span<const int> events) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < kSlots; ++i) {
            Hub::Slot& slot = hub_->slots[i];
            // The second pass takes back the words of waits whose process has ended.
            if (slot.used != 0 && (pass == 0 || alive(slot.owner))) continue;
            slot.used = 0;
            std::memset(slot.events, 0, sizeof slot.events);
            for (const int index : events) slot.events[index / 64] |= 1ull << (index % 64);
            slot.owner = self();
            slot.used = 1;
            return i;
        }
    }
    zp_set_last_error(ZP_ERROR_NOT_ENOUGH_MEMORY);
    return kNone;
}

void SharedEvents::unsubscribe(int slot) { hub_->slots[slot].used = 0; }

std::atomic<uint32_t>& SharedEvents::word(int slot) { return hub_->slots[slot].word; }

void SharedEvents::sleep(std::atomic<uint32_t>& word, uint32_t seen, uint32_t ms) {
    if (ms == ZP_INFINITE) {
        futex(word, FUTEX_WAIT, seen, nullptr);
        return;
    }
    const timespec timeout{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000L};
    futex(word, FUTEX_WAIT, seen, &timeout);
}

void SharedEvents::wake(std::atomic<uint32_t>& word) {
    word.fetch_add(1, std::memory_order_release);
    futex(word, FUTEX_WAKE, INT_MAX, nullptr);
}

std::string shared_events_path(std::string_view session) {
    char path[128];
    const auto uid = static_cast<unsigned>(::geteuid());
    if (session.empty()) {
        std::snprintf(path, sizeof path, "/dev/shm/zport-events-%u", uid);
    } else {
        std::snprintf(path, sizeof path, "/dev/shm/zport-events-%u-%016llx", uid,
                      static_cast<unsigned long long>(fnv1a(std::string(session).c_str())));
    }
    return path;
}

}  // namespace zport::detail

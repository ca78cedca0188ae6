#include "shared_events.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "zport/text.hpp"

namespace zport::detail {
namespace {

constexpr uint32_t kMagic = 0x5a455654u;  // "ZEVT"
// Bumped whenever Hub changes; it is in the file's name and its header, so that processes of
// different builds never share a table.
constexpr uint32_t kLayout = 2;
// Open-file lock bytes: every user holds a read lock on kUseByte; each process a write lock on
// kProcessByte + its record number.
constexpr off_t kUseByte = 0;
constexpr off_t kProcessByte = 1;
// No process holds the table's lock or a conversion of the use lock for more than microseconds:
// one held past these bounds belongs to a stopped or vanished process, and the call fails.
constexpr long kLockBoundMs = 2000;
constexpr long kUseBoundMs = 2000;

uint32_t next_gen(uint32_t gen) { return gen + 1 == 0 ? 1 : gen + 1; }

long futex(std::atomic<uint32_t>& word, int op, uint32_t value, const timespec* timeout) {
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
    // Not FUTEX_PRIVATE_FLAG: the word is shared with other processes.
    return ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), op, value, timeout, nullptr, 0);
}

// Says once per process on stderr why named events stay in the process, or what went wrong
// with the table later: a library has no other way to tell the operator.
void note(std::atomic<bool>& said, const char* format, ...) {
    if (said.exchange(true)) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "zport: %s\n", text);
}
std::atomic<bool> g_said_missing{false};
std::atomic<bool> g_said_lock{false};

// A folder or file of this user that no one else may write (folders: nor read or enter).
bool private_folder(const struct stat& info) {
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}
bool private_file(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}
// A folder of this user that neither group nor others may write: only this user (or root) can
// put anything into it, so no other user can take a name in it first.
bool own_folder(const struct stat& info) {
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 022) == 0;
}

// Where the tables of this user live: the folder `leaf` (made with mode 0700), in `middle` when
// that is not empty (made with mode 0700 when missing), in `parent`, which is there already.
struct Place {
    std::string parent;
    bool parent_own;  // parent must pass own_folder (not followed when a link)
    std::string middle;
    std::string leaf;
    std::string folder() const { return parent + (middle.empty() ? "" : "/" + middle) + "/" + leaf; }
};

// Whether the table's shared mapping, its open-file locks and futexes hold there: only on a
// filesystem of this machine (a home on a network filesystem may be mapped by other machines).
bool local_filesystem(const char* path) {
    constexpr long kNetwork[] = {0x6969 /* NFS */,      0x517B /* SMB */,  static_cast<long>(0xFF534D42u) /* CIFS */,
                                 static_cast<long>(0xFE534D42u) /* SMB2 */, 0x65735546 /* FUSE */,
                                 0x00C36400 /* Ceph */, 0x5346414F /* AFS */, 0x01021997 /* 9P */};
    struct statfs info{};
    if (::statfs(path, &info) != 0) return false;
    for (const long type : kNetwork) {
        if (static_cast<long>(info.f_type) == type) return false;
    }
    return true;
}

// The home folder of this user from the password database (never $HOME: every process of the
// user finds the same one, whatever its environment), when it is a folder of this user that
// neither group nor others may write, on a local filesystem, and ".cache" in it is such a folder
// too or can be made there.
bool home_place(Place& place) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 4096);
    struct passwd entry{};
    struct passwd* found = nullptr;
    while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < 65536)
        buffer.resize(buffer.size() * 2);
    if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/' || std::strlen(found->pw_dir) >= 256)
        return false;
    const std::string home = found->pw_dir;
    const std::string cache = home + "/.cache";
    struct stat info{};
    if (::lstat(home.c_str(), &info) != 0 || !own_folder(info)) return false;
    const bool cache_there = ::lstat(cache.c_str(), &info) == 0;
    if (cache_there && !own_folder(info)) return false;
    // A read-only home would refuse the folder: passed over, as every process would find it.
    const std::string& deepest = cache_there ? cache : home;
    if (::faccessat(AT_FDCWD, deepest.c_str(), W_OK | X_OK, AT_EACCESS) != 0 || !local_filesystem(deepest.c_str()))
        return false;
    place = Place{home, true, ".cache", "zport"};
    return true;
}

// The place of this user's tables (see the header), chosen only by what this user alone can
// change, so that every process of the user finds the same one.
Place events_place() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info{};
    if (runtime != nullptr && runtime[0] == '/' && std::strlen(runtime) < 256 && ::lstat(runtime, &info) == 0 &&
        own_folder(info)) {
        return Place{runtime, true, "", "zport"};
    }
    Place place;
    if (home_place(place)) return place;
    char leaf[32];
    std::snprintf(leaf, sizeof leaf, "zport-%u", static_cast<unsigned>(::geteuid()));
    return Place{"/dev/shm", false, "", leaf};
}

std::string events_folder() { return events_place().folder(); }

std::string file_name(std::string_view session) {
    char text[64];
    if (session.empty()) {
        std::snprintf(text, sizeof text, "events-%u", kLayout);
    } else {
        std::snprintf(text, sizeof text, "events-%u-%016llx", kLayout,
                      static_cast<unsigned long long>(zport::fnv1a_64(session)));
    }
    return text;
}

std::string_view session_of_process() {
    const char* session = std::getenv("ZANDO_EVENT_SESSION");
    return session != nullptr ? std::string_view(session) : std::string_view();
}

// Open-file (OFD) locks: owned by the open file, so that they hold for the whole process, are
// dropped by the kernel however it ends, and convert atomically. Never waits.
bool byte_lock(int fd, short type, off_t byte, off_t length = 1) {
    struct flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = length;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether an open file other than ours holds a lock on that byte.
bool byte_held_by_other(int fd, off_t byte) {
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return true;  // cannot tell: taken as held
    return lock.l_type != F_UNLCK;
}

void pause_ms(long ms) {
    const timespec pause{0, ms * 1'000'000L};
    ::nanosleep(&pause, nullptr);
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

}  // namespace

struct SharedEvents::Hub {
    struct Owner {
        uint32_t proc;  // record number + 1; 0: none
        uint32_t gen;
    };
    struct Process {
        uint32_t gen;  // bumped by each process that takes the record
        uint32_t unused;
    };
    struct Event {
        uint32_t used;
        uint32_t gen;
        int32_t kind;
        uint32_t signalled;
        char name[kNameMax + 1];
        Owner holders[kHolders];
    };
    struct Slot {
        std::atomic<uint32_t> word;
        uint32_t used;
        uint32_t gen;
        Owner owner;
        uint64_t events[kEvents / 64];  // bit per event it waits on
    };
    uint32_t magic;
    uint32_t layout;
    uint32_t size;
    std::atomic<uint32_t> ready;
    pthread_mutex_t mutex;
    Process processes[kProcesses];
    Event events[kEvents];
    Slot slots[kSlots];
};

static_assert(offsetof(SharedEvents::Hub, layout) == SharedEvents::kLayoutOffset);
static_assert(offsetof(SharedEvents::Hub, mutex) == SharedEvents::kLockOffset);

namespace {

using Hub = SharedEvents::Hub;

// The mapping of this process; guarded by g_map_mutex, which fork() passes through locked.
std::mutex g_map_mutex;
std::atomic<SharedEvents*> g_events{nullptr};
// In a forked child: the parent's, kept as the mapping is (atomic, so that the store stays).
std::atomic<SharedEvents*> g_parents_events{nullptr};
bool g_tried = false;
uint32_t g_failure = ZP_ERROR_SUCCESS;
int g_fd = -1;
char g_path[400];
char g_folder[340];

// At exit: the last process using the table takes its file (and the folder, when empty) away, so
// that short-lived processes leave nothing behind; a killed one leaves it for the next to rebuild.
void leave_table() {
    std::lock_guard guard(g_map_mutex);
    if (g_fd < 0) return;
    if (byte_lock(g_fd, F_WRLCK, kUseByte)) {
        struct stat mine{};
        struct stat named{};
        if (::fstat(g_fd, &mine) == 0 && mine.st_nlink != 0 && ::lstat(g_path, &named) == 0 &&
            mine.st_ino == named.st_ino && mine.st_dev == named.st_dev) {
            ::unlink(g_path);
            ::rmdir(g_folder);  // fails while other sessions' tables are there
        }
    }
    // Our marks go now, not with the open files at the very end, so that the last of several
    // processes ending together still finds itself the last. The file stays open: a thread of
    // ours may still be inside a call.
    byte_lock(g_fd, F_UNLCK, 0, 0);
    g_fd = -1;
}

// A child forked without exec maps the table anew when it first needs it: the parent's open file
// and its locks are the parent's.
void forget_in_child() {
    if (g_fd >= 0) ::close(g_fd);
    g_fd = -1;
    g_parents_events.store(g_events.exchange(nullptr, std::memory_order_relaxed), std::memory_order_relaxed);
    g_tried = false;
    g_map_mutex.unlock();
}

struct Failure {
    uint32_t code;
};

// Takes the use lock: true alone (write lock held: no other process uses the file), false shared
// (read lock held). Waits, in short pauses and within a bound, only while another of our
// processes holds the write lock to rebuild or remove the file.
bool take_use(int fd) {
    for (long waited = 0;; ++waited) {
        if (byte_lock(fd, F_WRLCK, kUseByte)) return true;
        if (byte_lock(fd, F_RDLCK, kUseByte)) return false;
        if (waited >= kUseBoundMs) {
            note(g_said_missing, "named events stay in this process: %s stays locked by another process", g_path);
            throw Failure{ZP_ERROR_GEN_FAILURE};
        }
        pause_ms(1);
    }
}

// Builds the table anew in the file, which no other process uses.
Hub* rebuild(int fd) {
    // Cut to size only when it has another (never below a page a process just ending may still
    // touch), and every page backed now: a page of a full tmpfs or disk would otherwise fault
    // (SIGBUS) at first touch. On a disk the kernel writes the dirty pages back now and then; the
    // table is rebuilt whenever a first process finds it, so what was written never counts.
    struct stat info{};
    if (::fstat(fd, &info) != 0 || (info.st_size != static_cast<off_t>(sizeof(Hub)) && ::ftruncate(fd, sizeof(Hub)) != 0) ||
        ::posix_fallocate(fd, 0, sizeof(Hub)) != 0) {
        note(g_said_missing, "named events stay in this process: no room for %s", g_path);
        throw Failure{ZP_ERROR_NOT_ENOUGH_MEMORY};
    }
    void* memory = ::mmap(nullptr, sizeof(Hub), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) throw Failure{ZP_ERROR_NOT_ENOUGH_MEMORY};
    Hub* hub = static_cast<Hub*>(memory);
    std::memset(static_cast<void*>(hub), 0, sizeof(Hub));
    hub->magic = kMagic;
    hub->layout = kLayout;
    hub->size = sizeof(Hub);
    if (!init_mutex(hub->mutex)) {
        ::munmap(memory, sizeof(Hub));
        throw Failure{ZP_ERROR_GEN_FAILURE};
    }
    hub->ready.store(1, std::memory_order_release);
    return hub;
}

// Maps the table that other processes use, refusing one of another layout.
Hub* join(int fd) {
    struct stat info{};
    Hub* hub = nullptr;
    if (::fstat(fd, &info) == 0 && info.st_size == static_cast<off_t>(sizeof(Hub))) {
        void* memory = ::mmap(nullptr, sizeof(Hub), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory != MAP_FAILED) hub = static_cast<Hub*>(memory);
    }
    if (hub != nullptr && hub->ready.load(std::memory_order_acquire) == 1 && hub->magic == kMagic &&
        hub->layout == kLayout && hub->size == sizeof(Hub)) {
        return hub;
    }
    if (hub != nullptr) ::munmap(hub, sizeof(Hub));
    note(g_said_missing, "named events stay in this process: %s is in use with another layout", g_path);
    throw Failure{ZP_ERROR_GEN_FAILURE};
}

// Opens (making it when missing) the folder `name` in the open folder `dir`, without following a
// link, and checks it: the table's own folder must be private_folder, one above it own_folder.
// -1 when it went meanwhile (a last user left), to be tried again.
int open_folder(int dir, const char* name, bool table_folder, const std::string& path) {
    if (::mkdirat(dir, name, 0700) != 0 && errno != EEXIST) {
        const int error = errno;
        note(g_said_missing, "named events stay in this process: cannot make %s (%s)", path.c_str(),
             std::strerror(error));
        throw Failure{error == EACCES ? ZP_ERROR_ACCESS_DENIED : ZP_ERROR_GEN_FAILURE};
    }
    const int fd = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return -1;
    struct stat info{};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !(table_folder ? private_folder(info) : own_folder(info))) {
        if (fd >= 0) ::close(fd);
        note(g_said_missing, "named events stay in this process: %s is not a folder of this user closed to others",
             path.c_str());
        throw Failure{ZP_ERROR_ACCESS_DENIED};
    }
    return fd;
}

// Opens the place's folders and the file, each checked before anything else is done with it;
// -1 when the folder or the file went meanwhile (a last user left), to be tried again.
int open_file(const Place& place, const char* name) {
    int dir = ::open(place.parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (place.parent_own ? O_NOFOLLOW : 0));
    struct stat info{};
    if (dir < 0 || (place.parent_own && (::fstat(dir, &info) != 0 || !own_folder(info)))) {
        if (dir >= 0) ::close(dir);
        note(g_said_missing, "named events stay in this process: %s is not a folder of this user closed to others",
             place.parent.c_str());
        throw Failure{ZP_ERROR_ACCESS_DENIED};
    }
    for (const std::string* step : {&place.middle, &place.leaf}) {
        if (step->empty()) continue;
        const bool table_folder = step == &place.leaf;
        int next = -1;
        try {
            next = open_folder(dir, step->c_str(), table_folder, table_folder ? place.folder() : place.parent + "/" + *step);
        } catch (const Failure&) {
            ::close(dir);
            throw;
        }
        ::close(dir);
        if (next < 0) return -1;
        dir = next;
    }
    // Not blocking: a FIFO or a device in its place must not hang the open.
    const int fd = ::openat(dir, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    const int error = errno;
    ::close(dir);
    if (fd < 0 && error == ENOENT) return -1;
    if (fd < 0 || ::fstat(fd, &info) != 0 || !private_file(info)) {
        if (fd >= 0) ::close(fd);
        note(g_said_missing, "named events stay in this process: %s is not a file of this user closed to others",
             g_path);
        throw Failure{ZP_ERROR_ACCESS_DENIED};
    }
    return fd;
}

// Opens, maps (building it when alone) and joins the table; takes a process record.
SharedEvents* map_table() {
    const Place place = events_place();
    const std::string name = file_name(session_of_process());
    std::snprintf(g_folder, sizeof g_folder, "%s", place.folder().c_str());
    std::snprintf(g_path, sizeof g_path, "%s/%s", g_folder, name.c_str());
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = open_file(place, name.c_str());
        if (fd < 0) continue;
        Hub* hub = nullptr;
        try {
            const bool alone = take_use(fd);
            struct stat info{};
            if (::fstat(fd, &info) != 0 || info.st_nlink == 0) {  // its last user took it away
                ::close(fd);
                continue;
            }
            hub = alone ? rebuild(fd) : join(fd);
            if (alone && !byte_lock(fd, F_RDLCK, kUseByte)) throw Failure{ZP_ERROR_GEN_FAILURE};
            SharedEvents probe(hub, fd, 0, 0);
            const SharedEvents::Lock lock(probe);
            if (!lock) throw Failure{ZP_ERROR_GEN_FAILURE};
            for (uint32_t p = 0; p < SharedEvents::kProcesses; ++p) {
                if (!byte_lock(fd, F_WRLCK, kProcessByte + p)) continue;
                Hub::Process& record = hub->processes[p];
                record.gen = next_gen(record.gen);
                g_fd = fd;
                return new SharedEvents(hub, fd, p + 1, record.gen);  // kept for the process
            }
            note(g_said_missing, "named events stay in this process: %d processes use %s already",
                 SharedEvents::kProcesses, g_path);
            throw Failure{ZP_ERROR_NOT_ENOUGH_MEMORY};
        } catch (const Failure&) {
            if (hub != nullptr) ::munmap(hub, sizeof(Hub));
            ::close(fd);  // and its locks
            throw;
        }
    }
    note(g_said_missing, "named events stay in this process: %s keeps going away", g_path);
    throw Failure{ZP_ERROR_GEN_FAILURE};
}

}  // namespace

std::string shared_events_path(std::string_view session) { return events_folder() + "/" + file_name(session); }

bool remove_unused_shared_events(std::string_view session) {
    const std::string folder = events_folder();
    const std::string path = folder + "/" + file_name(session);
    struct stat info{};
    if (::lstat(folder.c_str(), &info) != 0) return errno == ENOENT;
    if (!private_folder(info)) return false;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    bool gone = false;
    if (::fstat(fd, &info) == 0 && private_file(info) && byte_lock(fd, F_WRLCK, kUseByte)) {
        gone = info.st_nlink == 0 || ::unlink(path.c_str()) == 0;
        ::rmdir(folder.c_str());
    }
    ::close(fd);
    return gone;
}

SharedEvents* SharedEvents::instance() {
    if (SharedEvents* events = g_events.load(std::memory_order_acquire)) return events;
    std::lock_guard guard(g_map_mutex);
    if (SharedEvents* events = g_events.load(std::memory_order_relaxed)) return events;
    if (!g_tried) {
        // Tried once per process (and child): a failure stays a failure and costs nothing later.
        g_tried = true;
        static const bool registered = [] {
            std::atexit(leave_table);
            return ::pthread_atfork([] { g_map_mutex.lock(); }, [] { g_map_mutex.unlock(); }, forget_in_child) == 0;
        }();
        (void)registered;
        try {
            g_events.store(map_table(), std::memory_order_release);
            return g_events.load(std::memory_order_relaxed);
        } catch (const Failure& failure) {
            g_failure = failure.code;
        }
    }
    zp_set_last_error(g_failure);
    return nullptr;
}

SharedEvents::Lock::Lock(SharedEvents& events) : events_(events) {
    pthread_mutex_t& mutex = events.hub_->mutex;
    int result = pthread_mutex_trylock(&mutex);
    if (result == EBUSY) {
        // timedlock (real-time clock) rather than clocklock: the thread sanitizer knows only the
        // former; a clock step only moves the bound.
        timespec deadline{};
        ::clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += kLockBoundMs / 1000;
        deadline.tv_nsec += (kLockBoundMs % 1000) * 1'000'000L;
        if (deadline.tv_nsec >= 1'000'000'000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1'000'000'000L;
        }
        result = pthread_mutex_timedlock(&mutex, &deadline);
    }
    if (result == EOWNERDEAD) {
        // Its holder died: every record is valid by itself (each update writes its "in use"
        // word last), so the table goes on. It may have died inside a set, having woken only
        // some of the waits: every wait looks again.
        result = pthread_mutex_consistent(&mutex);
        for (Hub::Slot& slot : events.hub_->slots) {
            if (slot.used != 0) wake(slot.word);
        }
    }
    if (result != 0) {
        // Damaged (not recoverable, garbled) or held past any honest update: never run without it.
        // The table is rebuilt by the first process that finds itself alone on it.
        note(g_said_lock, "the named events' table cannot be locked: %s",
             result == ETIMEDOUT         ? "held past the bound by a process that never lets go"
             : result == ENOTRECOVERABLE ? "its holder died part way and it was not made consistent"
                                         : "the lock is damaged");
        zp_set_last_error(ZP_ERROR_GEN_FAILURE);
        return;
    }
    held_ = true;
}

SharedEvents::Lock::~Lock() {
    if (held_) pthread_mutex_unlock(&events_.hub_->mutex);
}

bool SharedEvents::alive(uint32_t proc, uint32_t gen) const {
    if (proc == 0 || proc > static_cast<uint32_t>(kProcesses)) return false;
    if (hub_->processes[proc - 1].gen != gen) return false;  // the record went to a later process
    if (proc == proc_) return true;  // our own lock does not conflict with us
    return byte_held_by_other(fd_, kProcessByte + static_cast<off_t>(proc - 1));
}

namespace {

Hub::Event* record(Hub& hub, SharedEvents::Ref ref) {
    if (ref.index < 0 || ref.index >= SharedEvents::kEvents) return nullptr;
    Hub::Event& event = hub.events[ref.index];
    return event.used != 0 && event.gen == ref.gen ? &event : nullptr;
}

}  // namespace

bool SharedEvents::any_live_holder(int index) {
    bool any = false;
    for (Hub::Owner& holder : hub_->events[index].holders) {
        if (holder.proc == 0) continue;
        if (alive(holder.proc, holder.gen)) {
            any = true;
        } else {
            holder = Hub::Owner{};
        }
    }
    return any;
}

SharedEvents::Ref SharedEvents::find(const char* name) {
    for (int i = 0; i < kEvents; ++i) {
        Hub::Event& event = hub_->events[i];
        if (event.used == 0 || std::strcmp(event.name, name) != 0) continue;
        if (any_live_holder(i)) return Ref{i, event.gen};
        event.used = 0;  // every holder has ended: gone, as with its last handle
    }
    return Ref{};
}

SharedEvents::Ref SharedEvents::make(const char* name, int kind, bool signalled) {
    if (std::strlen(name) > kNameMax) {
        zp_set_last_error(ZP_ERROR_FILENAME_EXCED_RANGE);
        return Ref{};
    }
    for (int i = 0; i < kEvents; ++i) {
        Hub::Event& event = hub_->events[i];
        if (event.used != 0 && any_live_holder(i)) continue;
        event.used = 0;
        std::snprintf(event.name, sizeof event.name, "%s", name);
        event.kind = kind;
        event.signalled = signalled ? 1 : 0;
        for (Hub::Owner& holder : event.holders) holder = Hub::Owner{};
        event.gen = next_gen(event.gen);
        event.used = 1;  // last: a record half made is still free
        return Ref{i, event.gen};
    }
    zp_set_last_error(ZP_ERROR_NOT_ENOUGH_MEMORY);
    return Ref{};
}

bool SharedEvents::hold(Ref ref) {
    Hub::Event* event = record(*hub_, ref);
    if (event == nullptr) {
        zp_set_last_error(ZP_ERROR_INVALID_HANDLE);
        return false;
    }
    Hub::Owner* free = nullptr;
    for (Hub::Owner& holder : event->holders) {
        if (holder.proc == proc_ && holder.gen == gen_) return true;
        if (free == nullptr && (holder.proc == 0 || !alive(holder.proc, holder.gen))) free = &holder;
    }
    if (free == nullptr) {
        zp_set_last_error(ZP_ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    *free = Hub::Owner{proc_, gen_};
    return true;
}

void SharedEvents::let_go(Ref ref) {
    Hub::Event* event = record(*hub_, ref);
    if (event == nullptr) return;
    for (Hub::Owner& holder : event->holders) {
        if (holder.proc == proc_ && holder.gen == gen_) holder = Hub::Owner{};
    }
    if (!any_live_holder(ref.index)) event->used = 0;
}

int SharedEvents::kind(Ref ref) const {
    const Hub::Event* event = record(*hub_, ref);
    return event != nullptr ? event->kind : ZP_EVENT_AUTO_RESET;
}

bool SharedEvents::mark(Ref ref) {
    Hub::Event* event = record(*hub_, ref);
    if (event == nullptr) return false;
    event->signalled = 1;
    return true;
}

void SharedEvents::wake_waits(Ref ref) {
    if (ref.index < 0 || ref.index >= kEvents) return;
    const uint64_t bit = 1ull << (ref.index % 64);
    for (Hub::Slot& slot : hub_->slots) {
        if (slot.used != 0 && (slot.events[ref.index / 64] & bit) != 0) wake(slot.word);
    }
}

bool SharedEvents::set(Ref ref) {
    if (!mark(ref)) return false;
    wake_waits(ref);
    return true;
}

bool SharedEvents::reset(Ref ref) {
    Hub::Event* event = record(*hub_, ref);
    if (event == nullptr) return false;
    event->signalled = 0;
    return true;
}

bool SharedEvents::take(Ref ref) {
    Hub::Event* event = record(*hub_, ref);
    if (event == nullptr || event->signalled == 0) return false;
    if (event->kind != ZP_EVENT_MANUAL_RESET) event->signalled = 0;
    return true;
}

SharedEvents::Ref SharedEvents::subscribe(std::span<const Ref> events) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < kSlots; ++i) {
            Hub::Slot& slot = hub_->slots[i];
            // The second pass takes back the words of waits whose process has ended.
            if (slot.used != 0 && (pass == 0 || alive(slot.owner.proc, slot.owner.gen))) continue;
            slot.used = 0;
            std::memset(slot.events, 0, sizeof slot.events);
            for (const Ref event : events) slot.events[event.index / 64] |= 1ull << (event.index % 64);
            slot.owner = Hub::Owner{proc_, gen_};
            slot.gen = next_gen(slot.gen);
            slot.used = 1;
            return Ref{i, slot.gen};
        }
    }
    zp_set_last_error(ZP_ERROR_NOT_ENOUGH_MEMORY);
    return Ref{};
}

void SharedEvents::unsubscribe(Ref ref) {
    if (ref.index < 0 || ref.index >= kSlots) return;
    Hub::Slot& slot = hub_->slots[ref.index];
    if (slot.used != 0 && slot.gen == ref.gen) slot.used = 0;
}

std::atomic<uint32_t>& SharedEvents::word(Ref slot) { return hub_->slots[slot.index].word; }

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

}  // namespace zport::detail

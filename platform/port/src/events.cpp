// Named events and waits: one process-wide table under one mutex. A blocked wait parks on a
// condition variable of its own and registers with each event it waits on, so a set or a close
// wakes only the waits of that event, never every waiter of the process. Waiters re-check their
// handles under the mutex, so several kinds of event can be waited on together and spurious
// wake-ups are harmless.
//
// Named auto-reset and manual-reset events live in the user's shared table (shared_events.h), so
// that other processes can open and signal them; the process keeps a handle record per open
// handle as for the others. A wait that includes one of them sleeps on a futex word of that
// table, which sets of its shared events bump from any process and sets of its local events bump
// from here; the table's lock is taken after this table's, never the other way round. Such a wait
// sleeps in bounded slices and looks again under the table's lock after each, so it finds a set
// event by itself even when the setter died before waking it. When the shared table cannot be
// had, named events stay in the process (the table says once why on stderr).
//
// A zp_event* carries a handle number, not an address: numbers come from a 64-bit counter that
// never repeats, so a closed handle can never name an event made after it.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "c_boundary.h"
#include "immortal.h"
#include "shared_events.h"
#include "zport/zport.h"

namespace {

using zport::detail::at_c_boundary;
using zport::detail::at_c_boundary_void;
using zport::detail::SharedEvents;

// Windows reports the opening of an existing named object this way (no public name for it).
constexpr uint32_t kErrorAlreadyExists = 183u;
constexpr uint32_t kMaxWaitObjects = 8u;
// The longest a wait on shared events sleeps before it looks again by itself.
constexpr uint32_t kSliceMs = 100u;

using Id = uint64_t;

// One blocked zp_wait_any; it lives on the waiting thread's stack while registered.
struct Waiter {
    std::span<const Id> handles;  // the handles waited on, in the caller's order
    std::condition_variable wake;
    std::atomic<uint32_t>* word = nullptr;  // set: the wait sleeps on this shared futex word
};

// An open handle. Counting events keep the pending signals per handle.
struct Handle {
    Id event = 0;
    uint64_t pending = 0;
};

struct Event {
    int kind = ZP_EVENT_AUTO_RESET;
    bool signalled = false;        // auto-reset and manual-reset events
    std::string name;              // empty: unnamed
    std::vector<Id> handles;       // open handles; counting events signal each of them
    std::vector<Waiter*> waiters;  // the blocked waits on any of its handles
    SharedEvents::Ref shared;      // its record in the shared table, for named kinds
};

// The C type stays opaque; its pointer values are handle numbers (never 0).
Id id_of(zp_event* event) noexcept { return static_cast<Id>(reinterpret_cast<uintptr_t>(event)); }
zp_event* to_c(Id id) noexcept { return reinterpret_cast<zp_event*>(static_cast<uintptr_t>(id)); }

class EventTable {
public:
    zp_event* create(const char* name, int kind, bool initially_signalled) {
        std::lock_guard lock(mutex_);
        const bool named = name != nullptr && name[0] != '\0';
        if (named) {
            if (std::strlen(name) > SharedEvents::kNameMax) {
                zp_set_last_error(ZP_ERROR_FILENAME_EXCED_RANGE);
                return nullptr;
            }
            if (const auto found = named_.find(name); found != named_.end()) {
                const Id handle = attach(found->second);
                zp_set_last_error(kErrorAlreadyExists);
                return to_c(handle);
            }
            // A counting event counts per handle of this process: it stays in the process,
            // unless another process made the name already. Without the shared table (it says
            // why once), every named event stays in the process, so that the system runs on.
            SharedEvents* shared = SharedEvents::instance();
            if (shared != nullptr) {
                const SharedEvents::Lock lock_shared(*shared);
                if (lock_shared) {
                    SharedEvents::Ref ref = shared->find(name);
                    const bool existed = ref.valid();
                    if (!existed && kind != ZP_EVENT_COUNTING) ref = shared->make(name, kind, initially_signalled);
                    if (ref.valid()) {
                        const Id handle = adopt(*shared, ref, name);
                        if (handle != 0) zp_set_last_error(existed ? kErrorAlreadyExists : ZP_ERROR_SUCCESS);
                        return to_c(handle);
                    }
                    if (kind != ZP_EVENT_COUNTING) return nullptr;  // the last error says why
                }
            }
        }
        const Id event_id = next_id_++;
        Event& event = events_[event_id];
        event.kind = kind;
        if (kind != ZP_EVENT_COUNTING) event.signalled = initially_signalled;
        Id handle = 0;
        try {
            if (named) {
                event.name = name;
                named_.emplace(event.name, event_id);
            }
            handle = attach(event_id);
        } catch (...) {
            if (named) named_.erase(event.name);
            events_.erase(event_id);
            throw;
        }
        if (kind == ZP_EVENT_COUNTING && initially_signalled) handles_.at(handle).pending = 1;
        zp_set_last_error(ZP_ERROR_SUCCESS);
        return to_c(handle);
    }

    zp_event* open(const char* name) {
        std::lock_guard lock(mutex_);
        if (name != nullptr && name[0] != '\0') {
            if (const auto found = named_.find(name); found != named_.end()) {
                return to_c(attach(found->second));
            }
            SharedEvents* shared = SharedEvents::instance();
            if (shared == nullptr) return nullptr;  // the last error says why
            const SharedEvents::Lock lock_shared(*shared);
            if (!lock_shared) return nullptr;
            if (const SharedEvents::Ref ref = shared->find(name); ref.valid()) {
                const Id handle = adopt(*shared, ref, name);
                return handle != 0 ? to_c(handle) : nullptr;
            }
        }
        zp_set_last_error(ZP_ERROR_FILE_NOT_FOUND);
        return nullptr;
    }

    // false with the last error set: a closed handle, or a shared table that cannot be had.
    bool set(zp_event* event) {
        std::lock_guard lock(mutex_);
        Handle* handle = live(id_of(event));
        if (handle == nullptr) return invalid_handle();
        Event& target = events_.at(handle->event);
        if (target.shared.valid()) {
            // Wakes the waits of every process, this one's included.
            SharedEvents* shared = SharedEvents::instance();
            if (shared == nullptr) return false;
            const SharedEvents::Lock lock_shared(*shared);
            if (!lock_shared) return false;
            if (!shared->set(target.shared)) return invalid_handle();
        } else if (target.kind == ZP_EVENT_COUNTING) {
            for (Id each : target.handles) ++handles_.at(each).pending;
        } else {
            target.signalled = true;
        }
        // Notified under the mutex: a waiter leaves (and its condition variable with it) only
        // after it has taken the mutex again.
        for (Waiter* waiter : target.waiters) wake(*waiter);
        return true;
    }

    bool reset(zp_event* event) {
        std::lock_guard lock(mutex_);
        Handle* handle = live(id_of(event));
        if (handle == nullptr) return invalid_handle();
        Event& target = events_.at(handle->event);
        if (target.shared.valid()) {
            SharedEvents* shared = SharedEvents::instance();
            if (shared == nullptr) return false;
            const SharedEvents::Lock lock_shared(*shared);
            if (!lock_shared) return false;
            if (!shared->reset(target.shared)) return invalid_handle();
        } else if (target.kind == ZP_EVENT_COUNTING) {
            handle->pending = 0;
        } else {
            target.signalled = false;
        }
        return true;
    }

    void close(zp_event* event) {
        std::lock_guard lock(mutex_);
        const Id id = id_of(event);
        const auto found = handles_.find(id);
        if (found == handles_.end()) return;
        const Id event_id = found->second.event;
        handles_.erase(found);
        Event& target = events_.at(event_id);
        std::erase(target.handles, id);
        // A waiter blocked on this handle must see that it is gone and fail.
        for (Waiter* waiter : target.waiters) {
            if (std::ranges::find(waiter->handles, id) != waiter->handles.end()) wake(*waiter);
        }
        if (target.handles.empty()) {
            // Its remaining waiters all waited on this last handle: each will fail, and finds
            // the event gone when it deregisters.
            if (!target.name.empty()) named_.erase(target.name);
            // Without the table's lock the record stays held until this process ends.
            if (SharedEvents* shared = target.shared.valid() ? SharedEvents::instance() : nullptr) {
                if (const SharedEvents::Lock lock_shared(*shared); lock_shared) shared->let_go(target.shared);
            }
            events_.erase(event_id);
        }
    }

    uint32_t wait_any(std::span<zp_event* const> events, uint32_t ms) {
        std::array<Id, kMaxWaitObjects> ids{};
        for (std::size_t i = 0; i < events.size(); ++i) ids[i] = id_of(events[i]);
        const std::span<const Id> handles(ids.data(), events.size());

        std::unique_lock lock(mutex_);
        std::optional<SharedEvents::Lock> lock_shared;
        if (const auto taken = try_take_any(handles, lock_shared)) return *taken;
        if (ms == 0) return ZP_WAIT_TIMEOUT;

        // Waits are in real time whatever the clock mode: the driver paces its buffers so.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        Waiter waiter;
        waiter.handles = handles;
        const Registration registration(*this, waiter);
        if (lock_shared) return wait_shared(lock, lock_shared, waiter, ms, deadline);
        for (;;) {
            if (ms == ZP_INFINITE) {
                waiter.wake.wait(lock);
            } else if (waiter.wake.wait_until(lock, deadline) == std::cv_status::timeout) {
                const auto taken = try_take_any(handles, lock_shared);
                return taken ? *taken : ZP_WAIT_TIMEOUT;
            }
            if (const auto taken = try_take_any(handles, lock_shared)) return *taken;
        }
    }

    // The wait of waiter, which includes shared events, sleeping on a futex word of their table.
    // Caller holds lock (on mutex_) and lock_shared, under which it looked at every handle, and
    // has registered the waiter. The word is taken under that same look, so that a set after it
    // changes the word; the table's lock is taken once more, where the wait ends.
    uint32_t wait_shared(std::unique_lock<std::mutex>& lock, std::optional<SharedEvents::Lock>& lock_shared, Waiter& waiter,
                         uint32_t ms, std::chrono::steady_clock::time_point deadline) {
        SharedEvents& shared = *SharedEvents::instance();
        std::array<SharedEvents::Ref, kMaxWaitObjects> refs{};
        const std::size_t n = shared_of(waiter.handles, refs);
        const SharedEvents::Ref slot = shared.subscribe(std::span<const SharedEvents::Ref>(refs.data(), n));
        if (!slot.valid()) return ZP_WAIT_FAILED;  // the last error says why
        Subscription subscription(shared, slot);
        waiter.word = &shared.word(slot);
        uint32_t seen = waiter.word->load(std::memory_order_acquire);
        lock_shared.reset();
        for (;;) {
            uint32_t left = kSliceMs;
            if (ms != ZP_INFINITE) {
                const auto rest = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                left = static_cast<uint32_t>(std::clamp<long long>(rest.count(), 0, kSliceMs));
            }
            lock.unlock();
            if (left > 0) SharedEvents::sleep(*waiter.word, seen, left);
            lock.lock();
            // Read before the look: a set after the look changes the word.
            seen = waiter.word->load(std::memory_order_acquire);
            std::optional<SharedEvents::Lock> look;
            std::optional<uint32_t> taken = try_take_any(waiter.handles, look);
            if (!taken && ms != ZP_INFINITE && std::chrono::steady_clock::now() >= deadline) taken = ZP_WAIT_TIMEOUT;
            if (taken) {
                if (look && *look) subscription.end_under_lock();
                return *taken;
            }
        }
    }

    zp_event_stats stats() {
        std::lock_guard lock(mutex_);
        return zp_event_stats{wakeups_, blocked_};
    }

private:
    // A shared futex word taken for one wait, given back when it ends.
    class Subscription {
    public:
        Subscription(SharedEvents& shared, SharedEvents::Ref slot) : shared_(shared), slot_(slot) {}
        ~Subscription() {
            if (!slot_.valid()) return;
            // Without the table's lock the word stays taken until this process ends.
            if (const SharedEvents::Lock lock_shared(shared_); lock_shared) shared_.unsubscribe(slot_);
        }
        // Gives the word back now; the caller holds the table's lock.
        void end_under_lock() {
            shared_.unsubscribe(slot_);
            slot_ = SharedEvents::Ref{};
        }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;

    private:
        SharedEvents& shared_;
        SharedEvents::Ref slot_;
    };

    // Registers a blocked wait with the events of its handles (once per event) and takes it off
    // again when the wait ends. Made and destroyed with mutex_ held.
    class Registration {
    public:
        Registration(EventTable& table, Waiter& waiter) : table_(table), waiter_(waiter) {
            try {
                events_.reserve(waiter.handles.size());
                for (Id handle : waiter.handles) {
                    const Id event = table.handles_.at(handle).event;
                    if (std::ranges::find(events_, event) != events_.end()) continue;
                    table.events_.at(event).waiters.push_back(&waiter);
                    events_.push_back(event);  // cannot throw: room reserved
                }
            } catch (...) {
                unregister();  // the destructor does not run for a constructor that throws
                throw;
            }
            ++table.blocked_;
        }
        ~Registration() {
            unregister();
            --table_.blocked_;
        }
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        void unregister() noexcept {
            for (Id event : events_) {
                // An event closed meanwhile is gone from the table (and its list with it).
                if (const auto found = table_.events_.find(event); found != table_.events_.end()) {
                    std::erase(found->second.waiters, &waiter_);
                }
            }
        }

        EventTable& table_;
        Waiter& waiter_;
        std::vector<Id> events_;  // the events it is registered with
    };

    // Caller holds mutex_ and the shared table's lock. A handle on shared event `index`: this
    // process holds it from now on. 0 with the last error set when it cannot hold it.
    Id adopt(SharedEvents& shared, SharedEvents::Ref index, const char* name) {
        if (!shared.hold(index)) return 0;
        const Id event_id = next_id_++;
        try {
            Event& event = events_[event_id];
            event.kind = shared.kind(index);
            event.shared = index;
            event.name = name;
            named_.emplace(event.name, event_id);
            return attach(event_id);
        } catch (...) {
            if (const auto found = events_.find(event_id); found != events_.end()) named_.erase(found->second.name);
            events_.erase(event_id);
            shared.let_go(index);
            throw;
        }
    }

    // Caller holds mutex_. The shared events among the handles (each once) into out; their number.
    std::size_t shared_of(std::span<const Id> handles, std::array<SharedEvents::Ref, kMaxWaitObjects>& out) {
        std::size_t n = 0;
        for (Id id : handles) {
            const SharedEvents::Ref ref = events_.at(handles_.at(id).event).shared;
            const auto same = [&](SharedEvents::Ref other) { return other.index == ref.index; };
            if (ref.valid() && std::find_if(out.begin(), out.begin() + n, same) == out.begin() + n) out[n++] = ref;
        }
        return n;
    }

    // Caller holds mutex_.
    Id attach(Id event_id) {
        Event& event = events_.at(event_id);
        const Id id = next_id_++;
        event.handles.reserve(event.handles.size() + 1);
        handles_.emplace(id, Handle{event_id, 0});
        event.handles.push_back(id);  // cannot throw: room reserved
        return id;
    }

    // Caller holds mutex_. The handle, or null for null and closed handles (refused, not touched).
    Handle* live(Id id) {
        const auto found = handles_.find(id);
        return found == handles_.end() ? nullptr : &found->second;
    }

    // Caller holds mutex_.
    void wake(Waiter& waiter) {
        ++wakeups_;
        if (waiter.word != nullptr) {
            SharedEvents::wake(*waiter.word);
        } else {
            waiter.wake.notify_one();
        }
    }

    static bool invalid_handle() {
        zp_set_last_error(ZP_ERROR_INVALID_HANDLE);
        return false;
    }

    // Caller holds mutex_. ZP_WAIT_FAILED (last error set) when a handle is closed (or was never
    // open) or the shared table cannot be locked, else the wait's result for the lowest handle
    // that is signalled, or nothing. The shared table is locked (into lock_shared, left held for
    // the caller) only on reaching a shared event, so a signalled handle before it costs no lock.
    std::optional<uint32_t> try_take_any(std::span<const Id> handles, std::optional<SharedEvents::Lock>& lock_shared) {
        for (Id id : handles) {
            if (live(id) == nullptr) {
                invalid_handle();
                return ZP_WAIT_FAILED;
            }
        }
        for (std::size_t i = 0; i < handles.size(); ++i) {
            Handle& handle = handles_.at(handles[i]);
            Event& event = events_.at(handle.event);
            if (event.shared.valid()) {
                // Held over the rest of the look, so that the lowest signalled handle wins.
                if (!lock_shared) {
                    SharedEvents* shared = SharedEvents::instance();
                    if (shared == nullptr) return ZP_WAIT_FAILED;  // the last error says why
                    lock_shared.emplace(*shared);
                }
                if (!*lock_shared) return ZP_WAIT_FAILED;
                if (SharedEvents::instance()->take(event.shared)) return ZP_WAIT_OBJECT_0 + static_cast<uint32_t>(i);
            } else if (try_take(handle, event)) {
                return ZP_WAIT_OBJECT_0 + static_cast<uint32_t>(i);
            }
        }
        return std::nullopt;
    }

    // Caller holds mutex_.
    static bool try_take(Handle& handle, Event& event) {
        switch (event.kind) {
            case ZP_EVENT_COUNTING:
                if (handle.pending == 0) return false;
                --handle.pending;
                return true;
            case ZP_EVENT_MANUAL_RESET:
                return event.signalled;
            default:
                if (!event.signalled) return false;
                event.signalled = false;
                return true;
        }
    }

    std::mutex mutex_;
    Id next_id_ = 1;                              // handles and events; never reused
    std::unordered_map<Id, Handle> handles_;      // the open handles
    std::unordered_map<Id, Event> events_;        // an event lives while it has handles
    std::unordered_map<std::string, Id> named_;
    uint64_t wakeups_ = 0;
    uint32_t blocked_ = 0;
};

EventTable& table() { return zport::detail::immortal<EventTable>(); }

}  // namespace

extern "C" {

ZP_API zp_event* zp_event_create(const char* name, int kind, int initially_signalled) {
    if (kind != ZP_EVENT_AUTO_RESET && kind != ZP_EVENT_MANUAL_RESET && kind != ZP_EVENT_COUNTING) {
        zp_set_last_error(ZP_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return at_c_boundary<zp_event*>(
        nullptr, [&] { return table().create(name, kind, initially_signalled != 0); });
}

ZP_API zp_event* zp_event_open(const char* name) {
    return at_c_boundary<zp_event*>(nullptr, [&] { return table().open(name); });
}

ZP_API int zp_event_set(zp_event* event) {
    return at_c_boundary(0, [&] { return table().set(event) ? 1 : 0; });
}

ZP_API int zp_event_reset(zp_event* event) {
    return at_c_boundary(0, [&] { return table().reset(event) ? 1 : 0; });
}

ZP_API void zp_event_close(zp_event* event) {
    if (event == nullptr) return;
    at_c_boundary_void([&] { table().close(event); });
}

ZP_API uint32_t zp_wait_any(zp_event* const* events, uint32_t count, uint32_t ms) {
    if (events == nullptr || count == 0 || count > kMaxWaitObjects) {
        zp_set_last_error(ZP_ERROR_INVALID_PARAMETER);
        return ZP_WAIT_FAILED;
    }
    return at_c_boundary<uint32_t>(ZP_WAIT_FAILED, [&] {
        return table().wait_any(std::span<zp_event* const>(events, count), ms);
    });
}

ZP_API uint32_t zp_wait_one(zp_event* event, uint32_t ms) { return zp_wait_any(&event, 1, ms); }

ZP_API void zp_event_get_stats(zp_event_stats* out) {
    if (out == nullptr) return;
    at_c_boundary_void([&] { *out = table().stats(); });
}
}

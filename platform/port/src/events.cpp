// Named events and waits: one process-wide table guarded by one mutex, with one condition
// variable that every set wakes. Waiters re-check their handles under the mutex, so several
// kinds of event can be waited on together and spurious wake-ups are harmless.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "c_boundary.h"
#include "immortal.h"
#include "zport/zport.h"

namespace {

using zport::detail::at_c_boundary;
using zport::detail::at_c_boundary_void;

// Windows reports the opening of an existing named object this way (no public name for it).
constexpr uint32_t kErrorAlreadyExists = 183u;
constexpr uint32_t kMaxWaitObjects = 8u;

struct Event;

// What a zp_event* points to. Counting events keep the pending signals per handle.
struct Handle {
    Event* event = nullptr;
    uint64_t pending = 0;
};

struct Event {
    int kind = ZP_EVENT_AUTO_RESET;
    bool signalled = false;        // auto-reset and manual-reset events
    std::string name;              // empty: unnamed
    std::vector<Handle*> handles;  // open handles; counting events signal each of them
    std::list<Event>::iterator self;
};

// The C type stays opaque; its pointers are Handle pointers.
Handle* from_c(zp_event* event) noexcept { return reinterpret_cast<Handle*>(event); }
zp_event* to_c(Handle* handle) noexcept { return reinterpret_cast<zp_event*>(handle); }

class EventTable {
public:
    zp_event* create(const char* name, int kind, bool initially_signalled) {
        std::lock_guard lock(mutex_);
        const bool named = name != nullptr && name[0] != '\0';
        if (named) {
            if (const auto found = named_.find(name); found != named_.end()) {
                Handle* handle = attach(*found->second);
                zp_set_last_error(kErrorAlreadyExists);
                return to_c(handle);
            }
        }
        Event& event = events_.emplace_back();
        event.self = std::prev(events_.end());
        event.kind = kind;
        if (kind != ZP_EVENT_COUNTING) event.signalled = initially_signalled;
        Handle* handle = nullptr;
        try {
            if (named) {
                event.name = name;
                named_.emplace(event.name, &event);
            }
            handle = attach(event);
        } catch (...) {
            if (named) named_.erase(event.name);
            events_.erase(event.self);
            throw;
        }
        if (kind == ZP_EVENT_COUNTING && initially_signalled) handle->pending = 1;
        zp_set_last_error(ZP_ERROR_SUCCESS);
        return to_c(handle);
    }

    zp_event* open(const char* name) {
        std::lock_guard lock(mutex_);
        if (name != nullptr && name[0] != '\0') {
            if (const auto found = named_.find(name); found != named_.end()) {
                return to_c(attach(*found->second));
            }
        }
        zp_set_last_error(ZP_ERROR_FILE_NOT_FOUND);
        return nullptr;
    }

    bool set(zp_event* event) {
        {
            std::lock_guard lock(mutex_);
            Handle* handle = live(event);
            if (handle == nullptr) return false;
            Event& target = *handle->event;
            if (target.kind == ZP_EVENT_COUNTING) {
                for (Handle* each : target.handles) ++each->pending;
            } else {
                target.signalled = true;
            }
        }
        changed_.notify_all();
        return true;
    }

    bool reset(zp_event* event) {
        std::lock_guard lock(mutex_);
        Handle* handle = live(event);
        if (handle == nullptr) return false;
        if (handle->event->kind == ZP_EVENT_COUNTING) {
            handle->pending = 0;
        } else {
            handle->event->signalled = false;
        }
        return true;
    }

    void close(zp_event* event) {
        {
            std::lock_guard lock(mutex_);
            const auto found = handles_.find(from_c(event));
            if (found == handles_.end()) return;
            const std::unique_ptr<Handle> handle = std::move(found->second);
            handles_.erase(found);
            Event& target = *handle->event;
            std::erase(target.handles, handle.get());
            if (target.handles.empty()) {
                if (!target.name.empty()) named_.erase(target.name);
                events_.erase(target.self);
            }
        }
        // A waiter blocked on this handle must see that it is gone and fail.
        changed_.notify_all();
    }

    uint32_t wait_any(std::span<zp_event* const> events, uint32_t ms) {
        std::unique_lock lock(mutex_);
        uint32_t result = ZP_WAIT_FAILED;
        auto ready = [&] {
            for (zp_event* event : events) {
                if (live(event) == nullptr) {
                    result = ZP_WAIT_FAILED;
                    return true;
                }
            }
            for (std::size_t i = 0; i < events.size(); ++i) {
                if (try_take(*from_c(events[i]))) {
                    result = ZP_WAIT_OBJECT_0 + static_cast<uint32_t>(i);
                    return true;
                }
            }
            return false;
        };
        if (ms == ZP_INFINITE) {
            changed_.wait(lock, ready);
        } else {
            // Waits are in real time whatever the clock mode: the driver paces its buffers so.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            if (!changed_.wait_until(lock, deadline, ready)) return ZP_WAIT_TIMEOUT;
        }
        if (result == ZP_WAIT_FAILED) zp_set_last_error(ZP_ERROR_INVALID_HANDLE);
        return result;
    }

private:
    // Caller holds mutex_.
    Handle* attach(Event& event) {
        auto handle = std::make_unique<Handle>();
        handle->event = &event;
        event.handles.reserve(event.handles.size() + 1);
        Handle* raw = handle.get();
        handles_.emplace(raw, std::move(handle));
        event.handles.push_back(raw);  // cannot throw: room reserved
        return raw;
    }

    // Caller holds mutex_. The handle, or null for null and closed handles (refused, not touched).
    Handle* live(zp_event* event) const {
        if (event == nullptr) return nullptr;
        const auto found = handles_.find(from_c(event));
        return found == handles_.end() ? nullptr : found->second.get();
    }

    // Caller holds mutex_.
    static bool try_take(Handle& handle) {
        Event& event = *handle.event;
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
    std::condition_variable changed_;
    std::list<Event> events_;  // stable addresses; an event lives while it has handles
    std::unordered_map<Handle*, std::unique_ptr<Handle>> handles_;  // the open handles
    std::unordered_map<std::string, Event*> named_;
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
    return at_c_boundary(0, [&] {
        if (table().set(event)) return 1;
        zp_set_last_error(ZP_ERROR_INVALID_HANDLE);
        return 0;
    });
}

ZP_API int zp_event_reset(zp_event* event) {
    return at_c_boundary(0, [&] {
        if (table().reset(event)) return 1;
        zp_set_last_error(ZP_ERROR_INVALID_HANDLE);
        return 0;
    });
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
}

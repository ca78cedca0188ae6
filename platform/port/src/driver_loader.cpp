// The simulated kernel driver, installed once for the whole process as on a real system:
// librivak is loaded from this library's own folder on the first device query or driver call.
#include <dlfcn.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "c_boundary.h"
#include "immortal.h"
#include "module_folder.h"
#include "zport/zport.h"

namespace {

using zport::detail::at_c_boundary;

constexpr const char* kDriverFile = "librivak.so";
constexpr const char* kDriverEntry = "rivak_driver_entry";

const void* load_driver() {
    const auto folder = zport::detail::module_folder(reinterpret_cast<const void*>(&zp_driver));
    if (!folder) return nullptr;
    const std::string path = zport::detail::path_in_folder(*folder, kDriverFile);
    // Never unloaded: the driver's threads and tables live as long as the process.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    using Entry = const void* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(library, kDriverEntry));
    if (entry == nullptr) return nullptr;
    return entry();
}

// Load once; a failure stays a failure. The driver file does not appear while the process runs,
// and every device query asks for the driver, so retrying would only repeat a failing dlopen.
// Unlike std::call_once this notices a call from inside the load itself (the driver calling back
// into zp_driver while it starts) and answers it with "not loaded" instead of deadlocking.
class DriverOnce {
public:
    const void* get() {
        std::unique_lock lock(mutex_);
        if (state_ == State::loading && loader_ == std::this_thread::get_id()) return nullptr;
        if (state_ == State::untried) {
            state_ = State::loading;
            loader_ = std::this_thread::get_id();
            lock.unlock();
            const void* table = nullptr;
            try {
                table = load_driver();
            } catch (...) {
                table = nullptr;
            }
            lock.lock();
            table_ = table;
            state_ = State::done;
            done_.notify_all();
        }
        done_.wait(lock, [&] { return state_ == State::done; });
        return table_;
    }

private:
    enum class State { untried, loading, done };
    std::mutex mutex_;
    std::condition_variable done_;
    State state_ = State::untried;
    std::thread::id loader_;
    const void* table_ = nullptr;
};

DriverOnce& driver_once() { return zport::detail::immortal<DriverOnce>(); }

}  // namespace

extern "C" {

ZP_API const void* zp_driver(void) {
    return at_c_boundary<const void*>(nullptr, []() -> const void* {
        const void* table = driver_once().get();
        if (table == nullptr) zp_set_last_error(ZP_ERROR_MOD_NOT_FOUND);
        return table;
    });
}
}

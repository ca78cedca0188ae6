// The device-interface list: which devices of an interface class are present. The driver fills it
// while it loads; the access libraries enumerate it.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "c_boundary.h"
#include "immortal.h"
#include "zport/text.hpp"
#include "zport/zport.h"

namespace {

using zport::ascii_lowered;
using zport::detail::at_c_boundary;
using zport::detail::at_c_boundary_void;

// The present devices of one class, in the order they were registered.
struct Members {
    std::vector<std::string> paths;
};

class DeviceInterfaces {
public:
    void add(const std::string& class_guid, std::string path) {
        std::lock_guard lock(mutex_);
        auto found = classes_.find(class_guid);
        if (found == classes_.end()) found = classes_.emplace(class_guid, Members{}).first;
        auto& paths = found->second.paths;
        // A device registers once; a second registration of the same path changes nothing.
        if (std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(std::move(path));
    }

    void clear(const std::string& class_guid) {
        std::lock_guard lock(mutex_);
        classes_.erase(class_guid);
    }

    void fail_queries(uint32_t count) {
        std::lock_guard lock(mutex_);
        failing_queries_ = count;
    }

    uint32_t count(const std::string& class_guid, uint32_t& count) {
        std::lock_guard lock(mutex_);
        if (take_failure()) return ZP_ERROR_GEN_FAILURE;
        const auto found = classes_.find(class_guid);
        count = found == classes_.end() ? 0 : static_cast<uint32_t>(found->second.paths.size());
        return ZP_ERROR_SUCCESS;
    }

    uint32_t path(const std::string& class_guid, uint32_t index, char* out, size_t capacity,
                  size_t* needed) {
        std::lock_guard lock(mutex_);
        if (take_failure()) return ZP_ERROR_GEN_FAILURE;
        const auto found = classes_.find(class_guid);
        if (found == classes_.end() || index >= found->second.paths.size()) {
            return ZP_ERROR_NO_MORE_ITEMS;
        }
        const std::string& path = found->second.paths[index];
        const size_t size = path.size() + 1;
        if (needed != nullptr) *needed = size;
        if (out == nullptr || capacity < size) return ZP_ERROR_INSUFFICIENT_BUFFER;
        std::memcpy(out, path.c_str(), size);
        return ZP_ERROR_SUCCESS;
    }

private:
    // Caller holds mutex_.
    bool take_failure() {
        if (failing_queries_ == 0) return false;
        --failing_queries_;
        return true;
    }

    std::mutex mutex_;
    std::map<std::string, Members> classes_;  // by lower-cased class
    uint32_t failing_queries_ = 0;
};

DeviceInterfaces& interfaces() { return zport::detail::immortal<DeviceInterfaces>(); }

// The driver registers its boards while it loads. It is loaded before the list's lock is taken,
// because the load itself calls zp_devif_add. A driver that cannot load simply has no devices;
// the caller's last error is left as it was.
void make_sure_driver_loaded() {
    const uint32_t saved = zp_get_last_error();
    (void)zp_driver();
    zp_set_last_error(saved);
}

// Reports a failed query through the last error as well, as the Windows set-up calls do.
uint32_t reported(uint32_t code) {
    if (code != ZP_ERROR_SUCCESS) zp_set_last_error(code);
    return code;
}

}  // namespace

extern "C" {

ZP_API void zp_devif_add(const char* class_guid, const char* device_path) {
    if (class_guid == nullptr || device_path == nullptr) return;
    at_c_boundary_void([&] { interfaces().add(ascii_lowered(class_guid), device_path); });
}

ZP_API void zp_devif_clear(const char* class_guid) {
    if (class_guid == nullptr) return;
    at_c_boundary_void([&] { interfaces().clear(ascii_lowered(class_guid)); });
}

ZP_API void zp_devif_fail_queries(uint32_t count) {
    at_c_boundary_void([&] { interfaces().fail_queries(count); });
}

ZP_API uint32_t zp_devif_count(const char* class_guid, uint32_t* count) {
    if (class_guid == nullptr || count == nullptr) return reported(ZP_ERROR_INVALID_PARAMETER);
    make_sure_driver_loaded();
    return reported(at_c_boundary<uint32_t>(ZP_ERROR_NOT_ENOUGH_MEMORY, [&] {
        return interfaces().count(ascii_lowered(class_guid), *count);
    }));
}

ZP_API uint32_t zp_devif_path(const char* class_guid, uint32_t index, char* out, size_t capacity,
                              size_t* needed) {
    if (class_guid == nullptr) return reported(ZP_ERROR_INVALID_PARAMETER);
    make_sure_driver_loaded();
    return reported(at_c_boundary<uint32_t>(ZP_ERROR_NOT_ENOUGH_MEMORY, [&] {
        return interfaces().path(ascii_lowered(class_guid), index, out, capacity, needed);
    }));
}
}

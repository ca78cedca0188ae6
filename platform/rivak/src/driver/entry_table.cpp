// The driver's C entry table. No exception crosses it: each call is guarded and fails with
// ERROR_NOT_ENOUGH_MEMORY or ERROR_GEN_FAILURE instead.
#include <new>

#include "driver/driver.h"
#include "rivak/driver.h"
#include "zport/zport.h"

namespace rivak {
namespace {

// guarded runs a call and turns any exception into a last error: bad_alloc gives not enough
// memory, and anything else gives a general failure. It then returns either that code or
// on_failure.
template <typename R, typename F>
R guarded(F&& call, R on_failure, bool code_as_result) noexcept {
    uint32_t code = ZP_ERROR_GEN_FAILURE;
    try {
        return call();
    } catch (const std::bad_alloc&) {
        code = ZP_ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        code = ZP_ERROR_GEN_FAILURE;
    }
    zp_set_last_error(code);
    // Example: a bad_alloc thrown inside close returns ZP_ERROR_NOT_ENOUGH_MEMORY as the result,
    // while the same exception inside open returns -1.
    return code_as_result ? static_cast<R>(code) : on_failure;
}

// The int32 calls fail with the error code as their result, like the driver's own failures.
template <typename F>
int32_t guarded_call(F&& call) noexcept {
    return guarded<int32_t>(call, 0, true);
}

int32_t open(uint32_t device_number) {
    // open fails with -1, not the code, in the same way Driver::open reports its own failures.
    return guarded<int32_t>([&] { return Driver::instance().open(device_number); }, -1, false);
}
int32_t close(int32_t h) {
    return guarded_call([&] { return Driver::instance().close(h); });
}
int32_t read(int32_t h, TPortIO* io) {
    return guarded_call([&] { return Driver::instance().read(h, io); });
}
int32_t write(int32_t h, TPortIO* io) {
    return guarded_call([&] { return Driver::instance().write(h, io); });
}
int32_t memory_map(int32_t h, TMapMemData* data) {
    return guarded_call([&] { return Driver::instance().memory_map(h, data); });
}
int32_t memory_unmap(int32_t h) {
    return guarded_call([&] { return Driver::instance().memory_unmap(h); });
}
int32_t bar_map(int32_t h, void** window) {
    return guarded_call([&] { return Driver::instance().bar_map(h, window); });
}
int32_t bar_unmap(int32_t h, void** window) {
    return guarded_call([&] { return Driver::instance().bar_unmap(h, window); });
}
int32_t interrupt_info(int32_t h, TInterruptInfo* info) {
    return guarded_call([&] { return Driver::instance().interrupt_info(h, info); });
}
int32_t device_count() {
    // device_count and slot_number both give 0 when an exception is caught.
    return guarded<int32_t>([] { return Driver::instance().device_count(); }, 0, false);
}
uint32_t slot_number(int32_t h) {
    return guarded<uint32_t>([&] { return Driver::instance().slot_number(h); }, 0, false);
}
int32_t check_access() {
    return guarded_call([] { return Driver::instance().check_access(); });
}

// Initialization is positional, so the functions must follow the field order of rivak_driver_ops,
// with the version first.
constexpr rivak_driver_ops kOps = {
    RIVAK_DRIVER_VERSION, open, close, read, write, memory_map, memory_unmap, bar_map, bar_unmap,
    interrupt_info, device_count, slot_number, check_access,
};

}  // namespace
}  // namespace rivak

extern "C" const rivak_driver_ops* rivak_driver_entry(void) {
    try {
        // The driver is built before the table is handed out. Any exception while building returns
        // null with not enough memory as the last error, whatever the exception was.
        rivak::Driver::instance();  // builds the boards and registers their device interfaces
    } catch (...) {
        zp_set_last_error(ZP_ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return &rivak::kOps;
}

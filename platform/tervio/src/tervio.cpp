// libtervio: each function forwards to the driver's entry table, which libzport loads once per
// process. Without a driver (or with one of another table version) every call fails with
// ERROR_MOD_NOT_FOUND.
#include "tervio/tervio.h"

#include <atomic>

#include "rivak/driver.h"
#include "zport/zport.h"

namespace {

// A found table never changes, so it is kept after the first look-up; register accesses are
// millions of calls. A missing driver is asked for again (zport answers at once).
std::atomic<const rivak_driver_ops*> g_ops{nullptr};

const rivak_driver_ops* driver() {
    if (const rivak_driver_ops* ops = g_ops.load(std::memory_order_acquire)) return ops;
    const auto* ops = static_cast<const rivak_driver_ops*>(zp_driver());
    if (ops == nullptr || ops->version != RIVAK_DRIVER_VERSION) {
        zp_set_last_error(ZP_ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    g_ops.store(ops, std::memory_order_release);
    return ops;
}

constexpr int32_t kNoDriver = static_cast<int32_t>(ZP_ERROR_MOD_NOT_FOUND);

}  // namespace

extern "C" {

TERVIO_API int32_t RIVAK_Open(uint32_t device_number) {
    const auto* ops = driver();
    return ops ? ops->open(device_number) : -1;
}

TERVIO_API int32_t RIVAK_Close(int32_t handle) {
    const auto* ops = driver();
    return ops ? ops->close(handle) : kNoDriver;
}

TERVIO_API int32_t RIVAK_Read(int32_t handle, TPortIO* io) {
    const auto* ops = driver();
    return ops ? ops->read(handle, io) : kNoDriver;
}

TERVIO_API int32_t RIVAK_Write(int32_t handle, TPortIO* io) {
    const auto* ops = driver();
    return ops ? ops->write(handle, io) : kNoDriver;
}

TERVIO_API int32_t RIVAK_MemoryMap(int32_t handle, TMapMemData* data) {
    const auto* ops = driver();
    return ops ? ops->memory_map(handle, data) : kNoDriver;
}

TERVIO_API int32_t RIVAK_MemoryUnmap(int32_t handle, TMapMemData* /*unused*/) {
    const auto* ops = driver();
    return ops ? ops->memory_unmap(handle) : kNoDriver;
}

TERVIO_API int32_t RIVAK_BARMap(int32_t handle, void** window) {
    const auto* ops = driver();
    return ops ? ops->bar_map(handle, window) : kNoDriver;
}

TERVIO_API int32_t RIVAK_BARUnmap(int32_t handle, void** window) {
    const auto* ops = driver();
    return ops ? ops->bar_unmap(handle, window) : kNoDriver;
}

TERVIO_API int32_t RIVAK_GetInterruptInfo(int32_t handle, TInterruptInfo* info) {
    const auto* ops = driver();
    return ops ? ops->get_interrupt_info(handle, info) : kNoDriver;
}

TERVIO_API int32_t DeviceSupportedCount(void) {
    const auto* ops = driver();
    return ops ? ops->device_count() : 0;
}

TERVIO_API uint32_t RIVAK_GetSlotNumber(int32_t handle) {
    const auto* ops = driver();
    return ops ? ops->get_slot_number(handle) : 0;
}

TERVIO_API int32_t RIVAK_CheckAccess(void) {
    const auto* ops = driver();
    return ops ? ops->check_access() : kNoDriver;
}

}  // extern "C"

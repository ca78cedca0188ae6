// The process-wide table of device contexts, one slot per device number.
#ifndef ZANDO_DEVICE_TABLE_H
#define ZANDO_DEVICE_TABLE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "module/device_context.h"

namespace zando {

inline constexpr std::size_t kDeviceSlots = 128;

// True when dev is not null and names a slot of the table.
inline bool valid_device(const uint8_t* dev) { return dev != nullptr && *dev < kDeviceSlots; }

using DeviceTable = std::array<std::unique_ptr<DeviceContext>, kDeviceSlots>;

// The table in the library's own storage, built before any code runs and never destroyed:
// contexts still here when the library is unloaded are not closed (callers release them), and
// an unload (a host may load and free the library many times) leaves nothing of it on the heap.
union DeviceTableStorage {
    constexpr DeviceTableStorage() : table() {}
    ~DeviceTableStorage() {}
    DeviceTable table;
};
// Every register access looks the table up: reached at a fixed address, without a call or a
// pointer to load first.
extern DeviceTableStorage g_device_table;

// The slot of a valid device number.
inline std::unique_ptr<DeviceContext>& device_slot(uint8_t n) { return g_device_table.table[n]; }

// The context of *dev; nullptr when dev is null, out of range or its slot is empty.
inline DeviceContext* context_of(const uint8_t* dev) {
    return valid_device(dev) ? device_slot(*dev).get() : nullptr;
}

}  // namespace zando

#endif

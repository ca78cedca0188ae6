#include "device_table.h"

#include <array>

namespace zando {
namespace {
// Contexts still here when the library is unloaded are not closed: callers release them.
std::array<std::unique_ptr<DeviceContext>, kDeviceSlots>* g_table = new std::array<std::unique_ptr<DeviceContext>, kDeviceSlots>();
}

std::unique_ptr<DeviceContext>& device_slot(uint8_t n) { return (*g_table)[n]; }

}  // namespace zando

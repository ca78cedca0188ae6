#include "module/device_table.h"

#include <new>

namespace zando {
namespace {

// The table's own storage, inside the library: an unload (a host may load and free the library
// many times) leaves nothing of the table behind on the heap.
alignas(DeviceTable) unsigned char g_table_storage[sizeof(DeviceTable)];

}  // namespace

// Contexts still here when the library is unloaded are not closed (callers release them), so
// the table is never destroyed.
DeviceTable& g_device_table = *::new (static_cast<void*>(g_table_storage)) DeviceTable();

}  // namespace zando

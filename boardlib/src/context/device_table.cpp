#include "context/device_table.h"

namespace zando {

// Contexts still here when the library is unloaded are not closed (callers release them), so
// the table is never destroyed.
DeviceTable& g_device_table = *new DeviceTable();

}  // namespace zando

/*
 * Defines the one device table, constinit, so its empty slots exist before any code runs.
 */
#include "module/device_table.h"

namespace zando {

constinit DeviceTableStorage g_device_table;

}  // namespace zando

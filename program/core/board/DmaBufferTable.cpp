/*
 * Reads the driver's buffers per channel from its registry parameters. It falls back to 4 when the
 * query fails, the value is not 4 bytes, or it lies outside 1..32.
 */
#include "board/DmaBufferTable.h"

#include "zport/zport.h"

namespace prog {

namespace {
constexpr const char* kServiceKey = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\rivak\\Parameters";
constexpr uint32_t kDefaultBuffersPerCH = 4;
}  // namespace

uint32_t DriverBuffersPerCH() {
    uint32_t value = 0;
    uint32_t size = sizeof value;
    if (zp_reg_query(kServiceKey, "BuffersPerCH", nullptr, &value, &size) != ZP_ERROR_SUCCESS) return kDefaultBuffersPerCH;
    if (size != sizeof value || value < 1 || value > 32) return kDefaultBuffersPerCH;
    return value;
}

}  // namespace prog

#include "dma/master_cfg.h"

#include <cstdio>

#include "zport/zport.h"

namespace zando {
namespace {

// A value counts only when it is a 4-byte number within [low, high]; anything else (missing,
// another size, out of range) leaves the default, as the driver itself does.
uint32_t read_parameter(const char* key, const char* name, uint32_t low, uint32_t high,
                        uint32_t fallback) {
    uint32_t value = 0;
    uint32_t size = sizeof value;
    uint32_t type = 0;
    if (zp_reg_query(key, name, &type, &value, &size) != ZP_ERROR_SUCCESS) return fallback;
    if (size != sizeof value || value < low || value > high) return fallback;
    return value;
}

}  // namespace

cMasterCfg::cMasterCfg(std::string_view service) {
    char key[256];
    std::snprintf(key, sizeof key, "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\%.*s\\Parameters",
                  static_cast<int>(service.size()), service.data());
    if (zp_reg_key_exists(key) != ZP_ERROR_SUCCESS) return;
    chcount_ = read_parameter(key, "CHCount", 1, 255, kDefaultChannels);
    buffers_per_ch_ = read_parameter(key, "BuffersPerCH", 1, 32, kDefaultBuffers);
}

}  // namespace zando

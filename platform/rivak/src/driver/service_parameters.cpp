#include "driver/service_parameters.h"

#include <cstring>

#include "zport/zport.h"

namespace rivak {

namespace {

uint32_t dword_value(const char* name, uint32_t low, uint32_t high, uint32_t fallback) {
    unsigned char data[4] = {};
    uint32_t type = ZP_REG_NONE;
    uint32_t size = sizeof data;
    // The driver reads the value as a 32-bit number whatever its registry type: four bytes of any
    // type are taken; any other size (a QWORD, a short binary) is not.
    if (zp_reg_query(kServiceParametersKey, name, &type, data, &size) != ZP_ERROR_SUCCESS ||
        size != sizeof data) {
        return fallback;
    }
    uint32_t value = 0;
    std::memcpy(&value, data, sizeof value);
    return value >= low && value <= high ? value : fallback;
}

}  // namespace

DmaLayout read_dma_layout() {
    const DmaLayout defaults;
    // A failed look-up must not leave its code as the caller's last error.
    const uint32_t saved = zp_get_last_error();
    DmaLayout layout;
    layout.channels = dword_value("CHCount", 1, 255, defaults.channels);
    layout.buffers_per_channel = dword_value("BuffersPerCH", 1, 32, defaults.buffers_per_channel);
    zp_set_last_error(saved);
    return layout;
}

}  // namespace rivak

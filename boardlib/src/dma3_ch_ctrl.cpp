/*
 * Writes a caller's 32-bit value to the DMA3 channel register at the demodulator block's base plus
 * 124, and keeps a copy of it in LastValue.
 */
#include "dma3_ch_ctrl.h"

#include "module_export.h"
#include "zando.h"

namespace zando {

int32_t cDMA3CHCtrl::Control(const int32_t* value) {
    const uint32_t word = static_cast<uint32_t>(*value);
    if (write(kBuild.dem_base * 4 + kRegister, word) != 0) return 1;
    *LastValue = word;
    return 0;
}

}  // namespace zando

using namespace zando;

extern "C" {

ZANDO_API int32_t DMA3CHControl(uint8_t* DeviceNum, const int32_t* value) {
    const ModuleExport e(DeviceNum, "DMA3CHControl [%d]: %s\n");
    return e.run(&DeviceContext::pDMA3CHCtrl, value != nullptr, 1,
                 [&](cDMA3CHCtrl& m) { return m.Control(value); });
}

}  // extern "C"

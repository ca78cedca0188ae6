/*
 * Reads the demodulated-data overflow count and exports DMDControl, which writes that channel's
 * control register at Dem+128 through ModuleExport.
 */
#include "control/dmd_ch_ctrl.h"

#include "module/module_export.h"
#include "zando.h"

namespace zando {

uint32_t cDMDCHCtrl::OverflowCount() {
    uint32_t value = 0;
    read(kBuild.dem_base * 4 + 40, &value);
    // Dem+40 holds both channels' counts; this one is the low 16 bits, so 0x00050003 gives 3.
    return value & 0xFFFFu;
}

}  // namespace zando

using namespace zando;

extern "C" {

ZANDO_API int32_t DMDControl(uint8_t* DeviceNum, const int32_t* value) {
    const ModuleExport e(DeviceNum, "DMDControl [%d]: %s\n");
    return e.run(&DeviceContext::pDMDCHCtrl, value != nullptr, 1, [&](cDMDCHCtrl& m) { return m.Control(value); });
}

}  // extern "C"

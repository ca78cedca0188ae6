/*
 * Reads the IQ channel's overflow count and exports IQControl, which writes that channel's control
 * register at Dem+120 through ModuleExport.
 */
#include "control/iq_ch_ctrl.h"

#include "module/module_export.h"
#include "zando.h"

namespace zando {

uint32_t cIQCHCtrl::OverflowCount() {
    uint32_t value = 0;
    read(kBuild.dem_base * 4 + 40, &value);
    // Dem+40 holds both channels' counts; this one is the high 16 bits, so 0x00050003 gives 5.
    return value >> 16;
}

}  // namespace zando

using namespace zando;

extern "C" {

ZANDO_API int32_t IQControl(uint8_t* DeviceNum, const int32_t* value) {
    const ModuleExport e(DeviceNum, "IQControl [%d]: %s\n");
    return e.run(&DeviceContext::pIQCHCtrl, value != nullptr, 1, [&](cIQCHCtrl& m) { return m.Control(value); });
}

}  // extern "C"

/*
 * Exports DMA3CHControl, which passes a non-null value through ModuleExport to the device's DMA3
 * channel control module, written at Dem+124.
 */
#include "control/dma3_ch_ctrl.h"

#include "module/module_export.h"
#include "zando.h"

using namespace zando;

extern "C" {

ZANDO_API int32_t DMA3CHControl(uint8_t* DeviceNum, const int32_t* value) {
    const ModuleExport e(DeviceNum, "DMA3CHControl [%d]: %s\n");
    return e.run(&DeviceContext::pDMA3CHCtrl, value != nullptr, 1,
                 [&](cDMA3CHCtrl& m) { return m.Control(value); });
}

}  // extern "C"

// OverflowCounters: the IQ and demodulated-data channels' overflow counts and the ADC's.
#include "control/dmd_ch_ctrl.h"
#include "control/iq_ch_ctrl.h"
#include "devices/adc.h"
#include "module/module_export.h"
#include "zando.h"

using namespace zando;

extern "C" {

ZANDO_API int32_t OverflowCounters(uint8_t* DeviceNum, TOverflowCounters* out) {
    const ModuleExport e(DeviceNum, "OverflowCounters [%d]: %s\n");
    cIQCHCtrl* iq = e.module(&DeviceContext::pIQCHCtrl);
    cDMDCHCtrl* dmd = e.module(&DeviceContext::pDMDCHCtrl);
    cADC* adc = e.module(&DeviceContext::pADC);
    // All three modules are looked up before any register is read, so a missing module or a null
    // out refuses the call with out untouched.
    if (!iq || !dmd || !adc || !out) return e.refuse();
    // The IQ and DMD counts come from two separate reads of the same Dem+40 word, so they can be
    // taken at different moments.
    out->IQOverflow = iq->OverflowCount();
    out->DMDOverflow = dmd->OverflowCount();
    out->ADCOverflow = adc->OverflowCount();
    return 0;
}

}  // extern "C"

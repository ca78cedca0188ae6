/*
 * Keeps the requested code and reads the reported one from bank offset 32, masked to 5 or 7 bits
 * by convertor type.
 */
#include "gain/attenuator.h"

#include "module/module_export.h"
#include "zando.h"

namespace zando {

int32_t cAttenuator::SetCode(const int32_t* code) {
    Code = *code;
    return 0;
}

uint32_t cAttenuator::ReadCode() {
    uint32_t status = 0;
    read(kBuild.dem_base * 4 + 32, &status);
    return status & (Coarse() ? 31u : 127u);
}

// Coarse steps are 2 dB and fine steps 0.5 dB, so code 10 gives 20 dB or 5 dB.
double cAttenuator::CodeToDb(const uint32_t* code) { return *code * (Coarse() ? 2.0 : 0.5); }

}  // namespace zando

using namespace zando;

extern "C" ZANDO_API int32_t AttenuatorControl(uint8_t* DeviceNum, const int32_t* code) {
    const ModuleExport e(DeviceNum, "Attenuator [%d]: %s\n");
    return e.run(&DeviceContext::pAttenuator, code != nullptr, 1, [&](cAttenuator& m) { return m.SetCode(code); });
}

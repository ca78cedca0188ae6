#include "control/circuit_reset.h"

#include "module/module_export.h"
#include "zando.h"

namespace zando {

int32_t cCircuitReset::Write(const int32_t* value) {
    const uint32_t word = static_cast<uint32_t>(*value);
    // A reset that did not reach the board is reported, not passed off as done.
    if (write(kBuild.dem_base * 4 + offset_, word) != 0) return 1;
    *LastValue = word;
    return 0;
}

}  // namespace zando

#if !defined(ZANDO_MODEL_M)

using namespace zando;

extern "C" {

ZANDO_API int32_t CircuitReset(uint8_t* DeviceNum, const int32_t* value) {
    const ModuleExport e(DeviceNum, "CircuitReset [%d]: %s\n");
    return e.run(&DeviceContext::pCircuitReset, value != nullptr, kModuleCode,
                 [&](cCircuitReset& m) { return m.Write(value); });
}

}  // extern "C"

#endif

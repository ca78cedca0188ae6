/*
 * Writes a timing mode value to the demodulator register at byte offset dem_base x 4 + 112 and
 * keeps it in Mode. SetTimingMode refuses a null pointer.
 */
#include "timing/timing_mode.h"

#include "module/module_export.h"
#include "zando.h"

namespace zando {

int32_t cTimingMode::Write(const int32_t* value) {
    write(kBuild.dem_base * 4 + 112, static_cast<uint32_t>(*value));
    Mode = *value;
    return 0;
}

}  // namespace zando

using namespace zando;

extern "C" ZANDO_API int32_t SetTimingMode(uint8_t* DeviceNum, const int32_t* mode) {
    const ModuleExport e(DeviceNum, "SetTimingMode [%d]: %s\n");
    return e.run(&DeviceContext::pTimingMode, mode != nullptr, 1, [&](cTimingMode& m) { return m.Write(mode); });
}

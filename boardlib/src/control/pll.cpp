/*
 * cPLL writes the caller's word straight to the demodulator's PLL control register at Dem+88
 * through the access object and keeps it in LastValue; PLLControl exports that write through
 * ModuleExport.
 */
#include "control/pll.h"

#include "module/module_export.h"
#include "zando.h"

namespace zando {

int32_t cPLL::Control(const int32_t* value) {
    // A missing access object and a failed write both return code 2, each with its own text.
    if (!access()) return fail(2, "Не задан модуль интерфейса устройства");
    const uint32_t word = static_cast<uint32_t>(*value);
    if (access()->WritePort(kBuild.dem_base * 4 + kRegister, word) != 0) {
        return fail(2, "%s; %s", "Ошибка задания управления ФАПЧ", access()->ErrorText());
    }
    // LastValue changes only after a successful write.
    LastValue = word;
    return 0;
}

}  // namespace zando

using namespace zando;

extern "C" {

ZANDO_API int32_t PLLControl(uint8_t* DeviceNum, const int32_t* value) {
    const ModuleExport e(DeviceNum, "PLLControl [%d]: %s\n");
    return e.run(&DeviceContext::pPLL, value != nullptr, 2, [&](cPLL& m) { return m.Control(value); });
}

}  // extern "C"

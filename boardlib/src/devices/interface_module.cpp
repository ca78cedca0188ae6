/*
 * Reads the board's interface version and convertor flag from control-bank registers (cInterfaceE
 * reads the flag from the serial bank). From these it derives the PCB EEPROM address and the
 * convertor kind. A failed read counts as 0.
 */
#include "devices/interface_module.h"

#include "access/model.h"
#include "module/module_export.h"
#include "zando.h"

namespace zando {

namespace {
constexpr uint32_t kFpgaControl = 16;  // byte offsets in the control bank
constexpr uint32_t kFpgaStatus = 24;
}  // namespace

uint8_t cInterface::ConvertorFlag() {
    uint32_t value = 0;
    if (read(kBuild.ctrl_base * 4 + kFpgaControl, &value) != 0) return 0;
    return static_cast<uint8_t>((value >> 27) & 1u);
}

uint8_t cInterface::InterfaceVersion() {
    uint32_t value = 0;
    if (read(kBuild.ctrl_base * 4 + kFpgaStatus, &value) != 0) return 0;
    return static_cast<uint8_t>(value >> 24);
}

// Version 3, or 0 after a failed read, gives 0xA2; version 4 or more gives 0xA6.
uint16_t cInterface::PcbEepromAddress() { return InterfaceVersion() < 4 ? 0xA2 : 0xA6; }

uint8_t cInterface::ConvertorKind() {
    const uint8_t version = InterfaceVersion();
    const uint8_t flag = ConvertorFlag();
    // Version 1 with flag 1 gives 0; version 3 with flag 0 gives 2.
    if (version < 2) return flag == 1 ? 0 : 1;
    return flag == 1 ? 3 : 2;
}

uint8_t cInterfaceE::ConvertorFlag() {
    uint32_t value = 0;
    if (read(kBuild.aux_base * 4 + 0, &value) != 0) return 0;
    return static_cast<uint8_t>(value & 1u);
}

}  // namespace zando

using namespace zando;

extern "C" ZANDO_API int32_t GetInterfaceVersion(uint8_t* DeviceNum, uint32_t* out) {
    const ModuleExport e(DeviceNum, "GetInterfaceVersion [%d]: %s\n");
    cInterface* m = e.module(&DeviceContext::pInterface);
    if (!m || !out) return e.refuse();
    *out = m->InterfaceVersion();
    return 0;
}

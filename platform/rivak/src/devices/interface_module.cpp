/*
 * Answers reads of the registers the interface module shares with other meanings. On models M1 and
 * M it lays its bits over what was last written to the FPGA control and status registers. On model
 * E it answers the first serial-bank register on its own.
 */
#include "devices/interface_module.h"

namespace rivak {

InterfaceModule::InterfaceModule(RegisterBus& bus, uint32_t aux_index, Model model,
                                 const DeviceSettings& settings)
    : bus_(bus), version_(settings.interface_version), flag_(settings.convertor_flag ? 1 : 0) {
    if (model == Model::E) {
        bus.on_read(aux_index, &read_flag_e, this);
    } else {
        bus.on_read(kFpgaControl, &read_control, this);
        bus.on_read(kFpgaStatus, &read_status, this);
    }
}

uint32_t InterfaceModule::read_control(void* ctx, uint32_t index) {
    auto& m = *static_cast<InterfaceModule*>(ctx);
    // The written bit 27 is cleared so that only the flag shows there. flag_ is always 0 or 1.
    return (m.bus_.written(index) & ~(1u << 27)) | m.control_bits();
}

uint32_t InterfaceModule::read_status(void* ctx, uint32_t index) {
    auto& m = *static_cast<InterfaceModule*>(ctx);
    // The written bits 24-31 are dropped and replaced by the version.
    return (m.bus_.written(index) & 0x00FFFFFFu) | m.status_bits();
}

uint32_t InterfaceModule::read_flag_e(void* ctx, uint32_t) {
    auto& m = *static_cast<InterfaceModule*>(ctx);
    return m.flag_ | m.flag_register_bits_;
}

}  // namespace rivak

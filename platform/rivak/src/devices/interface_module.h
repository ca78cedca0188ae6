// The board's interface module as the library reads it: models M1 and M keep the interface
// version in bits 24-31 of the FPGA status register and the convertor flag in bit 27 of the FPGA
// control register (read); model E has the flag in bit 0 of the first register of the serial
// bank. The other bits of those registers belong to their other meanings: they read as latched.
#ifndef RIVAK_SRC_INTERFACE_MODULE_H
#define RIVAK_SRC_INTERFACE_MODULE_H

#include <cstdint>

#include "settings/device_settings.h"
#include "rivak/types.h"
#include "rivak/register_bus.h"

namespace rivak {

class InterfaceModule {
public:
    // Register indexes: the FPGA control and status registers of the control bank.
    static constexpr uint32_t kFpgaControl = 4, kFpgaStatus = 6;

    InterfaceModule(RegisterBus& bus, uint32_t aux_index, Model model, const DeviceSettings& settings);
    InterfaceModule(const InterfaceModule&) = delete;
    InterfaceModule& operator=(const InterfaceModule&) = delete;

    // What the interface module adds to the FPGA control and status registers (models M1, M),
    // for a device model that answers those registers itself.
    uint32_t control_bits() const { return static_cast<uint32_t>(flag_) << 27; }
    uint32_t status_bits() const { return static_cast<uint32_t>(version_) << 24; }
    // Model E: bits another device shows beside the flag (bit 0) in the first register of the
    // serial bank.
    void set_flag_register_bits(uint32_t bits) { flag_register_bits_ = bits & ~1u; }

private:
    static uint32_t read_control(void* ctx, uint32_t index);
    static uint32_t read_status(void* ctx, uint32_t index);
    static uint32_t read_flag_e(void* ctx, uint32_t index);

    RegisterBus& bus_;
    uint8_t version_;
    uint8_t flag_;
    uint32_t flag_register_bits_ = 0;
};

}  // namespace rivak

#endif

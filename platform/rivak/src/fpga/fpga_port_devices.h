// The devices behind a board's FPGA configuration ports, the demodulator's RAM table port and the
// ADC's serial port. Built with the board after the interface module (whose bits share the FPGA
// control and status registers), installed on its register bus, guarded by the board's lock.
#ifndef RIVAK_SRC_FPGA_PORT_DEVICES_H
#define RIVAK_SRC_FPGA_PORT_DEVICES_H

#include <memory>

#include "fpga/adc_model.h"
#include "fpga/fpga_config_model.h"
#include "settings/fpga_port_settings.h"
#include "fpga/ram_table_model.h"

namespace rivak {

class FpgaPortDevices {
public:
    FpgaPortDevices(RegisterBus& bus, Model model, const FpgaPortSettings& settings, const InterfaceModule& iface);
    FpgaPortDevices(const FpgaPortDevices&) = delete;
    FpgaPortDevices& operator=(const FpgaPortDevices&) = delete;

    RamTableModel ram;
    FpgaConfigModel fpga;
    AdcModel adc;
};

// The devices of a board of that model built from its section (defaults for what it leaves out;
// a section that fails validation gets all defaults).
std::unique_ptr<FpgaPortDevices> make_fpga_port_devices(RegisterBus& bus, Model model, const IniSection& section,
                                                        const InterfaceModule& iface);

}  // namespace rivak

#endif

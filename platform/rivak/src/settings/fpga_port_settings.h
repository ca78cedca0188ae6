// What a board's FPGA configuration, RAM table and ADC ports are made of, from the board's
// section of the board description file: FPGA.DEM.Fault, FPGA.DEC.Fault, FPGA.RS.Fault,
// FPGA.ReadyTime (us), ADC.Present, ADC.Id, ADC.Grade, ADC.Output.
#ifndef RIVAK_SRC_FPGA_PORT_SETTINGS_H
#define RIVAK_SRC_FPGA_PORT_SETTINGS_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "rivak/types.h"
#include "rivak/fpga_ports.h"
#include "rivak/ini_file.h"

namespace rivak {

struct FpgaPortSettings {
    std::array<FpgaFault, 3> faults{};  // by kind: DEM, DEC, RS
    uint32_t ready_us = 500;            // from a reset (models M1, M: its release) to ready
    AdcSettings adc;
};

// nullopt with the reason ("[Board0]: invalid <Key> (what it takes) '<value>'") when a key is
// malformed.
std::optional<FpgaPortSettings> fpga_port_settings(const IniSection& section, std::string& reason);

}  // namespace rivak

#endif

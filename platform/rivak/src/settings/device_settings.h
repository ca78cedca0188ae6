// What a board's devices are made of: the interface module's version and convertor flag, the
// I2C controller and the devices on its bus (module EEPROM, convertor EEPROM, temperature
// sensor), and the synthesizers. Taken from the board's section of the board description file,
// with realistic defaults per model for every key left out.
#ifndef RIVAK_SRC_DEVICE_SETTINGS_H
#define RIVAK_SRC_DEVICE_SETTINGS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rivak/types.h"
#include "rivak/devices.h"
#include "rivak/ini_file.h"

namespace rivak {

struct EepromSettings {
    bool present = true;
    uint8_t address = 0xA0;    // address byte for writing
    uint8_t index_bytes = 2;   // one- or two-byte addressing
    std::vector<uint8_t> memory;
};

struct SensorSettings {
    bool present = true;
    uint8_t pcb = 38;         // whole degrees
    uint8_t fpga_high = 41;   // whole degrees
    uint8_t fpga_low = 0x40;  // bits 7-6: quarters
};

struct SynthesizerSettings {
    SynthesizerFault fault = SynthesizerFault::None;
    uint32_t lock_us = 0;  // time from the last word to lock
};

struct DeviceSettings {
    uint8_t interface_version = 2;  // models M1, M (model E has no version register)
    uint8_t convertor_flag = 1;
    uint8_t convertor_type = 3;     // 0: none fitted; 2, 3, 4
    uint16_t i2c_prescaler = 82;    // what the controller holds from power-on
    I2CFault i2c_fault = I2CFault::None;
    EepromSettings module_eeprom;
    EepromSettings convertor_eeprom;
    SensorSettings sensor;
    SynthesizerSettings s_synthesizer;
    SynthesizerSettings l_synthesizer;
};

// The settings of a board of that model, index and slot from its section; nullopt with the
// reason ("invalid <Key> (what it takes) '<value>'") when a device key is malformed.
std::optional<DeviceSettings> device_settings(const IniSection& section, Model model, uint32_t slot,
                                              std::string& reason);

}  // namespace rivak

#endif

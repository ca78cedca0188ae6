// Every device a board carries behind its registers beyond the plain latches: the interface
// module, the I2C controller with the module EEPROM, the convertor EEPROM and the temperature
// sensor on its bus, and the synthesizers. Built with the board, installed on its register bus;
// guarded by the board's lock like the bus.
#ifndef RIVAK_SRC_BOARD_DEVICES_H
#define RIVAK_SRC_BOARD_DEVICES_H

#include <memory>
#include <string>

#include "settings/device_settings.h"
#include "devices/eeprom.h"
#include "devices/i2c_controller.h"
#include "devices/interface_module.h"
#include "devices/synthesizer_model.h"
#include "devices/temperature_sensor.h"

namespace rivak {

class Board;

class BoardDevices {
public:
    BoardDevices(RegisterBus& bus, Model model, const DeviceSettings& settings);
    BoardDevices(const BoardDevices&) = delete;
    BoardDevices& operator=(const BoardDevices&) = delete;

    I2CTarget& target(I2CDevice device);

    InterfaceModule interface_module;
    I2CController i2c;
    Eeprom module_eeprom;
    Eeprom convertor_eeprom;
    TemperatureSensor sensor;
    SynthesizerModel synthesizers;
};

// The devices of a board of that model built from its section (the defaults of the model for
// what the section leaves out; a section that fails validation gets all defaults).
std::unique_ptr<BoardDevices> make_board_devices(RegisterBus& bus, Model model, uint32_t slot,
                                                 const IniSection& section);

}  // namespace rivak

#endif

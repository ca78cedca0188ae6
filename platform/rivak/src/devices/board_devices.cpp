/*
 * Assembles the devices a board carries on its serial bank and exposes them to tests through
 * Devices. The constructor builds every device from one DeviceSettings, then attaches the three
 * I2C targets to the controller so that address bytes can find them. make_board_devices derives
 * those settings from an INI section. The Devices functions reach a board's BoardDevices by index
 * through with_board and query_board, either changing a device for a test or returning its state
 * by value.
 */
#include "devices/board_devices.h"
#include "base/bank_indexes.h"
#include "base/board_lock.h"

#include <mutex>

#include "rivak/board.h"
#include "rivak/devices.h"

namespace rivak {

// i2c keeps raw pointers to the three targets attached below. BoardDevices cannot be copied or
// moved, so those member addresses stay fixed for the object's life.
BoardDevices::BoardDevices(RegisterBus& bus, Model model, const DeviceSettings& s)
    : interface_module(bus, bank_indexes(model).aux, model, s),
      i2c(bus, bank_indexes(model).aux, model, s.i2c_prescaler, s.i2c_fault),
      module_eeprom(s.module_eeprom),
      convertor_eeprom(s.convertor_eeprom),
      sensor(s.sensor),
      synthesizers(bus, bank_indexes(model).aux, model, s) {
    i2c.attach(&module_eeprom);
    i2c.attach(&convertor_eeprom);
    i2c.attach(&sensor);
}

// Sensor, and any value outside the named cases, falls through to the sensor.
I2CTarget& BoardDevices::target(I2CDevice device) {
    switch (device) {
    case I2CDevice::ModuleEeprom: return module_eeprom;
    case I2CDevice::ConvertorEeprom: return convertor_eeprom;
    case I2CDevice::Sensor: break;
    }
    return sensor;
}

std::unique_ptr<BoardDevices> make_board_devices(RegisterBus& bus, Model model, uint32_t slot,
                                                 const IniSection& section) {
    std::string reason;
    auto settings = device_settings(section, model, slot, reason);
    // If validation fails, the settings are rebuilt from an empty section with the same name, so
    // every value takes the model's default. The dereference below requires this second call to
    // yield settings.
    if (!settings) settings = device_settings(IniSection(section.name()), model, slot, reason);
    return std::make_unique<BoardDevices>(bus, model, *settings);
}

// ---- Devices: the test face ----

namespace {
// fn receives the board's BoardDevices. Its result is dropped, and the bool comes from with_board.
template <class Fn>
bool with_devices(uint32_t index, Fn&& fn) {
    return with_board(index, [&](Board& board) { fn(board.devices()); });
}

// The value fn returns becomes the T inside query_board's optional.
template <class T, class Fn>
std::optional<T> query_devices(uint32_t index, Fn&& fn) {
    return query_board<T>(index, [&](Board& board) { return fn(board.devices()); });
}
}  // namespace

std::optional<I2CState> Devices::i2c(uint32_t board) {
    return query_devices<I2CState>(board, [](BoardDevices& d) { return d.i2c.state(); });
}

std::optional<SynthesizerState> Devices::s_synthesizer(uint32_t board) {
    return query_devices<SynthesizerState>(board, [](BoardDevices& d) { return d.synthesizers.s_state(); });
}

std::optional<SynthesizerState> Devices::l_synthesizer(uint32_t board) {
    return query_devices<SynthesizerState>(board, [](BoardDevices& d) { return d.synthesizers.l_state(); });
}

std::optional<FractionalState> Devices::fractional(uint32_t board) {
    return query_devices<FractionalState>(board, [](BoardDevices& d) { return d.synthesizers.fractional_state(); });
}

// Returns the sensor's whole 256-byte register array by value.
std::optional<std::array<uint8_t, 256>> Devices::sensor_registers(uint32_t board) {
    return query_devices<std::array<uint8_t, 256>>(board, [](BoardDevices& d) { return d.sensor.registers(); });
}

bool Devices::set_present(uint32_t board, I2CDevice device, bool present) {
    return with_devices(board, [&](BoardDevices& d) { d.target(device).set_present(present); });
}

bool Devices::set_busy(uint32_t board, I2CDevice device, uint32_t ms) {
    // The busy window ends ms milliseconds after the current board clock, so 5 gives
    // clock_seconds() + 0.005. Until then start() refuses the device's address.
    return with_devices(board, [&](BoardDevices& d) { d.target(device).set_busy_until(clock_seconds() + ms * 1e-3); });
}

bool Devices::set_sensor_register(uint32_t board, uint8_t reg, uint8_t value) {
    // reg is a uint8_t, so every value it can hold falls inside the 256 registers.
    return with_devices(board, [&](BoardDevices& d) { d.sensor.registers()[reg] = value; });
}

// Setting a fault also clears a hang left by CommandHangs. After that, only the bit time still
// owed keeps the controller busy.
bool Devices::set_i2c_fault(uint32_t board, I2CFault fault) {
    return with_devices(board, [&](BoardDevices& d) { d.i2c.set_fault(fault); });
}

bool Devices::set_s_synthesizer_fault(uint32_t board, SynthesizerFault fault) {
    return with_devices(board, [&](BoardDevices& d) { d.synthesizers.set_s_fault(fault); });
}

bool Devices::set_l_synthesizer_fault(uint32_t board, SynthesizerFault fault) {
    return with_devices(board, [&](BoardDevices& d) { d.synthesizers.set_l_fault(fault); });
}

}  // namespace rivak

// The board's temperature sensor on the I2C bus: a register file behind a pointer. A write
// transfer sets the pointer and may write the register; a read transfer returns the register
// the pointer names. 0x00 holds the board temperature, 0x01 and 0x10 the FPGA's (whole degrees,
// then quarters in bits 7-6).
#ifndef RIVAK_SRC_TEMPERATURE_SENSOR_H
#define RIVAK_SRC_TEMPERATURE_SENSOR_H

#include <array>
#include <cstdint>

#include "settings/device_settings.h"
#include "devices/i2c_controller.h"

namespace rivak {

class TemperatureSensor final : public I2CTarget {
public:
    static constexpr uint8_t kAddress = 0x98;
    static constexpr uint8_t kPcb = 0x00, kFpgaHigh = 0x01, kFpgaLow = 0x10;

    explicit TemperatureSensor(const SensorSettings& settings);

    bool write(uint8_t byte) override;
    uint8_t read(bool ack) override;

    std::array<uint8_t, 256>& registers() { return registers_; }

private:
    void begin(bool read) override;

    std::array<uint8_t, 256> registers_{};
    uint8_t pointer_ = 0;
    bool pointer_set_ = false;
};

}  // namespace rivak

#endif

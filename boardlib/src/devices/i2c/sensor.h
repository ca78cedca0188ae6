// cSensor: the temperature sensor on the I2C bus, giving the board's (PCB) and the FPGA's
// temperature.
#ifndef ZANDO_SENSOR_H
#define ZANDO_SENSOR_H

#include <cstdint>

#include "devices/i2c/i2c_bus.h"

namespace zando {

class cSensor : public cI2CBus {
public:
    static constexpr uint8_t kPcbRegister = 0x00;
    static constexpr uint8_t kFpgaHighRegister = 0x01;
    static constexpr uint8_t kFpgaLowRegister = 0x10;

    // Writes the sensor's set-up; a sensor that does not answer keeps its text and the device
    // open goes on.
    explicit cSensor(cRIVAK* access);

    int32_t WriteRegister(const uint8_t* reg, const uint8_t* value);
    int32_t ReadRegister(const uint8_t* reg, const uint8_t* more, uint8_t* out);
    int32_t Configure(const uint8_t* value);
    int32_t PcbTemperature(float* degrees);
    int32_t FpgaTemperature(float* degrees);

    uint32_t Address = 0x98;  // address byte for writing
};

}  // namespace zando

#endif

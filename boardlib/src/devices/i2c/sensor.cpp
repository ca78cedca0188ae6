/*
 * Reads the board and FPGA temperatures from a sensor at address byte 0x98. A register is written
 * as start, register, value, stop. A register is read by writing its number, stopping, then
 * starting a one-byte read. Construction writes three set-up registers, and the exports read
 * through the device's cSensor.
 */
#include "devices/i2c/sensor.h"

#include "module/module_export.h"
#include "zando.h"

namespace zando {

cSensor::cSensor(cRIVAK* access) : cI2CBus(access) {
    const uint8_t set_up = 0x55;
    // The result is dropped, so construction goes on when the sensor does not answer.
    Configure(&set_up);
}

int32_t cSensor::WriteRegister(const uint8_t* reg, const uint8_t* value) {
    if (int32_t r = I2CStart(&Address, &kI2CWriteDirection); r != 0) return r;
    if (int32_t r = I2CWrite(reg); r != 0) return r;
    if (int32_t r = I2CWrite(value); r != 0) return r;
    return Stop();
}

int32_t cSensor::ReadRegister(const uint8_t* reg, const uint8_t* more, uint8_t* out) {
    if (int32_t r = I2CStart(&Address, &kI2CWriteDirection); r != 0) return r;
    if (int32_t r = I2CWrite(reg); r != 0) return r;
    // The Stop result is not checked; the read start that follows is.
    Stop();
    if (int32_t r = I2CStart(&Address, &kI2CReadDirection); r != 0) return r;
    if (int32_t r = I2CRead(*more, out); r != 0) return r;
    return Stop();
}

int32_t cSensor::Configure(const uint8_t* value) {
    struct Step {
        uint8_t reg, value;
    };
    // Written in this order, stopping at the first failure; the argument goes to register 0x0D.
    const Step steps[] = {{0x0A, 7}, {0x0D, *value}, {0x22, 0x82}};
    for (const Step& s : steps) {
        if (int32_t r = WriteRegister(&s.reg, &s.value); r != 0) return r;
    }
    return 0;
}

int32_t cSensor::PcbTemperature(float* degrees) {
    const uint8_t last = 0;
    uint8_t value = 0;
    if (int32_t r = ReadRegister(&kPcbRegister, &last, &value); r != 0) return r;
    *degrees = static_cast<float>(value);
    return 0;
}

int32_t cSensor::FpgaTemperature(float* degrees) {
    const uint8_t last = 0;
    uint8_t high = 0, low = 0;
    if (int32_t r = ReadRegister(&kFpgaHighRegister, &last, &high); r != 0) return r;
    if (int32_t r = ReadRegister(&kFpgaLowRegister, &last, &low); r != 0) return r;
    // Bits 7-6 of the low byte are quarters of a degree.
    *degrees = static_cast<float>((high * 256 + (low & 0xC0)) / 256.0);
    return 0;
}

}  // namespace zando

using namespace zando;

extern "C" {

ZANDO_API int32_t GetPCBTemperature(uint8_t* DeviceNum, float* degrees) {
    const ModuleExport e(DeviceNum, "GetPCBTemperature [%d]: %s\n");
    return e.run(&DeviceContext::pSensor, degrees != nullptr, 1,
                 [&](cSensor& m) { return m.PcbTemperature(degrees); });
}

ZANDO_API int32_t GetFPGATemperature(uint8_t* DeviceNum, float* degrees) {
    const ModuleExport e(DeviceNum, "GetFPGATemperature [%d]: %s\n");
    return e.run(&DeviceContext::pSensor, degrees != nullptr, 1,
                 [&](cSensor& m) { return m.FpgaTemperature(degrees); });
}

}  // extern "C"

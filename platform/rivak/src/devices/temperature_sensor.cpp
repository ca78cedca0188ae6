/*
 * Serves the sensor's I2C transfers: a write transfer's first byte sets the pointer, later bytes
 * store into non-temperature registers, and reads return the register named.
 */
#include "devices/temperature_sensor.h"

namespace rivak {

TemperatureSensor::TemperatureSensor(const SensorSettings& settings)
    : I2CTarget(kAddress, settings.present) {
    registers_[kPcb] = settings.pcb;
    registers_[kFpgaHigh] = settings.fpga_high;
    registers_[kFpgaLow] = settings.fpga_low;
}

void TemperatureSensor::begin(bool read) {
    // A read transfer keeps the pointer, so repeated reads return one register.
    if (!read) pointer_set_ = false;
}

bool TemperatureSensor::write(uint8_t byte) {
    if (!pointer_set_) {
        pointer_ = byte;
        pointer_set_ = true;
        return true;
    }
    // The temperatures are measured, not written.
    if (pointer_ == kPcb || pointer_ == kFpgaHigh || pointer_ == kFpgaLow) return false;
    registers_[pointer_] = byte;
    return true;
}

uint8_t TemperatureSensor::read(bool) { return registers_[pointer_]; }

}  // namespace rivak

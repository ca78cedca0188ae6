// A serial EEPROM on the I2C bus: a write transfer sets its address pointer (one or two index
// bytes, most significant first) and may go on with data bytes; a read transfer returns bytes
// from the pointer on. After a stop that ends a write of data it is busy with its internal write
// cycle and does not acknowledge its address.
#ifndef RIVAK_SRC_EEPROM_H
#define RIVAK_SRC_EEPROM_H

#include <cstdint>
#include <vector>

#include "settings/device_settings.h"
#include "devices/i2c_controller.h"

namespace rivak {

class Eeprom final : public I2CTarget {
public:
    static constexpr double kWriteCycle = 0.005;  // seconds

    explicit Eeprom(EepromSettings settings);

    bool write(uint8_t byte) override;
    uint8_t read(bool ack) override;
    void stop(double now) override;

    const std::vector<uint8_t>& memory() const { return memory_; }

private:
    void begin(bool read) override;

    uint8_t index_bytes_;
    std::vector<uint8_t> memory_;
    uint32_t pointer_ = 0;
    uint8_t index_received_ = 0;
    bool wrote_data_ = false;
};

}  // namespace rivak

#endif

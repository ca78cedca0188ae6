/*
 * Models the EEPROM's side of the I2C byte protocol. begin restarts index collection on writes,
 * write fills the pointer and then memory, read walks memory, and stop arms the write cycle during
 * which start refuses the address.
 */
#include "devices/eeprom.h"

namespace rivak {

Eeprom::Eeprom(EepromSettings settings)
    : I2CTarget(settings.address, settings.present),
      index_bytes_(settings.index_bytes),
      memory_(std::move(settings.memory)) {
    // Given no contents, the device is 256 bytes of 0xFF.
    if (memory_.empty()) memory_.assign(256, 0xFF);
}

void Eeprom::begin(bool read) {
    // A read goes on from the pointer; a write starts with the index anew.
    if (!read) {
        index_received_ = 0;
        wrote_data_ = false;
    }
}

bool Eeprom::write(uint8_t byte) {
    if (index_received_ < index_bytes_) {
        // Example with two index bytes on 256 bytes: 0x01 sets the pointer to 1, then 0x23 gives
        // 0x123, which is reduced to 0x23.
        pointer_ = index_received_ == 0 ? byte : (pointer_ << 8) | byte;
        pointer_ %= memory_.size();
        ++index_received_;
        return true;
    }
    memory_[pointer_] = byte;
    pointer_ = (pointer_ + 1) % memory_.size();
    wrote_data_ = true;
    return true;
}

uint8_t Eeprom::read(bool) {
    const uint8_t byte = memory_[pointer_];
    pointer_ = (pointer_ + 1) % memory_.size();
    return byte;
}

void Eeprom::stop(double now) {
    if (wrote_data_) busy_until_ = now + kWriteCycle;
    wrote_data_ = false;
}

}  // namespace rivak

// cI2CBus: the board's I2C bus master (prescaler, control/status and command registers of the
// serial bank), and cFlash: an EEPROM on that bus, read by byte, word and four-byte transfers.
#ifndef ZANDO_I2C_BUS_H
#define ZANDO_I2C_BUS_H

#include <cstdint>

#include "module/common_module.h"
#include "access/model.h"

namespace zando {

// Command register operations (bits 8-9) and the byte values that complete them.
inline constexpr uint32_t kI2CCommandStart = 0x000;
inline constexpr uint32_t kI2CCommandWrite = 0x100;
inline constexpr uint32_t kI2CCommandReadAck = 0x200;
inline constexpr uint32_t kI2CCommandReadLast = 0x2FF;
inline constexpr uint32_t kI2CCommandStop = 0x300;
// Status bits.
inline constexpr uint32_t kI2CStatusBusy = 0x01;
inline constexpr uint32_t kI2CStatusNoAck = 0x80;
// Control values.
inline constexpr uint32_t kI2CDisable = 0x00;
inline constexpr uint32_t kI2CEnable = 0x80;
// Address byte direction.
inline constexpr uint8_t kI2CWriteDirection = 0;
inline constexpr uint8_t kI2CReadDirection = 1;

// Byte offsets of the bus registers in the serial bank.
struct I2CRegisterOffsets {
    uint32_t prescale, control, command;
};
inline constexpr I2CRegisterOffsets kI2COffsets =
    kModelE ? I2CRegisterOffsets{32, 36, 44} : I2CRegisterOffsets{96, 100, 108};

// Whether some bus object of this process has programmed the prescaler (for tests of the
// process-wide rule only).
bool i2c_prescaler_programmed();

class cI2CBus : public cCommonModule {
public:
    static constexpr double kDefaultClock = 100000.0;
    static constexpr double kReferenceClock = 33000000.0;
    static constexpr double kTimeout = 0.1;  // seconds

    explicit cI2CBus(cRIVAK* access);

    int32_t SetClock(const double* hz);
    int32_t InitRegisters();
    // 0 ready (noAck := the status's no-acknowledge bit), 1 still busy after 0.1 s.
    int32_t WaitReady(uint8_t* noAck);
    int32_t Stop();
    int32_t I2CStart(const uint32_t* addressWord, const uint8_t* direction);
    int32_t I2CRead(uint8_t more, uint8_t* out);
    int32_t I2CWrite(const uint8_t* byte);

    double BusClock() const { return bus_clock_; }

protected:
    double bus_clock_ = 0.0;
    uint32_t PrescaleReg = 0;
    uint32_t ControlReg = 0;
    uint32_t CommandReg = 0;
    uint32_t DataReg = 0;
    uint32_t StatusReg = 0;
    double DefaultClock = kDefaultClock;
    double ReferenceClock = kReferenceClock;

private:
    int32_t command(uint32_t value) { return write(CommandReg, value); }
};

// An EEPROM on the bus. The index of a transfer is sent high byte first when it is two bytes
// wide.
class cFlash : public cI2CBus {
public:
    int32_t SelectIndex(uint16_t index, uint8_t width);
    int32_t ReadByte(uint16_t index, uint8_t width, uint8_t more, uint8_t* out);
    int32_t ReadWord(uint16_t index, uint8_t width, uint16_t* out);

    uint32_t Address = 0;  // address byte for writing; reads start at Address + 1

protected:
    explicit cFlash(cRIVAK* access) : cI2CBus(access) {}
    // Four bytes from index (two-byte index), most significant first, read through address_copy.
    int32_t ReadLong(uint16_t index, uint16_t address_copy, uint32_t* out);
};

}  // namespace zando

#endif

// cEepromPCB: the module EEPROM (version, serial number, gain reference, preselector voltage
// limits). cEepromLConv: the L-band convertor's EEPROM (serial number, version, preselector
// voltage table). Nothing is cached: every read goes to the EEPROM.
#ifndef ZANDO_EEPROM_H
#define ZANDO_EEPROM_H

#include <cstddef>
#include <cstdint>
#include <span>

#include "devices/i2c/i2c_bus.h"
#include "devices/interface_module.h"

namespace zando {

// Serial number and version texts: "%.10d" of a signed 32-bit number needs 11 characters.
inline constexpr std::size_t kIdTextSize = 12;
using IdText = std::span<char, kIdTextSize>;

class cEepromPCB : public cFlash {
public:
    static constexpr uint16_t kVersionIndex = 0;
    static constexpr uint16_t kGainIndex = 16;
    static constexpr uint16_t kSerialIndex = 256;

    cEepromPCB(cRIVAK* access, cInterface& iface);

    int32_t Version(IdText out);
    int32_t SerialNumber(IdText out);
    int32_t GainReference(double* out);
    int32_t PreselectorMax(uint8_t band, double* volts);
    int32_t PreselectorMin(uint8_t band, double* volts);

    uint16_t AddressCopy = 0;
    uint8_t Layout = 0;  // kept for the board's layout generation; nothing reads it
};

class cEepromLConv : public cFlash {
public:
    static constexpr uint16_t kSerialIndex = 128;
    static constexpr uint16_t kVersionIndex = 132;

    cEepromLConv(cRIVAK* access, cInterface& iface);

    virtual int32_t SerialNumber(IdText out);
    virtual int32_t Version(IdText out);
    // Type 2: tenths of a volt of band b (from 1) at grid point p.
    int32_t TableByte(uint8_t band, uint32_t point, uint8_t* out);
    // Types 3 and 4: volts at grid point p (stored in thousandths).
    int32_t TableWord(uint32_t point, double* volts);

    uint16_t AddressCopy = 0;
};

}  // namespace zando

#endif

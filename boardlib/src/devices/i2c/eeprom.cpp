/*
 * Reads identification and calibration data from two EEPROMs over the I2C bus. Each accessor takes
 * its address fields from the interface module when it is built and reads through cFlash's byte,
 * word and four-byte transfers. Text results are first filled with a placeholder, so a failed read
 * leaves that text in place and returns the transfer's code. The exports run the module EEPROM
 * reads on the device's cEepromPCB.
 */
#include "devices/i2c/eeprom.h"

#include <cstdio>

#include "module/module_export.h"
#include "access/stopwatch.h"
#include "zando.h"

namespace zando {

namespace {
constexpr const char* kNotAvailable = "Н/Д";

void put_text(IdText out, const char* text) { std::snprintf(out.data(), out.size(), "%s", text); }
void put_serial(IdText out, uint32_t serial) {
    // Zero-padded to ten digits through a signed cast: 42 gives "0000000042", and 0xFFFFFFFF gives
    // "-0000000001", which still fits the 12-character text.
    std::snprintf(out.data(), out.size(), "%.10d", static_cast<int32_t>(serial));
}
// At least two digits: 5 gives "05".
void put_version(IdText out, uint8_t version) { std::snprintf(out.data(), out.size(), "%.2d", version); }
}  // namespace

// ---- cEepromPCB ----

cEepromPCB::cEepromPCB(cRIVAK* access, cInterface& iface) : cFlash(access) {
    // AddressCopy, which the serial number read uses, is the same address narrowed to 16 bits.
    Address = iface.PcbEepromAddress();
    AddressCopy = static_cast<uint16_t>(Address);
    Layout = iface.EepromLayout();
}

int32_t cEepromPCB::Version(IdText out) {
    put_text(out, "n/a");
    uint8_t version = 0;
    if (int32_t r = ReadByte(kVersionIndex, 2, 0, &version); r != 0) return r;
    put_version(out, version);
    return 0;
}

int32_t cEepromPCB::SerialNumber(IdText out) {
    put_text(out, kNotAvailable);
    uint32_t serial = 0;
    if (int32_t r = ReadLong(kSerialIndex, AddressCopy, &serial); r != 0) return r;
    put_serial(out, serial);
    return 0;
}

int32_t cEepromPCB::GainReference(double* out) {
    uint8_t byte = 0;
    if (int32_t r = ReadByte(kGainIndex, 2, 0, &byte); r != 0) return r;
    *out = static_cast<int8_t>(byte) / 10.0;
    return 0;
}

int32_t cEepromPCB::PreselectorMax(uint8_t band, double* volts) {
    uint16_t word = 0;
    // Two-byte index 2*band, so band 1 reads index 2; a stored 1250 gives 12.50 V.
    if (int32_t r = ReadWord(static_cast<uint16_t>(2 * band), 2, &word); r != 0) return r;
    // 0xFFFF marks a word that was never written.
    if (word == 0xFFFF) return fail(-10, "максимальное напряжение преселектора не записано");
    *volts = word / 100.0;
    return 0;
}

int32_t cEepromPCB::PreselectorMin(uint8_t band, double* volts) {
    uint16_t word = 0;
    if (int32_t r = ReadWord(static_cast<uint16_t>(2 * band + 4), 2, &word); r != 0) return r;
    *volts = static_cast<int16_t>(word) / 100.0;
    return 0;
}

// ---- cEepromLConv ----

cEepromLConv::cEepromLConv(cRIVAK* access, cInterface& iface) : cFlash(access) {
    Address = iface.LConvEepromAddress();
    AddressCopy = iface.LConvEepromAddress();
}

int32_t cEepromLConv::SerialNumber(IdText out) {
    put_text(out, kNotAvailable);
    uint32_t serial = 0;
    if (int32_t r = ReadLong(kSerialIndex, AddressCopy, &serial); r != 0) return r;
    put_serial(out, serial);
    return 0;
}

int32_t cEepromLConv::Version(IdText out) {
    put_text(out, kNotAvailable);
    uint8_t version = 0;
    if (int32_t r = ReadByte(kVersionIndex, 2, 0, &version); r != 0) return r;
    put_version(out, version);
    return 0;
}

int32_t cEepromLConv::TableByte(uint8_t band, uint32_t point, uint8_t* out) {
    // One-byte index: point 3 of band 2 is byte 13.
    return ReadByte(static_cast<uint16_t>(4 * point + band - 1), 1, 0, out);
}

int32_t cEepromLConv::TableWord(uint32_t point, double* volts) {
    uint8_t high = 0, low = 0;
    if (int32_t r = ReadByte(static_cast<uint16_t>(4 * point), 2, 0, &high); r != 0) return r;
    pause_ms(10);
    if (int32_t r = ReadByte(static_cast<uint16_t>(4 * point + 1), 2, 0, &low); r != 0) return r;
    pause_ms(10);
    *volts = (high * 256 + low) / 1000.0;
    return 0;
}

}  // namespace zando

using namespace zando;

namespace {

// The two module EEPROM exports: read failures are 1.
template <class Read>
int32_t module_eeprom_text(const uint8_t* dev, char* out, const char* format, Read read) {
    const ModuleExport e(dev, format);
    // out is taken as a 12-character text, so callers must pass at least that much room.
    return e.run(&DeviceContext::pEepromPCB, out != nullptr, 1,
                 [&](cEepromPCB& m) { return read(m, IdText(out, kIdTextSize)); });
}

}  // namespace

extern "C" {

ZANDO_API int32_t GetModuleSerialNumber(uint8_t* DeviceNum, char* out) {
    return module_eeprom_text(DeviceNum, out, "GetModuleSerialNumber [%d]: %s\n",
                              [](cEepromPCB& m, IdText t) { return m.SerialNumber(t); });
}

ZANDO_API int32_t GetModuleVersion(uint8_t* DeviceNum, char* out) {
    return module_eeprom_text(DeviceNum, out, "GetModuleVersion [%d]: %s\n",
                              [](cEepromPCB& m, IdText t) { return m.Version(t); });
}

}  // extern "C"

/*
 * Drives the board's I2C master through its registers. Construction programs the bus clock once
 * per process, and WaitReady polls the busy bit. I2CStart, I2CRead, I2CWrite and Stop each issue
 * one command-register operation. cFlash builds EEPROM reads from these: SelectIndex writes the
 * index, a read-direction start follows, then one, two or four bytes are read and the bus is
 * stopped. Each step returns the first nonzero code of the steps it calls.
 */
#include "devices/i2c/i2c_bus.h"

#include "access/stopwatch.h"

namespace zando {

namespace {
// Set once the prescaler has been programmed: the first bus object of the process does it, and
// every later one, of any device, leaves the bus registers as they are.
bool g_prescaler_programmed = false;

constexpr const char* kNotReady = "нет готовности шины I2C";
constexpr const char* kNoAnswer = "нет ответа шины I2C";
constexpr const char* kNotReadyAfterWrite = "нет готовности шины I2C после записи";
}  // namespace

bool i2c_prescaler_programmed() { return g_prescaler_programmed; }

cI2CBus::cI2CBus(cRIVAK* access) : cCommonModule(access) {
    bus_clock_ = 0.0;
    InitRegisters();
}

int32_t cI2CBus::InitRegisters() {
    // The base is a word index; multiplying by 4 gives the byte address that the offsets are added
    // to.
    const uint32_t aux = kBuild.aux_base * 4;
    PrescaleReg = aux + kI2COffsets.prescale;
    ControlReg = aux + kI2COffsets.control;
    CommandReg = aux + kI2COffsets.command;
    // Data and status are read at the same addresses that prescale and control are written at.
    DataReg = PrescaleReg;
    StatusReg = ControlReg;
    DefaultClock = kDefaultClock;
    ReferenceClock = kReferenceClock;
    return SetClock(&DefaultClock);
}

int32_t cI2CBus::SetClock(const double* hz) {
    // A null or zero clock means 100 kHz; the value is stored before the process-wide check.
    bus_clock_ = (hz == nullptr || *hz == 0.0) ? kDefaultClock : *hz;
    if (g_prescaler_programmed) return 0;
    // Adding 0.5 before the truncating cast rounds: 33 MHz at 100 kHz gives 82.5 - 1 + 0.5 = 82.
    double prescale = ReferenceClock / (4.0 * bus_clock_) - 1.0 + 0.5;
    // The register is 16 bits wide; a clock outside what it can divide is held to its ends.
    if (!(prescale >= 0.0)) prescale = 0.0;
    if (prescale > 65535.0) prescale = 65535.0;
    // The prescaler is written while the core is disabled, and the core is enabled after it.
    write(ControlReg, kI2CDisable);
    write(PrescaleReg, static_cast<uint32_t>(prescale));
    write(ControlReg, kI2CEnable);
    g_prescaler_programmed = true;
    return 0;
}

int32_t cI2CBus::WaitReady(uint8_t* noAck) {
    Stopwatch watch;
    watch.Init();
    watch.Start();
    for (;;) {
        uint32_t status = 0;
        // A board that cannot be read never gets ready; no point polling it for 0.1 s.
        if (read(StatusReg, &status) != 0) return 1;
        const double elapsed = watch.Elapsed();
        if ((status & kI2CStatusBusy) == 0) {
            // The bit is copied as 0x80, not 1, so callers test it for nonzero.
            if (noAck) *noAck = static_cast<uint8_t>(status & kI2CStatusNoAck);
            return 0;
        }
        if (elapsed >= kTimeout) return 1;
    }
}

int32_t cI2CBus::Stop() {
    command(kI2CCommandStop);
    return 0;
}

int32_t cI2CBus::I2CStart(const uint32_t* addressWord, const uint8_t* direction) {
    uint8_t no_ack = 0;
    if (WaitReady(&no_ack) != 0) return fail(1, "I2CStart: %s", kNotReady);
    Stopwatch watch;
    watch.Init();
    watch.Start();
    double noted = 0.0;
    do {
        // A device busy with its internal write cycle does not acknowledge: address it again.
        command(kI2CCommandStart | ((*addressWord + *direction) & 0xFFu));
        noted = watch.Elapsed();
        if (WaitReady(&no_ack) != 0) return fail(2, "I2CStart: %s", kNoAnswer);
        if (no_ack == 0) return 0;
    } while (noted < kTimeout);
    Stop();
    return fail(3, "I2CStart: %s", kNotReadyAfterWrite);
}

int32_t cI2CBus::I2CRead(uint8_t more, uint8_t* out) {
    // A nonzero more acknowledges the byte so that another can follow; 0 marks the last byte.
    command(more != 0 ? kI2CCommandReadAck : kI2CCommandReadLast);
    if (WaitReady(nullptr) != 0) return fail(1, "I2CRead: %s", kNotReady);
    uint32_t data = 0;
    if (read(DataReg, &data) != 0) return fail(1, "I2CRead: %s", kNotReady);
    *out = static_cast<uint8_t>(data & 0xFFu);
    return 0;
}

int32_t cI2CBus::I2CWrite(const uint8_t* byte) {
    // The byte rides in the low bits: 0x5A becomes 0x15A.
    command(kI2CCommandWrite + *byte);
    uint8_t no_ack = 0;
    if (WaitReady(&no_ack) != 0) return fail(1, "I2CWrite: %s", kNotReady);
    if (no_ack != 0) {
        Stop();
        return fail(2, "I2CWrite: %s", kNoAnswer);
    }
    return 0;
}

// ---- cFlash ----

int32_t cFlash::SelectIndex(uint16_t index, uint8_t width) {
    const uint8_t high = static_cast<uint8_t>(index >> 8);
    const uint8_t low = static_cast<uint8_t>(index & 0xFFu);
    if (int32_t r = I2CStart(&Address, &kI2CWriteDirection); r != 0) return r;
    // Width 2 sends the high byte first, so index 256 goes out as 0x01 then 0x00; width 1 sends
    // only the low byte.
    if (width == 2) {
        if (int32_t r = I2CWrite(&high); r != 0) return r;
    }
    if (int32_t r = I2CWrite(&low); r != 0) return r;
    return Stop();
}

int32_t cFlash::ReadByte(uint16_t index, uint8_t width, uint8_t more, uint8_t* out) {
    if (int32_t r = SelectIndex(index, width); r != 0) return r;
    pause_ms(10);
    if (int32_t r = I2CStart(&Address, &kI2CReadDirection); r != 0) return r;
    pause_ms(10);
    if (int32_t r = I2CRead(more, out); r != 0) return r;
    pause_ms(10);
    return Stop();
}

int32_t cFlash::ReadWord(uint16_t index, uint8_t width, uint16_t* out) {
    if (int32_t r = SelectIndex(index, width); r != 0) return r;
    if (int32_t r = I2CStart(&Address, &kI2CReadDirection); r != 0) return r;
    uint8_t high = 0, low = 0;
    // The first byte is acknowledged and the second ends the read: 0x12 then 0x34 gives 0x1234.
    if (int32_t r = I2CRead(1, &high); r != 0) return r;
    if (int32_t r = I2CRead(0, &low); r != 0) return r;
    Stop();
    *out = static_cast<uint16_t>(high * 256u + low);
    return 0;
}

int32_t cFlash::ReadLong(uint16_t index, uint16_t address_copy, uint32_t* out) {
    if (int32_t r = SelectIndex(index, 2); r != 0) return r;
    const uint32_t address = address_copy;
    // The index is written at Address, but the read starts at address_copy.
    if (int32_t r = I2CStart(&address, &kI2CReadDirection); r != 0) return r;
    uint32_t value = 0;
    int32_t result = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t byte = 0;
        // Three acknowledged bytes, then a last one: 00 00 30 39 gives 12345.
        result = I2CRead(i < 3 ? 1 : 0, &byte);
        if (result != 0) break;
        value = (value << 8) | byte;
    }
    Stop();  // after every started read, also a failed one
    if (result == 0) *out = value;
    return result;
}

}  // namespace zando

/*
 * Configures the sampling converter by driving its serial control port one bit at a time. Frame
 * marks the start, the data phase and the end of a transfer, and Bit clocks one bit. ReadRegister
 * samples the converter's output from whichever status register DataInRegister names. Load and
 * LoadMulti choose that register and then run SetUp, which resets the converter, checks its
 * identifier and speed grade, and writes its output mode; the exports run these on the device's
 * ADC module.
 */
#include "devices/adc.h"

#include "access/model.h"
#include "module/module_export.h"
#include "access/stopwatch.h"
#include "zando.h"

namespace zando {

namespace {
constexpr uint32_t kFrameRegister = kDem + 152;
constexpr uint32_t kBitRegister = kDem + 156;
constexpr uint32_t kStatusA = kDem + 24;
constexpr uint32_t kStatusB = kDem + 384;
constexpr uint32_t kStatusWord = kDem + 32;
constexpr uint32_t kSerialOutBit = 0x4000;

// Frame register values.
constexpr uint32_t kFrameStart = 3;
constexpr uint32_t kFrameData = 1;
constexpr uint32_t kFrameEnd = 0;
constexpr uint32_t kFrameReset = 4;

constexpr uint16_t kReadFlag = 0x8000;
constexpr uint16_t kChipId = 0x01;
constexpr uint16_t kChipGrade = 0x02;
constexpr uint16_t kOutputMode = 0x14;
constexpr uint16_t kDeviceUpdate = 0xFF;
constexpr uint8_t kExpectedId = 12;
constexpr uint8_t kGradeMask = 0x18;
constexpr uint8_t kFastestGrade = 8;
}  // namespace

cADC::cADC(cRIVAK* access) : cCommonModule(access), DataInRegister(kStatusA) {}

// Register results are not looked at: the identifier check is what tells a converter that
// cannot be reached.
void cADC::Frame(uint32_t value) { access()->WritePort(kFrameRegister, value); }
void cADC::Bit(uint32_t value) { access()->WritePort(kBitRegister, value); }

void cADC::WriteRegister(uint16_t address, uint8_t data) {
    Frame(kFrameStart);
    // The 16-bit address goes out most significant bit first, then the 8 data bits.
    for (int n = 15; n >= 0; --n) Bit((address >> n) & 1u);
    for (int n = 7; n >= 0; --n) Bit((data >> n) & 1u);
    Frame(kFrameEnd);
}

uint8_t cADC::ReadRegister(uint16_t address) {
    // Bit 15 set marks a read: address 0x01 goes out as 0x8001.
    const uint16_t word = address | kReadFlag;
    Frame(kFrameStart);
    for (int n = 15; n >= 0; --n) Bit((word >> n) & 1u);
    Frame(kFrameData);
    uint8_t result = 0;
    // Bits arrive most significant first: a set bit 14 in the status word puts a 1 at position n,
    // so identifier 12 arrives as 00001100.
    for (int n = 7; n >= 0; --n) {
        uint32_t status = 0;
        access()->ReadPort(DataInRegister, &status);  // the bit is there before the clock
        if ((status & kSerialOutBit) != 0) result = static_cast<uint8_t>(result | (1u << n));
        Bit(0);
    }
    Frame(kFrameEnd);
    return result;
}

int32_t cADC::SetUp() {
    Frame(kFrameReset);
    Frame(kFrameEnd);
    pause_ms(10);
    if (ReadRegister(kChipId) != kExpectedId) return fail(1, "%s", "АЦП не найден");
    // Only grades 0 and 8 pass the masked test; 0x10 and 0x18 return 2.
    if ((ReadRegister(kChipGrade) & kGradeMask) > kFastestGrade) return fail(2, "%s", "Неверная скорость АЦП");
    // The output mode is written only after both checks, and register 0xFF is written 10 ms after
    // it.
    WriteRegister(kOutputMode, 1);
    pause_ms(10);
    WriteRegister(kDeviceUpdate, 1);
    return 0;
}

int32_t cADC::Load() {
    // Set before SetUp because ReadRegister samples this register.
    DataInRegister = kStatusA;
    return SetUp();
}

int32_t cADC::LoadMulti() {
    DataInRegister = kStatusB;
    return SetUp();
}

uint32_t cADC::OverflowCount() {
    uint32_t status = 0;
    access()->ReadPort(kStatusWord, &status);
    // Status 0x00001234 gives 0x12, that is 18.
    return (status >> 8) & 0xFFu;
}

}  // namespace zando

using namespace zando;

extern "C" {

ZANDO_API int32_t ADCLoad(uint8_t* DeviceNum) {
    const ModuleExport e(DeviceNum, "ADCLoad [%d]: %s\n");
    return e.run(&DeviceContext::pADC, true, 2, [](cADC& m) { return m.Load(); });
}

ZANDO_API int32_t ADCLoadMulti(uint8_t* DeviceNum) {
    const ModuleExport e(DeviceNum, "ADCLoadMulti [%d]: %s\n");
    return e.run(&DeviceContext::pADC, true, 2, [](cADC& m) { return m.LoadMulti(); });
}

}  // extern "C"

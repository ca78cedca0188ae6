/*
 * Programs the test signal generator. It sets a carrier word derived from SampleClock and keeps a
 * control word with the rate divider in bits 0 to 15, the table length in bits 16 to 27 and the on
 * bit at 28. It also loads a table of 16-bit samples. ControlWord is the shared copy of the
 * control register. SetRate and Control change it and write it out, while LoadTable changes only
 * its length field in memory. A new length therefore reaches the hardware with the next SetRate or
 * Control.
 */
#include "signal/simulator.h"

#include <cmath>
#include <vector>

#include "files/file_data.h"
#include "module/module_export.h"
#include "zando.h"

namespace zando {

namespace {

constexpr uint32_t kCarrier = kDem + 96;
constexpr uint32_t kControl = kDem + 100;
constexpr uint32_t kTable = kDem + 104;

// The low 32 bits of an integral value of any size and sign.
uint32_t low_32_bits(double integral) {
    // fmod keeps the sign of its argument, so a negative remainder is moved up; -1 gives
    // 4294967295.
    double r = std::fmod(integral, 4294967296.0);
    if (r < 0) r += 4294967296.0;
    return static_cast<uint32_t>(r);
}

}  // namespace

uint32_t cSimulator::CarrierWord(double frequency) const {
    // Measures how far the frequency lies below SampleClock, as a fraction of it in units of
    // 2^-28, rounded. A 100 MHz clock and 25 MHz carrier give 0.75 × 268435456 = 201326592. A
    // frequency above the clock gives a negative value that wraps to 32 bits.
    return low_32_bits(std::trunc((SampleClock - frequency) / SampleClock * 268435456.0 + 0.5));
}

int32_t cSimulator::LoadCarrier(double frequency) {
    if (!std::isfinite(frequency)) return fail(1, "Недопустимая частота несущей имитатора: %5.3f", frequency);
    write(kCarrier, CarrierWord(frequency));
    return 0;
}

int32_t cSimulator::SetRate(double rate) {
    // The divider is SampleClock over rate, rounded. A clock of 100 and rate 3 give trunc(33.83) =
    // 33, stored as 32, and ActualRate becomes 100/33.
    const double n = std::isfinite(rate) && rate > 0.0 ? std::trunc(SampleClock / rate + 0.5) : 0.0;
    if (!(n >= 1.0 && n <= 65536.0))
        return fail(1, "Недопустимая тактовая частота имитатора: %5.3f", rate);
    const uint32_t divider = static_cast<uint32_t>(n);
    // Only the low 16 bits change; a divider of 65536 is stored as 0xFFFF.
    ControlWord = (ControlWord & ~0xFFFFu) | ((divider - 1) & 0xFFFF);
    ControlWord |= kOnBit;
    write(kControl, ControlWord);
    // ActualRate is the rate the stored divider really gives, not the one asked for.
    ActualRate = SampleClock / ((ControlWord & 0xFFFF) + 1);
    return 0;
}

void cSimulator::Control(int32_t value) {
    // Only bit 0 of value counts: 2 switches off, 3 switches on.
    ControlWord = (ControlWord & ~kOnBit) | ((static_cast<uint32_t>(value) & 1) << 28);
    write(kControl, ControlWord);
}

int32_t cSimulator::LoadTable(const char* path) {
    cFileData<unsigned char> file(path);
    std::vector<uint8_t> bytes;
    switch (file.ReadAll(kMaxTableBytes, bytes)) {
    case FileRead::Done:
        break;
    case FileRead::OpenFailed:
        return fail(1, "Ошибка открытия файла имитатора %s", path);
    case FileRead::ReadFailed:
        return fail(1, "Ошибка чтения файла имитатора %s", path);
    case FileRead::TooLarge:
        return fail(2, "Файл имитатора %s больше %u байт", path, static_cast<unsigned>(kMaxTableBytes));
    case FileRead::NoMemory:
        // The message shows the file size rounded down to an even number.
        return fail(2, "Ошибка выделения %d байт памяти", static_cast<int>(file.Size() & ~uint64_t{1}));
    }
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    // The length field holds the byte count; the read limit keeps it within 12 bits.
    ControlWord = (ControlWord & ~(0xFFFu << 16)) | (size << 16);
    // Each entry carries its index in bits 16 to 31 and its 16-bit sample in bits 0 to 15.
    const uint32_t entries = size >> 1;
    for (uint32_t i = 0; i < entries; ++i) {
        // Samples are little-endian: bytes 0x34 then 0x12 give 0x1234.
        const uint32_t sample = uint32_t{bytes[2 * i]} | uint32_t{bytes[2 * i + 1]} << 8;
        write(kTable, i << 16 | sample);
    }
    return 0;
}

}  // namespace zando

using namespace zando;

extern "C" {

ZANDO_API int32_t SimulatorSetCarrier(uint8_t* DeviceNum, const double* frequency) {
    const ModuleExport e(DeviceNum, "SimulatorSetCarrier [%d]: %s\n");
    return e.run(&DeviceContext::pSimulator, frequency != nullptr, 1,
                 [&](cSimulator& m) { return m.LoadCarrier(*frequency); });
}

ZANDO_API int32_t SimulatorSetTiming(uint8_t* DeviceNum, const double* rate) {
    const ModuleExport e(DeviceNum, "SimulatorSetTiming [%d]: %s\n");
    return e.run(&DeviceContext::pSimulator, rate != nullptr, 1,
                 [&](cSimulator& m) { return m.SetRate(*rate); });
}

ZANDO_API int32_t SimulatorControl(uint8_t* DeviceNum, const int32_t* on) {
    const ModuleExport e(DeviceNum, "SimulatorControl [%d]: %s\n");
    return e.run(&DeviceContext::pSimulator, on != nullptr, 1, [&](cSimulator& m) {
        m.Control(*on);
        return 0;
    });
}

ZANDO_API int32_t SimulatorLoad(uint8_t* DeviceNum, const char* file) {
    const ModuleExport e(DeviceNum, "SimulatorLoad [%d]: %s\n");
    return e.run(&DeviceContext::pSimulator, file != nullptr, kModuleCode,
                 [&](cSimulator& m) { return m.LoadTable(file); });
}

}  // extern "C"

/*
 * Drives the second decoder block's demultiplexer through registers at dec2_base scaled by 4.
 * Control stores the parameters, writes the length split into two bytes, and writes the three
 * parameter registers. ReadStatus keeps the low four bits of the data register. LoadTable reads a
 * byte file and steps the position sequence so the bytes land at its end. The exports wrap each
 * member for one device through ModuleExport.
 */
#include "signal/demultiplexer.h"

#include <vector>

#include "files/file_data.h"
#include "module/module_export.h"

namespace zando {

namespace {

constexpr uint32_t kDec2 = kBuild.dec2_base * 4;
// The same address carries table bytes on write and status on read.
constexpr uint32_t kData = kDec2 + 0;  // write: table byte; read: status
constexpr uint32_t kStrobe = kDec2 + 4;
constexpr uint32_t kStart = kDec2 + 8;
constexpr uint32_t kStep = kDec2 + 12;
constexpr uint32_t kLengthLow = kDec2 + 84;
constexpr uint32_t kLengthHigh = kDec2 + 88;
constexpr uint32_t kParam0 = kDec2 + 92;
constexpr uint32_t kParam1 = kDec2 + 96;
constexpr uint32_t kParam2 = kDec2 + 100;

}  // namespace

void cDemultiplexer::Control(const TDMPXParams& params) {
    Params = params;
    // With L at 0 the length is 65536, whose low and high bytes are both 0; L = 1 gives 65535,
    // written as 0xFF and 0xFF.
    const uint32_t length = 65536u - L;
    write(kLengthLow, length & 0xFF);
    write(kLengthHigh, (length >> 8) & 0xFF);
    write(kParam0, Params.Param0);
    write(kParam1, Params.Param1);
    // The stored Param2 is the caller's value with its low four bits inverted, and the register
    // gets that inverted value; 0x3 is written as 0xC.
    Params.Param2 = params.Param2 ^ 0xFu;
    write(kParam2, Params.Param2);
}

uint32_t cDemultiplexer::ReadStatus() {
    uint32_t value = 0;
    read(kData, &value);
    // Status keeps only the low nibble, so any higher bits of the register are dropped.
    Status = value & 0xF;
    return Status;
}

int32_t cDemultiplexer::LoadTable(const char* path) {
    cFileData<unsigned char> file(path);
    std::vector<uint8_t> table;
    switch (file.ReadAll(kPositions, table)) {
    case FileRead::Done:
        break;
    case FileRead::OpenFailed:
        return fail(1, "Ошибка открытия файла данных разуплотнителя %s", path);
    case FileRead::TooLarge:
        return fail(1, "Файл данных разуплотнителя %s больше %u байт", path, static_cast<unsigned>(kPositions));
    case FileRead::ReadFailed:
    case FileRead::NoMemory:
        return fail(1, "Ошибка чтения файла данных разуплотнителя %s", path);
    }
    // Start resets the position, then kPositions minus size empty steps skip ahead; a 100-byte
    // table lands at positions 65435 to 65534.
    write(kStart, 0);
    // The table fills the last positions of the sequence.
    for (std::size_t i = table.size(); i < kPositions; ++i) write(kStep, 0);
    for (uint8_t b : table) {
        // Each byte is placed on the data register, latched by the strobe, and then the position
        // advances.
        write(kData, b);
        write(kStrobe, 0);
        write(kStep, 0);
    }
    return 0;
}

}  // namespace zando

using namespace zando;

extern "C" {

ZANDO_API int32_t DMPXControl(uint8_t* DeviceNum, const TDMPXParams* params) {
    const ModuleExport e(DeviceNum, "DMPXControl [%d]: %s\n");
    // Control cannot fail, so the lambda always returns 0.
    return e.run(&DeviceContext::pDemultiplexer, params != nullptr, 1, [&](cDemultiplexer& m) {
        m.Control(*params);
        return 0;
    });
}

ZANDO_API int32_t DMPXStatus(uint8_t* DeviceNum, uint32_t* status) {
    const ModuleExport e(DeviceNum, "DMPXStatus [%d]: %s\n");
    return e.run(&DeviceContext::pDemultiplexer, status != nullptr, 1, [&](cDemultiplexer& m) {
        *status = m.ReadStatus();
        return 0;
    });
}

ZANDO_API int32_t DMPXLoad(uint8_t* DeviceNum, const char* file) {
    const ModuleExport e(DeviceNum, "DMPXLoad [%d]: %s\n");
    return e.run(&DeviceContext::pDemultiplexer, file != nullptr, 1,
                 [&](cDemultiplexer& m) { return m.LoadTable(file); });
}

}  // extern "C"

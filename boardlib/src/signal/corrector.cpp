/*
 * Implements the equalizer's register operations and the C exports that reach them. Control writes
 * the control register. LoadTaps and ReadTaps pack or unpack each tap's two values in the layout
 * chosen at build time by kModelM. LoadErrorTable reads a word file and sends every word to one
 * port. Each export builds a ModuleExport from the device number and a message format, then acts
 * on the device's corrector object. A manual load changes that object's Taps count, and later
 * read-backs use the new count.
 */
#include "signal/corrector.h"

#include <cstdio>
#include <vector>

#include "files/file_data.h"
#include "module/module_export.h"
#include "zando.h"

namespace zando {

namespace {

constexpr uint32_t kErrorTablePort = kDem + 48;
constexpr uint32_t kControlRegister = kDem + 52;
// Taps are written from Dem+384 and read back from Dem+64, four bytes apart; tap 3 is written at
// Dem+396 and read at Dem+76.
constexpr uint32_t tap_write(uint32_t i) { return kDem + 384 + 4 * i; }
constexpr uint32_t tap_read(uint32_t i) { return kDem + 64 + 4 * i; }

}  // namespace

uint32_t cCorrector::TapWord(uint16_t upper, uint16_t lower) {
    // Model M packs two 10-bit fields with the upper one at bit 12: upper 0x3FF and lower 1 give
    // 0x3FF001. Other builds keep 12 bits each with the upper field at bit 14. Bits above the
    // field width are dropped.
    if constexpr (kModelM) return (uint32_t{upper} & 0x3FF) << 12 | (uint32_t{lower} & 0x3FF);
    return (uint32_t{upper} & 0xFFF) << 14 | (uint32_t{lower} & 0xFFF);
}

// The read-back layout differs from the written one. Model M has the upper value in bits 22 to 31
// and the lower in bits 6 to 15. Other builds have the upper in bits 20 to 31 and the lower in
// bits 4 to 15.
void cCorrector::SplitReadBack(uint32_t word, uint16_t& upper, uint16_t& lower) {
    if constexpr (kModelM) {
        upper = static_cast<uint16_t>(word >> 22);
        lower = static_cast<uint16_t>((word >> 6) & 0x3FF);
    } else {
        upper = static_cast<uint16_t>(word >> 20);
        lower = static_cast<uint16_t>((word >> 4) & 0xFFF);
    }
}

int32_t cCorrector::Control(int32_t value) {
    const int32_t r = write(kControlRegister, static_cast<uint32_t>(value));
    if (r == 0) ControlValue = value;
    return r;
}

int32_t cCorrector::LoadTaps(const uint16_t* upper, const uint16_t* lower) {
    // Writes exactly Taps words and returns 0 whatever each write reports.
    for (uint32_t i = 0; i < Taps; ++i) write(tap_write(i), TapWord(upper[i], lower[i]));
    return 0;
}

int32_t cCorrector::ReadTaps(uint16_t* upper, uint16_t* lower) {
    for (uint32_t i = 0; i < Taps; ++i) {
        uint32_t word = 0;
        read(tap_read(i), &word);
        SplitReadBack(word, upper[i], lower[i]);
    }
    return 0;
}

int32_t cCorrector::LoadErrorTable(const char* path) {
    std::vector<uint32_t> words;
    uint64_t size = 0;
    switch (ReadWordTable(path, kMaxErrorTableBytes, words, size)) {
    case FileRead::Done:
        break;
    case FileRead::OpenFailed:
        return fail(1, "Ошибка открытия файла таблицы ошибок корректора %s", path);
    case FileRead::ReadFailed:
        return fail(1, "Ошибка чтения файла таблицы ошибок корректора %s", path);
    case FileRead::TooLarge:
        return fail(2, "Файл таблицы ошибок корректора %s больше %u байт", path,
                    static_cast<unsigned>(kMaxErrorTableBytes));
    case FileRead::NoMemory:
        // The size appears only in this message, rounded down to whole 4-byte words: a 1027-byte
        // file shows 1024.
        return fail(2, "Ошибка выделения %d байт памяти", static_cast<int>(size & ~uint64_t{3}));
    }
    // Every word goes to the same port in file order, with no per-word address.
    for (uint32_t w : words) write(kErrorTablePort, w);
    return 0;
}

}  // namespace zando

using namespace zando;

extern "C" {

ZANDO_API int32_t EQControl(uint8_t* DeviceNum, const int32_t* value) {
    const ModuleExport e(DeviceNum, "EQControl [%d]: %s\n");
    return e.run(&DeviceContext::pCorrector, value != nullptr, 1,
                 [&](cCorrector& m) { return m.Control(*value); });
}

ZANDO_API int32_t EQManualCoeffLoad(uint8_t* DeviceNum, const TEQCoeffTable* table) {
    const ModuleExport e(DeviceNum, "EQManualCoeffLoad [%d]: %s\n");
    cCorrector* m = e.module(&DeviceContext::pCorrector);
    // Checked by hand instead of through run because the count must be compared with MaxTaps
    // before Taps changes. A count that is too large leaves Taps as it was.
    if (!m || !table || !table->Upper || !table->Lower) return e.refuse();
    if (table->TapCount > m->MaxTaps) {
        char text[kTextSize];
        std::snprintf(text, sizeof text, "Число отводов %u больше числа отводов корректора (%u)",
                      static_cast<unsigned>(table->TapCount), static_cast<unsigned>(m->MaxTaps));
        return e.failed_with(text, -1);
    }
    // Taps keeps the new count after the load, so a following EQGetCoeff reads back exactly
    // TapCount taps.
    m->Taps = table->TapCount;
    return m->LoadTaps(table->Upper, table->Lower);
}

ZANDO_API int32_t EQGetCoeff(uint8_t* DeviceNum, TEQCoeffTable* table) {
    const ModuleExport e(DeviceNum, "EQGetCoeff [%d]: %s\n");
    cCorrector* m = e.module(&DeviceContext::pCorrector);
    if (!m || !table || !table->Upper || !table->Lower) return e.refuse();
    // The caller's arrays must hold at least the current Taps entries, which is MaxTaps until a
    // manual load sets another count.
    table->TapCount = m->Taps;
    return m->ReadTaps(table->Upper, table->Lower);
}

ZANDO_API int32_t EQErrorTblLoad(uint8_t* DeviceNum, const char* file) {
    const ModuleExport e(DeviceNum, "EQErrorTblLoad [%d]: %s\n");
    return e.run(&DeviceContext::pCorrector, file != nullptr, kModuleCode,
                 [&](cCorrector& m) { return m.LoadErrorTable(file); });
}

}  // extern "C"

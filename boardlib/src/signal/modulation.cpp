/*
 * Holds the demodulator's selected signal kind and code rate and answers every per-kind query from
 * one fixed table. SetType checks and stores both indexes. GetParameters, BitsPerSymbol,
 * TimingModeWord and the threshold getters read the row of the stored kind, falling back to row 0
 * for an index outside the table. For kinds 14 and 15, the table names get the code-rate digit in
 * place of their 'X'. LoadPackTable sends a word file into the packing port. The exports set or
 * query this state per device through ModuleExport.
 */
#include "signal/modulation.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "files/file_data.h"
#include "module/module_export.h"

namespace zando {

namespace {

// One row per kind: three table names, the AGC2, carrier and timing thresholds, bits per symbol,
// and the timing mode.
struct Kind {
    const char* ram;
    const char* eq_error;
    const char* pack;
    int32_t agc2, carrier, timing;
    uint32_t bits, mode;
};

// Rows 10 to 12 hold NA in all three thresholds. Rows 16 and 17 hold it, converted to unsigned, as
// bits per symbol.
constexpr int32_t NA = cModulation::kNotApplicable;

// Rows are indexed by the kind number SetType accepts, 0 to 19. Entries between dashes are
// returned as table names like any other.
constexpr Kind kKindTable[cModulation::kKinds] = {
    {"mpm_2.dat", "epm_2.dat", "opm_2.dat", 158, 8, 6, 1, 0},
    {"mpm_4.dat", "epm_4.dat", "opm_4.dat", 158, 8, 4, 2, 0},
    {"mpm_4s.dat", "epm_4s.dat", "opm_4s.dat", 146, 8, 4, 2, 0},
    {"mpm_8.dat", "epm_8.dat", "opm_8.dat", 158, 8, 3, 3, 0},
    {"mqam_8.dat", "eqam_8.dat", "oqam_8.dat", 81, -52, 3, 3, 0},
    {"mqam_16.dat", "eqam_16.dat", "oqam_16.dat", 160, 12, 3, 4, 0},
    {"mqam_32.dat", "eqam_32.dat", "oqam_32.dat", 144, -38, 3, 5, 1},
    {"mqam_64.dat", "eqam_64.dat", "oqam_64.dat", 168, 7, 3, 6, 0},
    {"mpm_2a.dat", "epm_2a.dat", "opm_2a.dat", 158, 8, 6, 1, 0},
    {"mpm_4a.dat", "epm_4a.dat", "opm_4a.dat", 158, 8, 4, 2, 0},
    {"-DEC-", "-DEC-", "-DEC-", NA, NA, NA, 1, 0},
    {"-PRS-", "-PRS-", "-PRS-", NA, NA, NA, 1, 0},
    {"-IQ-", "-IQ-", "-IQ-", NA, NA, NA, 0, 0},
    {"mpm_2_67.dat", "epm_2_67.dat", "opm_2_67.dat", 158, 8, 6, 1, 8},
    {"m16apskX.dat", "e16apskX.dat", "o16apskX.dat", 120, 0, 3, 4, 1},
    {"m32apskX.dat", "e32apskX.dat", "o32apskX.dat", 97, -14, 3, 5, 1},
    {"MQAM_128.DAT", "-QAM128-", "-QAM128-", 146, -37, 3, static_cast<uint32_t>(NA), 0},
    {"MQAM_256.DAT", "-QAM256-", "-QAM256-", 170, -55, 3, static_cast<uint32_t>(NA), 0},
    {"M8QAM_DS.DAT", "-8QAM-", "O8QAM_DS.DAT", 142, -6, 3, 3, 2},
    {"M8QAM_PD.DAT", "-8QAM-", "O8QAM_PD.DAT", 160, 18, 3, 3, 2},
};

// Index 6 gives the digit 7.
constexpr char kCodeRateDigit[cModulation::kCodeRates] = {'0', '1', '2', '3', '4', '5', '7', '8', '9'};

// Dem+64: the packing table port.
constexpr uint32_t kPackPort = kBuild.dem_base * 4 + 64;

// A Modulation outside the table can come only from the constructor or a direct write, since
// SetType refuses it; it reads row 0.
const Kind& kind_of(uint32_t modulation) { return kKindTable[modulation < cModulation::kKinds ? modulation : 0]; }

}  // namespace

int32_t cModulation::SetType(uint8_t modulation, uint8_t code_rate) {
    if (modulation >= kKinds) return fail(1, "Неподдерживаемый вид модуляции, индекс #%d", modulation);
    Modulation = modulation;
    if (code_rate >= kCodeRates)
        return fail(1, "Неподдерживаемый тип скорости кодирования, индекс #%d", code_rate);
    CodeRate = code_rate;
    return 0;
}

void cModulation::TableName(const char* entry, char (&out)[16]) const {
    std::memset(out, 0, sizeof out);
    // Only kinds 14 and 15 substitute, and only at the first 'X'. Other entries are copied
    // unchanged, cut to 15 characters.
    const char* x = (Modulation == 14 || Modulation == 15) ? std::strchr(entry, 'X') : nullptr;
    if (x == nullptr) {
        std::snprintf(out, sizeof out, "%s", entry);
        return;
    }
    // With code rate 2, 'm16apskX.dat' becomes 'm16apsk2.dat'; code rate 6 gives digit 7, and a
    // code rate outside the table gives digit 0.
    std::snprintf(out, sizeof out, "%.*s%c%s", static_cast<int>(x - entry), entry,
                  kCodeRateDigit[CodeRate < kCodeRates ? CodeRate : 0], x + 1);
}

void cModulation::GetParameters(TSignalParams& out) const {
    const Kind& k = kind_of(Modulation);
    // Each name field is zeroed before it is filled, so all three 16-byte arrays end with a
    // terminator.
    TableName(k.ram, out.RamTableFile);
    TableName(k.eq_error, out.EqErrorTableFile);
    TableName(k.pack, out.PackTableFile);
    out.Agc2Threshold = k.agc2;
    out.CarrierThreshold = k.carrier;
    out.TimingThreshold = k.timing;
    // The stored indexes are narrowed to bytes for the caller's structure.
    out.Modulation = static_cast<uint8_t>(Modulation);
    out.CodeRate = static_cast<uint8_t>(CodeRate);
}

uint32_t cModulation::BitsPerSymbol() const { return kind_of(Modulation).bits; }
// Kind 0 has mode 0 and gives 0x1000; kind 13 has mode 8 and gives (8 | 0x10) << 8 = 0x1800.
uint32_t cModulation::TimingModeWord() const { return (kind_of(Modulation).mode | 0x10) << 8; }
int32_t cModulation::CarrierThreshold() const { return kind_of(Modulation).carrier; }
int32_t cModulation::TimingThreshold() const { return kind_of(Modulation).timing; }

int32_t cModulation::LoadPackTable(const char* path) {
    std::vector<uint32_t> words;
    uint64_t size = 0;
    switch (ReadWordTable(path, kMaxPackTableBytes, words, size)) {
    case FileRead::Done:
        break;
    case FileRead::OpenFailed:
        return fail(1, "Ошибка открытия файла таблицы упаковки %s", path);
    case FileRead::ReadFailed:
        return fail(1, "Ошибка чтения файла таблицы упаковки %s", path);
    case FileRead::TooLarge:
        return fail(2, "Файл таблицы упаковки %s больше %u байт", path,
                    static_cast<unsigned>(kMaxPackTableBytes));
    case FileRead::NoMemory:
        // The size is shown rounded down to a multiple of 4 bytes.
        return fail(2, "Ошибка выделения %d байт памяти", static_cast<int>(size & ~uint64_t{3}));
    }
    // Every word goes to the same port in file order.
    for (uint32_t w : words) write(kPackPort, w);
    return 0;
}

}  // namespace zando

using namespace zando;

extern "C" {

ZANDO_API int32_t SetSignalType(uint8_t* DeviceNum, const uint8_t* modulation, const uint8_t* codeRate) {
    const ModuleExport e(DeviceNum, "SetSignalType [%d]: %s\n");
    // Both pointers must be non-null before SetType runs; a bad kind stops before the code rate is
    // looked at.
    return e.run(&DeviceContext::pModulation, modulation && codeRate, 1,
                 [&](cModulation& m) { return m.SetType(*modulation, *codeRate); });
}

ZANDO_API int32_t GetSignalParameters(uint8_t* DeviceNum, TSignalParams* out) {
    const ModuleExport e(DeviceNum, "GetSignalParameters [%d]: %s\n");
    return e.run(&DeviceContext::pModulation, out != nullptr, 1, [&](cModulation& m) {
        // Cannot fail once the pointer is present, because an out-of-range kind falls back to row
        // 0.
        m.GetParameters(*out);
        return 0;
    });
}

ZANDO_API int32_t LoadPackMode(uint8_t* DeviceNum, const char* file) {
    const ModuleExport e(DeviceNum, "LoadPackMode [%d]: %s\n", "LoadPackMode [%d]: %s");
    return e.run(&DeviceContext::pModulation, file != nullptr, kModuleCode,
                 [&](cModulation& m) { return m.LoadPackTable(file); });
}

}  // extern "C"

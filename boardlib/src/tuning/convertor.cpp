/*
 * Holds an L-band convertor's frequency grid, its preselector voltage table for each band and the
 * voltage limits of each band, and interpolates a control voltage for a frequency. Init must run
 * first: it builds the grid, reads the table from the convertor EEPROM, reads the limits from the
 * module EEPROM and then calls Verify, stopping at the first nonzero code. Type 2 has two bands
 * and a grid that repeats 1.6 GHz; types 3 and 4 have one band, read as words. The C exports
 * report the convertor's serial number, its version and a type class.
 */
#include "tuning/convertor.h"

#include <algorithm>

#include "devices/i2c/eeprom.h"
#include "module/module_export.h"
#include "zando.h"

namespace zando {

cConvertor::cConvertor(cRIVAK* access, const double* fmin, const double* fmax, const uint8_t* bands,
                       const uint32_t* points)
    : cCommonModule(access),
      FMin(*fmin),
      FMax(*fmax),
      Bands(*bands),
      Points(*points),
      MaxVoltage(*bands, 0.0),
      MinVoltage(*bands, 0.0),
      Grid(*points, 0.0),
      Table(*bands, std::vector<double>(*points, 0.0)) {}

int32_t cConvertor::Init(cEepromPCB& pcb, cEepromLConv& lconv) {
    BuildGrid();
    if (int32_t r = ReadTable(lconv); r != 0) return r;
    if (int32_t r = ReadLimits(pcb); r != 0) return r;
    return Verify();
}

// All highest voltages are read before any lowest one, and the first failing band ends the read.
int32_t cConvertor::ReadLimits(cEepromPCB& eeprom) {
    // The EEPROM's text goes with the code, so that the open's message says why.
    for (uint8_t b = 1; b <= Bands; ++b) {
        if (int32_t r = eeprom.PreselectorMax(b, &MaxVoltage[b - 1u]); r != 0)
            return fail(r, "%s", eeprom.ErrorText());
    }
    for (uint8_t b = 1; b <= Bands; ++b) {
        if (int32_t r = eeprom.PreselectorMin(b, &MinVoltage[b - 1u]); r != 0)
            return fail(r, "%s", eeprom.ErrorText());
    }
    return 0;
}

// k ends as the last grid index below hz. On the type 3 grid (950, 1000, 1050 MHz), 1020 MHz gives
// k = 1 and values[1] + (values[2] - values[1]) x 20 / 50. At type 2's repeated 1.6 GHz point, the
// strict < keeps k at 13 up to 1.6 GHz and moves it to 15 above, so the zero-width interval from
// 14 to 15 is never used.
double cConvertor::Interpolate(const double* hz, std::span<const double> values) {
    const size_t n = std::min(Grid.size(), values.size());
    // One value gives a constant; no values give 0.0.
    if (n < 2) return n == 1 ? values[0] : 0.0;
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        if (Grid[i] < *hz) k = i;
    }
    // Above the last grid point the last interval is extended, as the first is below the grid.
    k = std::min(k, n - 2);
    return values[k] + (values[k + 1] - values[k]) / (Grid[k + 1] - Grid[k]) * (*hz - Grid[k]);
}

double cConvertor::VoltageForBand(const double* hz, const uint8_t* band) {
    // Built from pointer and size: the range constructor would export std::ranges objects.
    const auto table = [this](size_t b) { return std::span<const double>(Table[b].data(), Table[b].size()); };
    if (*band == 0 || *band == 1) return Interpolate(hz, table(0));
    if (*band == 2 && Bands >= 2) return Interpolate(hz, table(1));
    return 0.0;
}

double cConvertor::BandMaxVoltage(const uint8_t* band) const {
    return *band >= 1 && *band <= Bands ? MaxVoltage[*band - 1u] : -1.0;
}

double cConvertor::BandMinVoltage(const uint8_t* band) const {
    return *band >= 1 && *band <= Bands ? MinVoltage[*band - 1u] : -1.0;
}

// ---- type 2 ----

void cConvertor_Type2::BuildGrid() {
    // 1.6 GHz stands twice: the two bands meet there.
    for (uint32_t i = 0; i < Points; ++i) {
        Grid[i] = FMin + i * GridStep();
        // Type 2 example: i = 15 gives 900 + 750 = 1650 MHz, moved back to 1600; i = 25 gives 2150
        // MHz, moved to 2100, the top of the range.
        if (Grid[i] > SplitFrequency()) Grid[i] -= GridStep();
    }
}

int32_t cConvertor_Type2::ReadTable(cEepromLConv& eeprom) {
    int32_t result = 0;
    for (uint8_t b = 1; b <= Bands; ++b) {
        for (uint32_t p = 0; p < Points; ++p) {
            uint8_t byte = 0;
            if (int32_t r = eeprom.TableByte(b, p, &byte); r != 0) {
                // The band's reading ends; the other band is still read.
                result = fail(r, "error getting preselector control voltage index %d/%d  presId %d. %s\n",
                              static_cast<int>(p), static_cast<int>(Points - 1), b, eeprom.ErrorText());
                // Entries after the failing point keep the constructor's zeros, and result holds
                // the failure code of the last band that failed.
                break;
            }
            // Each byte holds tenths of a volt, so 37 becomes 3.7 V.
            Table[b - 1u][p] = byte / 10.0;
        }
    }
    return result;
}

// ---- types 3 and 4 ----

void cConvertor_Type3::BuildGrid() {
    for (uint32_t i = 0; i < Points; ++i) Grid[i] = FMin + i * GridStep();
}

int32_t cConvertor_Type3::ReadTable(cEepromLConv& eeprom) {
    for (uint32_t p = 0; p < Points; ++p) {
        // Only the first band's row is filled, with TableWord writing each double in place; the
        // first failure ends the read.
        if (int32_t r = eeprom.TableWord(p, &Table[0][p]); r != 0)
            return fail(r, "error getting preselector control voltage (m) index %d/%d. %s\n",
                        static_cast<int>(p), static_cast<int>(Points - 1), eeprom.ErrorText());
    }
    return 0;
}

}  // namespace zando

using namespace zando;

namespace {

// The two convertor EEPROM exports: a convertor without serial number and version (type 2) is
// refused before the bus is touched.
template <class Read>
int32_t convertor_eeprom_text(const uint8_t* dev, char* out, const char* format,
                              const char* unsupported, Read read) {
    const ModuleExport e(dev, format);
    cEepromLConv* eeprom = e.module(&DeviceContext::pEepromLConv);
    cConvertor* convertor = e.module(&DeviceContext::pConvertor);
    if (!eeprom || !convertor || !out) return e.refuse();
    const uint8_t type = convertor->Type();
    // Every type other than 3 and 4 is refused with -2 and the unsupported text before the EEPROM
    // is read.
    if (type != 3 && type != 4) {
        set_error(unsupported, e.shown());
        return -2;
    }
    const int32_t r = read(*eeprom, IdText(out, kIdTextSize));
    return r != 0 ? e.failed(*eeprom, r, 1) : 0;
}

}  // namespace

extern "C" {

ZANDO_API int32_t GetLConvertorSerialNumber(uint8_t* DeviceNum, char* out) {
    return convertor_eeprom_text(
        DeviceNum, out, "GetLConvertorSerialNumber [%d]: %s\n",
        "GetLConvertorSerialNumber [%d]: Getting SN is not supported in that L-convertor\n",
        [](cEepromLConv& m, IdText t) { return m.SerialNumber(t); });
}

ZANDO_API int32_t GetLConvertorVersion(uint8_t* DeviceNum, char* out) {
    return convertor_eeprom_text(
        DeviceNum, out, "GetLConvertorVersion [%d]: %s\n",
        "GetLConvertorVersion [%d]: Version is not supported in that L-convertor\n",
        [](cEepromLConv& m, IdText t) { return m.Version(t); });
}

}  // extern "C"

extern "C" ZANDO_API int32_t GetLConvertorType(uint8_t* DeviceNum, uint8_t* LCType) {
    const ModuleExport e(DeviceNum, "GetLConvertorType [%d]: %s\n");
    cConvertor* m = e.module(&DeviceContext::pConvertor);
    if (!m || !LCType) return e.refuse();
    const uint8_t type = m->Type();
    *LCType = (type == 1 || type == 2) ? 0 : 1;
    return 0;
}

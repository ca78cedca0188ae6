// The gain readout: the levels of both gain stages and the attenuator code in decibels, and a
// total gain figure, from level register A (GetGCValues) or B (GetGCValuesMulti).
#include <cmath>
#include <limits>

#include "devices/i2c/eeprom.h"
#include "gain/attenuator.h"
#include "gain/gain_first.h"
#include "gain/gain_second.h"
#include "module/module_export.h"
#include "zando.h"

namespace zando {

namespace {

enum class LevelRegister { A, B };

// The model M reference, dB.
constexpr double kReferenceM = 64.0;

int32_t gain_readout(const uint8_t* dev, TGCValues* out, LevelRegister which, const char* format) {
    const ModuleExport e(dev, format);
    DeviceContext* ctx = e.context();
    cGainFirst* first = e.module(&DeviceContext::pGainFirst);
    cGainSecond* second = e.module(&DeviceContext::pGainSecond);
    cAttenuator* attenuator = e.module(&DeviceContext::pAttenuator);
    // Models E and M1 take the reference from the module EEPROM.
    const bool eeprom_missing = !kModelM && (ctx == nullptr || !ctx->pEepromPCB);
    if (!first || !second || !attenuator || eeprom_missing || !out) return e.refuse();

    const bool a = which == LevelRegister::A;
    const uint32_t first_level = a ? first->ReadLevelA() : first->ReadLevelB();
    out->FirstLevel = first_level;
    const uint32_t att_code = attenuator->ReadCode();
    out->AttCode = static_cast<int32_t>(att_code);
    out->FirstdB = static_cast<double>(first_level >> 7);
    out->AttdB = attenuator->CodeToDb(&att_code);
    const uint32_t second_level = a ? second->ReadLevelA() : second->ReadLevelB();
    out->SecondLevel = second_level;
    out->SeconddB = second->LevelToDb(&second_level);

    double reference = kReferenceM;
    if constexpr (kModelM) {
        out->RefValue = static_cast<int32_t>(kReferenceM);
    } else {
        // Without its reference no total gain can be given: the read's failure is reported
        // rather than a figure made up from nothing.
        if (ctx->pEepromPCB->GainReference(&reference) != 0) {
            out->TotalGain = std::numeric_limits<double>::quiet_NaN();
            return e.failed(*ctx->pEepromPCB, 1, 1);
        }
    }
    const double f = first_level == 0 ? 1.0 : static_cast<double>(first_level);
    const double full = attenuator->Coarse() ? 31.0 : 127.0;
    const double c = attenuator->ReadCode();
    // 0.5 dB a step for every convertor type.
    out->TotalGain = 10.0 * std::log10(f / 240.0) + (full - c) * 0.5 - 64.0 + reference;
    return 0;
}

}  // namespace

}  // namespace zando

using namespace zando;

extern "C" {

ZANDO_API int32_t GetGCValues(uint8_t* DeviceNum, TGCValues* out) {
    return gain_readout(DeviceNum, out, LevelRegister::A, "GetGCValues [%d]: %s\n");
}

ZANDO_API int32_t GetGCValuesMulti(uint8_t* DeviceNum, TGCValues* out) {
    return gain_readout(DeviceNum, out, LevelRegister::B, "GetGCValuesMulti [%d]: %s\n");
}

}  // extern "C"

/*
 * Sets the output clock of the converter and reads its loading. SetClock works out the clock from
 * bits per symbol, a rate and two factors, then picks a power-of-two exponent relative to
 * RefFrequency. It writes the frequency word, then pulses and shifts commands out bit by bit
 * through the serial registers, and finally leaves the exponent in the serial control register.
 * ISOCVRTSetTiming takes its inputs from the device's modulation and timing modules, so both must
 * exist.
 */
#include "timing/iso_converter.h"

#include <cmath>

#include "module/module_export.h"
#include "signal/modulation.h"
#include "timing/timing.h"
#include "access/stopwatch.h"

namespace zando {

namespace {

constexpr uint32_t kFrequencyWord = kDem + 256;
constexpr uint32_t kSerialControl = kDem + 260;
constexpr uint32_t kSerialData = kDem + 264;
constexpr uint32_t kLoading = kDem + 56;

}  // namespace

int cIsoConverter::Exponent(double clock) const {
    // k is log2(RefFrequency / clock) cut toward zero; a ratio of 10 gives 3. Ratios from 0.5 to 1
    // also give 0. A ratio of 0.5 or below, or a k above kMaxExponent, gives -1.
    const double k = std::trunc(std::log2(RefFrequency / clock));
    return k >= 0.0 && k <= kMaxExponent ? static_cast<int>(k) : -1;
}

uint32_t cIsoConverter::FrequencyWord(double clock, int exponent) const {
    const double m = std::ldexp(1.0, exponent);
    // M x F is at most twice the reference, so the word fits 32 bits.
    return static_cast<uint32_t>(std::trunc(m * clock * 268435456.0 / (SampleClock * 0.5) + 0.5));
}

void cIsoConverter::SerialSend(uint8_t command, uint32_t data, uint32_t bits) {
    // Control 1 frames the transfer. The 8 command bits go out most significant first, then the
    // data bits. Each write shifts the wanted bit down to bit 0 with the higher bits left in
    // place.
    write(kSerialControl, 1);
    for (int i = 0; i < 8; ++i) write(kSerialData, uint32_t{command} >> (7 - i));
    for (uint32_t i = 0; i < bits; ++i) write(kSerialData, data >> (bits - 1 - i));
    write(kSerialControl, 0);
}

void cIsoConverter::Pulse(uint32_t bit) {
    SerialControl = bit;
    write(kSerialControl, SerialControl);
    // The bit is held for 10 ms before being cleared.
    pause_ms(10);
    SerialControl = 0;
    write(kSerialControl, SerialControl);
}

int32_t cIsoConverter::SetClock(uint32_t bits, double rate, float a, float b) {
    const double clock = static_cast<double>(bits) * rate * static_cast<double>(a) * static_cast<double>(b);
    const int k = std::isfinite(clock) && clock > 0.0 ? Exponent(clock) : -1;
    if (k < 0) return fail(1, "Ошибка установки выходной тактовой частоты, outFClk = %5.6f", clock);
    write(kFrequencyWord, FrequencyWord(clock, k));
    // Fixed order: pulse value 2, then three commands (0x00 with 0x22, 0x01 with 0x900000, 0x04
    // with the frequency word), then pulse value 4.
    Pulse(2);
    SerialSend(0x00, 0x22, 8);
    SerialSend(0x01, 0x900000, 24);
    SerialSend(0x04, FrequencyWord(clock, k), 32);
    Pulse(4);
    // The exponent's low four bits go to bits 8 to 11 with bit 7 set; k = 3 gives 0x380.
    SerialControl = (static_cast<uint32_t>(k & 0xF) << 8) | 0x80;
    write(kSerialControl, SerialControl);
    return 0;
}

int32_t cIsoConverter::ReadLoading() {
    uint32_t value = 0;
    read(kLoading, &value);
    // The low 16 bits are taken as signed, so 0xFFFF reads as -1.
    return static_cast<int16_t>(value & 0xFFFF);
}

}  // namespace zando

using namespace zando;

extern "C" {

ZANDO_API int32_t ISOCVRTSetTiming(uint8_t* DeviceNum, const float* a, const float* b) {
    const ModuleExport e(DeviceNum, "ISOCVRTSetTiming [%d]: %s\n");
    DeviceContext* ctx = e.context();
    cIsoConverter* m = e.module(&DeviceContext::pIsoConverter);
    if (!m || !ctx->pTiming || !a || !b) return e.refuse();
    // A missing modulation module gets its own text and -2, unlike the other missing pointers
    // above.
    if (!ctx->pModulation) return e.failed_with("NULL-объект", -2);
    // Only a rate the timing module accepted reaches the clock (0 before the first).
    const double rate = ctx->pTiming->AcceptedRate();
    const int32_t r = m->SetClock(ctx->pModulation->BitsPerSymbol(), rate, *a, *b);
    return r != 0 ? e.failed(*m, r, 1) : 0;
}

ZANDO_API int32_t ISOCVRTGetLoading(uint8_t* DeviceNum, int32_t* loading) {
    const ModuleExport e(DeviceNum, "ISOCVRTGetLoading [%d]: %s\n");
    return e.run(&DeviceContext::pIsoConverter, loading != nullptr, 1, [&](cIsoConverter& m) {
        *loading = m.ReadLoading();
        return 0;
    });
}

}  // extern "C"

/*
 * Maps a symbol rate onto one row of a decimation table, turns the rate into the demodulator's
 * timing NCO word (scaled by 2^26) and a loop divider, and writes them; MeasureRate undoes the
 * same scaling on the read-back word. SetRate and LoopDividerWith read the Decimation, Control and
 * Rate that SelectDecimation stores, so it must run first. The C exports fetch the module from the
 * device context, refuse missing pointers and pass the results back.
 */
#include "timing/timing.h"

#include <cmath>

#include "module/module_export.h"
#include "signal/modulation.h"
#include "tuning/carrier.h"
#include "zando.h"

namespace zando {

namespace {

constexpr uint32_t kTimingControl = kDem + 16;
constexpr uint32_t kStatus = kDem + 32;  // write: timing NCO word; read: status word
constexpr uint32_t kLoop = kDem + 24;
constexpr uint32_t kDecimation = kDem + 56;
constexpr uint32_t kMeasured = kDem + 8;  // read: the measured timing word in bits 0-25

struct Row {
    double divisor;  // the row holds rates above fs / divisor
    uint32_t decimation, log2n, filter_a, filter_b;
};

// Rows run from the highest rates down, and SelectDecimation takes the first row whose limit the
// rate exceeds. With fs = 128 MHz, 10 MHz first passes 128 / 16 = 8 MHz in the third row:
// decimation 8, N = 1, filters 14 and 14. 100 kHz first passes 128 MHz / 2048 = 62.5 kHz:
// decimation 32, log2 N = 5.
constexpr Row kRows[] = {
    {4, 2, 0, 15, 15},     {8, 4, 0, 15, 15},     {16, 8, 0, 14, 14},    {32, 16, 0, 13, 12},
    {64, 32, 0, 12, 8},    {128, 32, 1, 11, 0},   {256, 32, 2, 10, 0},   {512, 32, 3, 9, 0},
    {1024, 32, 4, 8, 0},   {2048, 32, 5, 7, 0},   {4096, 32, 6, 6, 0},   {8192, 32, 7, 5, 0},
    {16384, 32, 8, 4, 0},  {32768, 32, 9, 3, 0},
};

}  // namespace

// Before a rate is accepted, N and Rate are 0, so the quotient is infinite or NaN and 0 is
// returned. Example: fs 128 MHz, K 32, 10 MHz with decimation 8 and N 1 gives 4096e6 / 80e6 =
// 51.2, written as 51.
uint32_t cTiming::LoopDividerWith(double k) {
    const double n = Control & 0xFFF;
    const double v = SampleClock * k / (Rate * Decimation * n);
    return std::isfinite(v) && v >= 0.0 && v < 4294967296.0 ? static_cast<uint32_t>(v) : 0;
}

uint32_t cTiming::LoopDivider() { return LoopDividerWith(32.0); }
uint32_t cTimingE::LoopDivider() { return LoopDividerWith(128.0); }

int32_t cTiming::SelectDecimation(double rate) {
    if (rate > 60000000.0) return -1;
    constexpr std::size_t last = std::size(kRows) - 1;
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const double limit = SampleClock / kRows[i].divisor;
        // Only the last row also takes a rate equal to its limit. Zero, negative and NaN rates
        // fail every comparison and reach the return of 1.
        if (i < last ? rate > limit : rate >= limit) {
            Decimation = kRows[i].decimation;
            FilterA = kRows[i].filter_a;
            FilterB = kRows[i].filter_b;
            // N = 2^log2n sits in bits 0 to 11 (at most 512) and log2n starts at bit 16, so log2n
            // 5 gives 0x50020.
            Control = kRows[i].log2n << 16 | (1u << kRows[i].log2n);
            Rate = rate;
            return 0;
        }
    }
    return 1;
}

int32_t cTiming::SetRate(double rate, const cModulation& modulation) {
    const uint32_t mode_word = modulation.TimingModeWord();
    if (SelectDecimation(rate) != 0)
        return fail(1, "Ошибка установки тактовой частоты, недопустимое значение: %5.3f", rate);
    const uint32_t n = Control & 0xFFF;
    const uint32_t log2n = Control >> 16;
    // The inverse of MeasureRate's scaling: 10 MHz with decimation 8, N 1 and fs 128 MHz gives
    // 10e6 x 2^26 x 8 / 128e6 = 41943040.
    const double word = std::trunc(rate * 67108864.0 * Decimation * n / SampleClock + 0.5);
    write(kTimingControl, FilterA | mode_word);
    write(kStatus, static_cast<uint32_t>(std::fmod(word, 4294967296.0)));
    // This reads the Control, Rate and Decimation that were just stored.
    write(kLoop, LoopDivider());
    write(kDecimation, log2n << 16 | (n - 1));
    return 0;
}

double cTiming::MeasureRate() {
    const uint32_t n = Control & 0xFFF;
    if (n == 0 || Decimation == 0) return 0.0;
    uint32_t word = 0;
    read(kMeasured, &word);
    return (word & 0x3FFFFFF) * SampleClock / 67108864.0 / n / Decimation;
}

bool cTiming::TimingLocked(int32_t threshold) {
    uint32_t status = 0;
    read(kStatus, &status);
    // Bits 16 to 23 of the status word are read as a signed byte, so 0xF0 reads as -16.
    return static_cast<int32_t>(static_cast<int8_t>((status >> 16) & 0xFF)) >= threshold;
}

}  // namespace zando

using namespace zando;

extern "C" ZANDO_API int32_t SetTiming(uint8_t* DeviceNum, const double* rate) {
    const ModuleExport e(DeviceNum, "SetTiming [%d]: %s\n");
    DeviceContext* ctx = e.context();
    cTiming* m = e.module(&DeviceContext::pTiming);
    if (!m || !ctx->pModulation || !rate) return e.refuse();
    const int32_t r = m->SetRate(*rate, *ctx->pModulation);
    return r != 0 ? e.failed(*m, r, 2) : 0;
}

extern "C" ZANDO_API int32_t GetTimingControl(uint8_t* DeviceNum, TTimingControl* out) {
    const ModuleExport e(DeviceNum, "GetTimingControl [%d]: %s\n");
    return e.run(&DeviceContext::pTiming, out != nullptr, 1, [&](cTiming& m) {
        *out = TTimingControl{m.Decimation, m.Control, m.FilterA, m.FilterB};
        return 0;
    });
}

extern "C" ZANDO_API int32_t MeasureTiming(uint8_t* DeviceNum, uint32_t /*unused*/, double* rate) {
    const ModuleExport e(DeviceNum, "MeasureTiming [%d]: %s\n");
    return e.run(&DeviceContext::pTiming, rate != nullptr, 1, [&](cTiming& m) {
        *rate = m.MeasureRate();
        return 0;
    });
}

// The lock bits: the carrier and the timing loop, each judged against the modulation's threshold.
extern "C" ZANDO_API int32_t GetBitStatus(uint8_t* DeviceNum, uint32_t* status) {
    const ModuleExport e(DeviceNum, "GetBitStatus [%d]: %s\n");
    DeviceContext* ctx = e.context();
    cModulation* m = e.module(&DeviceContext::pModulation);
    if (!m || !ctx->pCarrier || !ctx->pTiming || !status) return e.refuse();
    const int32_t carrier_threshold = m->CarrierThreshold();
    const bool carrier = ctx->pCarrier->CarrierLockTest(&carrier_threshold);
    const bool timing = ctx->pTiming->TimingLocked(m->TimingThreshold());
    // Bits 2 to 31 stay as the caller passed them.
    *status = (*status & ~3u) | (carrier ? 1u : 0u) | (timing ? 2u : 0u);
    return 0;
}

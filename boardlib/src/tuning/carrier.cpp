/*
 * Tunes the demodulator's carrier. Below 200 MHz only the NCO is set. From 200 MHz up, the
 * convertor's local oscillator is loaded through a synthesizer and the preselector DACs from the
 * convertor's voltage tables, and then the NCO is set to the intermediate frequency. Frequency and
 * LoFrequency hold the last accepted tuning, and MeasureFrequency relies on them to undo the same
 * mapping on the NCO read-back. The models differ only in how the DACs are written and in which
 * synthesizer class loads the LO.
 */
#include "tuning/carrier.h"

#include <cmath>
#include <cstdint>
#include <exception>

#include "module/module_export.h"
#include "devices/serial_out.h"
#include "access/stopwatch.h"
#include "tuning/synthesizer.h"
#include "zando.h"

namespace zando {

namespace {

constexpr uint32_t kAux = kBuild.aux_base * 4;
constexpr uint32_t kNco = kDem + 8;
constexpr uint32_t kStatus = kDem + 32;
constexpr uint32_t kNcoReadback = kDem + 44;
constexpr uint32_t kBand = kDem + 136;
constexpr uint32_t kInputSelect = kDem + 160;
constexpr uint32_t kDacE = kAux + 12;                        // model E: word register, bit 31 ready
constexpr uint32_t kDacData = kAux + 64, kDacLatch = kAux + 68;  // models M1, M: serial

constexpr double kTwo32 = 4294967296.0;
constexpr double kIntermediate = 140e6;  // where the convertor puts the carrier
constexpr double kLoStep = 10e6;
constexpr double kBandSplit = 1.6e9;     // two-band convertors: band 1 from here up
constexpr uint32_t kDacFirst = 0x8000;   // marks the first DAC's code

bool two_bands(uint8_t type) { return type == 1 || type == 2; }

}  // namespace

uint32_t cCarrier::PhaseWord(double fraction) {
    // Carriers between the sampling clock and 200 MHz give words above 32 bits: the rounding
    // runs in 64 bits and the low 32 bits are kept.
    return static_cast<uint32_t>(static_cast<uint64_t>(std::trunc(fraction * kTwo32 + 0.5)));
}

// Example: with limits of 1 V and 11 V, 6 V gives 5 x 4096 / 10 = 2048, and 11 V gives 4096, which
// is held at 4095. Below 1 V the code is negative and becomes 0. LoadPreselectors refuses equal
// limits before this is called.
int32_t cCarrier::DacCode(double volts, double min, double max) {
    const double code = std::trunc((volts - min) * 4096.0 / (max - min));
    if (!(code > 0.0)) return 0;  // also a voltage that is no number
    return code >= kDacMax ? kDacMax : static_cast<int32_t>(code);
}

void cCarrier::AuxWrite(uint8_t type, int32_t value) {
    if (type == 4) write(kInputSelect, static_cast<uint32_t>(value));
}

void cCarrier::BandSelect(const int32_t* band) { write(kBand, static_cast<uint32_t>(*band)); }

void cCarrier::NcoWrite(const int32_t* word) { write(kNco, static_cast<uint32_t>(*word)); }

int32_t cCarrier::WriteDac(int32_t codeA, int32_t codeB) {
    cSerialOut out(access(), kDacData, kDacLatch);
    const uint8_t bits = 16, latch_first = 1;
    // Bit 15 marks the first DAC. The second frame carries codeB without it and is sent only for
    // two-band convertor types 1 and 2.
    const uint32_t first = (static_cast<uint32_t>(codeA) | kDacFirst) & 0xFFFFu;
    out.Send(&first, &bits, &latch_first);
    if (two_bands(ConvertorKind())) {
        const uint32_t second = static_cast<uint32_t>(codeB) & 0xFFFFu;
        out.Send(&second, &bits, &latch_first);
    }
    return 0;
}

template <class Synthesizer>
int32_t cCarrier::LoadLoWith(double hz, uint8_t type) {
    Synthesizer synthesizer(access());
    const int32_t r = synthesizer.LoadL(&hz, &type);
    if (r != 0) fail(r, "%s", synthesizer.ErrorText());
    return r;
}

int32_t cCarrier::LoadLo(double hz, uint8_t type) { return LoadLoWith<cSynthesizer>(hz, type); }

int32_t cCarrier::SetFrequency(const double* hz, bool writeNco) {
    const double f = *hz;
    const double max = Convertor != nullptr ? Convertor->MaxFrequency() : kLBandFrom;
    // Without a convertor only the direct input exists.
    const bool beyond = Convertor != nullptr ? f > max : f >= max;
    if (!std::isfinite(f) || f < 0.0 || beyond) return fail(-1, "Недопустимая частота: %5.3lf", f);

    // Kept so that a failed LO or preselector load can restore it.
    const double previous = Frequency;
    Frequency = f;
    const uint8_t t = ConvertorKind();
    if (two_bands(t)) {
        const int32_t band = Frequency < kBandSplit ? 0 : 1;
        BandSelect(&band);
    }

    uint32_t word = 0;
    if (Frequency < kLBandFrom) {
        word = PhaseWord(Frequency / SampleClock);
        AuxWrite(t, 1);
    } else {
        AuxWrite(t, 0);
        // The nearest 10 MHz step to the carrier + 140 MHz, halves going up.
        const double lo = std::trunc((Frequency + kIntermediate) / kLoStep + 0.5) * kLoStep;
        // The NCO gets fs minus that 135 to 145 MHz difference, as a fraction of fs;
        // MeasureFrequency subtracts the same difference from LoFrequency.
        word = PhaseWord((SampleClock - (lo - Frequency)) / SampleClock);
        // A carrier on the same 10 MHz step as the last load skips both the synthesizer and the
        // preselectors.
        if (lo != LoFrequency) {
            int32_t r = LoadLo(lo, t);
            if (r == 0) {
                // Loaded at 200 MHz too: a later carrier just above it keeps this LO and would
                // otherwise never get its preselectors.
                try {
                    r = LoadPreselectors();
                } catch (const std::exception&) {
                    // Any standard exception from the preselector load becomes code 3.
                    r = fail(3, "AV Ошибка загрузки преселекторов, частота: %5.3lf", lo);
                }
            }
            if (r != 0) {
                // A failed tuning is no tuning: the measurement keeps to the one before.
                Frequency = previous;
                return r;
            }
            // Stored only after both loads succeed, so after a failure the next call still sees a
            // different step and loads again.
            LoFrequency = lo;
        }
    }
    // SetCarrierMulti passes false: the band, input selector, LO and preselectors are still set,
    // and the NCO keeps its word.
    if (writeNco) {
        const auto signed_word = static_cast<int32_t>(word);
        NcoWrite(&signed_word);
    }
    return 0;
}

// Reached only through the L-band branch, which needs a convertor, because without one every
// carrier from 200 MHz up is refused. The limits of all bands are checked before any code is
// computed, so equal limits write nothing; the error is 5 for a single band, or 3 or 4 for band 1
// or 2.
int32_t cCarrier::LoadPreselectors() {
    const uint8_t t = ConvertorKind();
    const uint8_t bands = two_bands(t) ? 2 : 1;
    int32_t code[2] = {0, 0};
    double min[2] = {0.0, 0.0}, max[2] = {0.0, 0.0};
    for (uint8_t b = 1; b <= bands; ++b) {
        max[b - 1] = Convertor->BandMaxVoltage(&b);
        min[b - 1] = Convertor->BandMinVoltage(&b);
        if (max[b - 1] - min[b - 1] == 0.0) {
            const int32_t r = bands == 1 ? 5 : 2 + b;
            return fail(r, "Ошибка загрузки преселектора %d, разница макс. и мин. напряжений нулевая (%5.3lf, %5.3lf)",
                        b, max[b - 1], min[b - 1]);
        }
    }
    for (uint8_t b = 1; b <= bands; ++b)
        code[b - 1] = DacCode(Convertor->VoltageForBand(&Frequency, &b), min[b - 1], max[b - 1]);
    return WriteDac(code[0], code[1]);
}

uint32_t cCarrier::ReadNco() {
    uint32_t x = 0;
    read(kNcoReadback, &x);
    return x;
}

double cCarrier::MeasureFrequency() {
    const double x = ReadNco();
    // Branches on the last accepted Frequency, not on the read-back. Below 200 MHz the carrier is
    // x / 2^32 of fs, so x = 2^30 gives fs / 4.
    if (Frequency < kLBandFrom) return x * SampleClock / kTwo32;
    return LoFrequency - SampleClock * (1.0 - x / kTwo32);
}

bool cCarrier::CarrierLockTest(const int32_t* threshold) {
    uint32_t status = 0;
    read(kStatus, &status);
    // The top byte is signed: 0xF0 is -16, which passes a threshold of -20 and fails one of -10.
    return static_cast<int32_t>(static_cast<int8_t>(status >> 24)) - *threshold >= 0;
}

// ---- model E ----

bool cCarrierE::DacReady() {
    // The do loop reads the register at least once before the 0.03 s time-out is checked.
    Stopwatch watch;
    watch.Init();
    watch.Start();
    do {
        uint32_t value = 0;
        read(kDacE, &value);
        if ((value & 0x80000000u) != 0) return true;
    } while (watch.Elapsed() < kDacTimeout);
    return false;
}

int32_t cCarrierE::WriteDac(int32_t codeA, int32_t codeB) {
    // The time-out is reported in milliseconds.
    constexpr long long kTimeoutMs = 30;
    // Model E writes both codes whatever the convertor's band count. A DAC that is not ready stops
    // the call before the second code.
    const uint32_t first = static_cast<uint32_t>(codeA) | kDacFirst;
    write(kDacE, first);
    if (!DacReady())
        return fail(-1, "DAC isn't ready, load code (N1) 0x%.8X, timeout %lld\n", first, kTimeoutMs);
    const auto second = static_cast<uint32_t>(codeB);
    write(kDacE, second);
    if (!DacReady())
        return fail(-2, "DAC isn't ready, load code (N2) 0x%.8X, timeout %lld\n", second, kTimeoutMs);
    return 0;
}

int32_t cCarrierE::LoadLo(double hz, uint8_t type) { return LoadLoWith<cSynthesizerE>(hz, type); }

}  // namespace zando

using namespace zando;

extern "C" {

ZANDO_API int32_t SetCarrier(uint8_t* DeviceNum, const double* hz) {
    const ModuleExport e(DeviceNum, "SetCarrier [%d]: %s\n", "SetCarrier [%d]: %s");
    return e.run(&DeviceContext::pCarrier, hz != nullptr, kModuleCode,
                 [&](cCarrier& m) { return m.SetFrequency(hz, true); });
}

ZANDO_API int32_t SetCarrierMulti(uint8_t* DeviceNum, const double* hz) {
    const ModuleExport e(DeviceNum, "SetCarrierMulti [%d]: %s\n", "SetCarrierMulti [%d]: %s");
    return e.run(&DeviceContext::pCarrier, hz != nullptr, kModuleCode,
                 [&](cCarrier& m) { return m.SetFrequency(hz, false); });
}

ZANDO_API int32_t MeasureCarrier(uint8_t* DeviceNum, uint32_t /*unused*/, double* hz) {
    const ModuleExport e(DeviceNum, "MeasureCarrier [%d]: %s");
    return e.run(&DeviceContext::pCarrier, hz != nullptr, kModuleCode, [&](cCarrier& m) {
        *hz = m.MeasureFrequency();
        return 0;
    });
}

}  // extern "C"

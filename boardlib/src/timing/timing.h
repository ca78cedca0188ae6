// cTiming (model M) and cTimingE (models E, M1): the symbol timing. Chooses the decimation and
// filter settings for a symbol rate, writes the timing words, and tests the timing lock level.
// The output clock works from the last rate this module accepted.
#ifndef ZANDO_TIMING_H
#define ZANDO_TIMING_H

#include <cstdint>

#include "module/common_module.h"

namespace zando {

class cModulation;

class cTiming : public cCommonModule {
public:
    cTiming(cRIVAK* access, const double* sample_clock) : cCommonModule(access), SampleClock(*sample_clock) {}

    // SampleClock x K / (Rate x Decimation x N), K = 32 (cTiming) or 128 (cTimingE).
    virtual uint32_t LoopDivider();

    // 0 with Rate and the settings of the rate's row; -1 above 60 MHz, 1 below fs / 32768, not
    // positive or not a number: then nothing changes, Rate included.
    int32_t SelectDecimation(double rate);
    // 0, or 1 with the module's text for a refused rate (nothing written then).
    int32_t SetRate(double rate, const cModulation& modulation);
    // The symbol rate the measured timing word stands for; 0 before a rate was accepted.
    double MeasureRate();
    bool TimingLocked(int32_t threshold);
    // The rate of the last accepted SetRate; 0 before the first.
    double AcceptedRate() const { return Rate; }

    const double SampleClock;
    // Every setting starts at 0 (no rate accepted yet): a refused rate never replaces one.
    double Rate = 0.0;
    uint32_t Decimation = 0;
    uint32_t Control = 0;
    uint32_t FilterA = 0;
    uint32_t FilterB = 0;

protected:
    uint32_t LoopDividerWith(double k);
};

class cTimingE : public cTiming {
public:
    using cTiming::cTiming;
    uint32_t LoopDivider() override;
};

}  // namespace zando

#endif

// cIsoConverter: the output clock converter. Computes the output bit clock from the symbol rate,
// the bits per symbol and two factors, splits it into a power-of-two divider and a frequency
// word, programs the converter's synthesizer over its serial port and reads its loading.
#ifndef ZANDO_ISO_CONVERTER_H
#define ZANDO_ISO_CONVERTER_H

#include <cstdint>

#include "module/common_module.h"

namespace zando {

class cIsoConverter : public cCommonModule {
public:
    // The divider exponent has four bits.
    static constexpr int kMaxExponent = 15;

    cIsoConverter(cRIVAK* access, const double* sample_clock, double reference)
        : cCommonModule(access), SampleClock(*sample_clock), RefFrequency(reference) {}

    // F = bits x rate x a x b. 0; 1 with the module's text when F is not positive and finite or
    // needs a divider exponent outside 0..15 (nothing is written then).
    int32_t SetClock(uint32_t bits, double rate, float a, float b);
    // Bits 0 to 15 of the loading register as a signed number.
    int32_t ReadLoading();

    // Divider exponent and frequency word of a clock (for a clock SetClock accepts).
    int Exponent(double clock) const;
    uint32_t FrequencyWord(double clock, int exponent) const;

    const double SampleClock;
    const double RefFrequency;
    uint32_t SerialControl = 0;

private:
    void SerialSend(uint8_t command, uint32_t data, uint32_t bits);
    void Pulse(uint32_t bit);
};

}  // namespace zando

#endif

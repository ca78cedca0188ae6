// cCarrier (models M1, M) and cCarrierE (model E): the carrier tuning. Below 200 MHz only the
// demodulator's NCO is set; from 200 MHz up the L-band convertor's local oscillator (a 10 MHz
// grid that puts the carrier near 140 MHz), its preselector band and DACs are loaded too. Also
// measures the carrier from the NCO read-back and tests the carrier lock level.
#ifndef ZANDO_CARRIER_H
#define ZANDO_CARRIER_H

#include <cstdint>

#include "module/common_module.h"
#include "tuning/convertor.h"

namespace zando {

class cCarrier : public cCommonModule {
public:
    // Carriers from here up go through the convertor.
    static constexpr double kLBandFrom = 200e6;
    // The preselector DACs take 12-bit codes.
    static constexpr int32_t kDacMax = 4095;

    cCarrier(cRIVAK* access, const double* sample_clock, cConvertor* convertor)
        : cCommonModule(access),
          SampleClock(*sample_clock),
          HasConvertor(convertor != nullptr ? 1 : 0),
          Convertor(convertor) {}

    // Type 4: the input selector (1 direct IF, 0 through the convertor); other types have none.
    virtual void AuxWrite(uint8_t type, int32_t value);
    virtual void BandSelect(const int32_t* band);
    virtual void NcoWrite(const int32_t* word);
    // 0, or (model E) -1 / -2 when the first / second DAC does not take its code.
    virtual int32_t WriteDac(int32_t codeA, int32_t codeB);
    // The L synthesizer's load with the synthesizer's code and text.
    virtual int32_t LoadLo(double hz, uint8_t type);

    // 0; -1 a frequency that is not finite, negative or above the convertor's range (nothing
    // written); otherwise the code of the failed LO or preselector load (the next tuning tries
    // the load again).
    int32_t SetFrequency(const double* hz, bool writeNco);
    // 0; 3, 4 or 5 a band whose voltage limits are equal; else the result of WriteDac.
    int32_t LoadPreselectors();
    uint32_t ReadNco();
    // The carrier the NCO read-back stands for, Hz.
    double MeasureFrequency();
    // The carrier lock level (bits 24 to 31 of the status word, signed) reaches the threshold.
    bool CarrierLockTest(const int32_t* threshold);

    // The phase word of a fraction of the sampling clock, rounded half up, low 32 bits.
    static uint32_t PhaseWord(double fraction);
    // The DAC code of a voltage between the band's limits, held to 0..4095.
    static int32_t DacCode(double volts, double min, double max);

    const double SampleClock;
    double Frequency = 0.0;
    double LoFrequency = 0.0;
    uint8_t HasConvertor;
    cConvertor* Convertor;  // not owned

protected:
    uint8_t ConvertorKind() const { return Convertor != nullptr ? Convertor->Type() : 0; }
    // LoadLo through the model's synthesizer class.
    template <class Synthesizer>
    int32_t LoadLoWith(double hz, uint8_t type);
};

class cCarrierE : public cCarrier {
public:
    using cCarrier::cCarrier;
    int32_t WriteDac(int32_t codeA, int32_t codeB) override;
    int32_t LoadLo(double hz, uint8_t type) override;

    // How long the DAC may take to report ready, seconds.
    static constexpr double kDacTimeout = 0.03;

private:
    // Polls the DAC register until its ready bit is set or the time-out has passed.
    bool DacReady();
};

}  // namespace zando

#endif

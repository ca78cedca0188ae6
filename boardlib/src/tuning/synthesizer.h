// cSynthesizer (models M1, M) and cSynthesizerE (model E): the S synthesizer that makes the ADC
// sampling clock, the L synthesizer that is the convertor's local oscillator, and the register
// set of the type-4 convertor's fractional-N synthesizer.
#ifndef ZANDO_SYNTHESIZER_H
#define ZANDO_SYNTHESIZER_H

#include <cstdint>

#include "module/common_module.h"
#include "access/model.h"

namespace zando {

class cSynthesizer : public cCommonModule {
public:
    // The S loop compares at 10 MHz / 3; the L loop at 10 MHz / R.
    static constexpr double kSCompare = 3333333.3333333335;
    static constexpr double kLReference = 10000000.0;
    // The largest divider the 13-bit B and 3-bit A fields hold.
    static constexpr double kMaxDivider = 65535.0;

    explicit cSynthesizer(cRIVAK* access) : cCommonModule(access) {}

    virtual int32_t SendS();
    virtual int32_t SendL();
    virtual int32_t WriteRegister(uint32_t address, uint32_t data);
    virtual int32_t InitFractional(int32_t flag);
    virtual int32_t Select();

    // 0; 1 a frequency or divider the synthesizer cannot make; else the result of SendS.
    int32_t LoadS(const double* hz);
    // 0; -10 a convertor type outside 1 to 4; 2 a frequency whose divider cannot be made;
    // else the result of SendL.
    int32_t LoadL(const double* hz, const uint8_t* convertorType);

    double SFrequency = 0.0;
    double LFrequency = 0.0;
    uint32_t SWordR = 0, SWordN = 0, SWordControl = 0;
    uint32_t LWordR = 0, LWordN = 0, LWordFunction = 0;

protected:
    static uint32_t aux(uint32_t offset) { return kBuild.aux_base * 4 + offset; }
};

class cSynthesizerE : public cSynthesizer {
public:
    explicit cSynthesizerE(cRIVAK* access) : cSynthesizer(access) {}

    int32_t SendS() override;
    int32_t SendL() override;
    int32_t WriteRegister(uint32_t address, uint32_t data) override;
    int32_t Select() override;

private:
    // Writes the three words of one synthesizer to its word register, each checked as taken.
    int32_t send_words(uint32_t reg, const uint32_t (&words)[3]);
};

}  // namespace zando

#endif

// cAttenuator: the L-band convertor's input attenuator, whose code the board reports in the
// status word (5 bits of 2 dB with a type-2 convertor, 7 bits of 0.5 dB with types 3 and 4).
#ifndef ZANDO_ATTENUATOR_H
#define ZANDO_ATTENUATOR_H

#include <cstdint>

#include "module/common_module.h"

namespace zando {

class cAttenuator : public cCommonModule {
public:
    cAttenuator(cRIVAK* access, int32_t code, uint8_t convertor_type)
        : cCommonModule(access), Code(code), ConvertorType(convertor_type) {}

    // Keeps the code; the board has no register through which the library sets it. 0.
    virtual int32_t SetCode(const int32_t* code);
    // The code the board reports.
    virtual uint32_t ReadCode();
    virtual double CodeToDb(const uint32_t* code);

    // A 5-bit attenuator of 2 dB steps (convertor types 1 and 2).
    bool Coarse() const { return ConvertorType == 1 || ConvertorType == 2; }

    int32_t Code;
    const uint8_t ConvertorType;
};

}  // namespace zando

#endif

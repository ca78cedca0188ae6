// cSerialOut: a word clocked out bit by bit through a data and a latch register (models M1, M).
// Built by its user for one send.
#ifndef ZANDO_SERIAL_OUT_H
#define ZANDO_SERIAL_OUT_H

#include <cstdint>

#include "module/common_module.h"

namespace zando {

class cSerialOut : public cCommonModule {
public:
    cSerialOut(cRIVAK* access, uint32_t data_reg, uint32_t latch_reg)
        : cCommonModule(access), DataReg(data_reg), LatchReg(latch_reg) {}

    // The low `bits` bits of value, most significant first, then 0 to the latch register (1
    // to it first when latchFirst).
    int32_t Send(const uint32_t* value, const uint8_t* bits, const uint8_t* latchFirst);

    const uint32_t DataReg;
    const uint32_t LatchReg;
};

}  // namespace zando

#endif

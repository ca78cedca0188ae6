// cADC: the sampling ADC's set-up over its serial control port, which the FPGA exposes as a
// frame register and a bit register, with the converter's serial output in bit 14 of a status
// register (Dem+24 or Dem+384, as the FPGA image wires it).
#ifndef ZANDO_ADC_H
#define ZANDO_ADC_H

#include <cstdint>

#include "module/common_module.h"

namespace zando {

class cADC : public cCommonModule {
public:
    explicit cADC(cRIVAK* access);

    // The set-up with the serial output read from Dem+24; 0, 1 no converter (identifier not
    // 12), 2 a speed grade that is not accepted.
    virtual int32_t Load();
    // The same with the serial output read from Dem+384.
    virtual int32_t LoadMulti();
    // The converter's overflow count: bits 8 to 15 of Dem+32.
    virtual uint32_t OverflowCount();

    uint32_t DataInRegister;

private:
    int32_t SetUp();
    void WriteRegister(uint16_t address, uint8_t data);
    uint8_t ReadRegister(uint16_t address);
    void Frame(uint32_t value);
    void Bit(uint32_t value);
};

}  // namespace zando

#endif

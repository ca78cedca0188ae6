// cInterface (models M1, M) and cInterfaceE (model E): the version of the board's interface part,
// whether an L-band convertor is fitted, and the I2C addresses of the two EEPROMs.
#ifndef ZANDO_INTERFACE_MODULE_H
#define ZANDO_INTERFACE_MODULE_H

#include <cstdint>

#include "module/common_module.h"

namespace zando {

class cInterface : public cCommonModule {
public:
    explicit cInterface(cRIVAK* access) : cCommonModule(access) {}

    // Bit 27 of the FPGA control register; 0 when it cannot be read.
    virtual uint8_t ConvertorFlag();
    // The top byte of the FPGA status register; 0 when it cannot be read.
    virtual uint8_t InterfaceVersion();
    virtual uint16_t PcbEepromAddress();

    uint16_t LConvEepromAddress() const { return 0xA0; }
    uint8_t EepromLayout() { return InterfaceVersion() < 4 ? 6 : 10; }
    // 0 no convertor found, 1 a convertor that is not supported, 2 type 2, 3 type 3 or 4.
    uint8_t ConvertorKind();
};

class cInterfaceE : public cInterface {
public:
    explicit cInterfaceE(cRIVAK* access) : cInterface(access) {}

    // Bit 0 of the first register of the serial bank.
    uint8_t ConvertorFlag() override;
    uint8_t InterfaceVersion() override { return 2; }
    uint16_t PcbEepromAddress() override { return 0xA6; }
};

}  // namespace zando

#endif

// cDMA3CHCtrl: the DMA3 channel's control register.
#ifndef ZANDO_DMA3_CH_CTRL_H
#define ZANDO_DMA3_CH_CTRL_H

#include <cstdint>
#include <memory>

#include "common_module.h"

namespace zando {

class cDMA3CHCtrl : public cCommonModule {
public:
    static constexpr uint32_t kRegister = 124;  // Dem+124

    explicit cDMA3CHCtrl(cRIVAK* access) : cCommonModule(access), LastValue(std::make_unique<uint32_t>(0)) {}

    // Writes the value unchanged, all 32 bits. 0; 1 the write failed (the access layer's text).
    int32_t Control(const int32_t* value);

    std::unique_ptr<uint32_t> LastValue;  // the last value written
};

}  // namespace zando

#endif

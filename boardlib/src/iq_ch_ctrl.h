// cIQCHCtrl: the IQ data channel's control register and its overflow count.
#ifndef ZANDO_IQ_CH_CTRL_H
#define ZANDO_IQ_CH_CTRL_H

#include <cstdint>
#include <memory>

#include "common_module.h"

namespace zando {

class cIQCHCtrl : public cCommonModule {
public:
    static constexpr uint32_t kRegister = 120;  // Dem+120

    explicit cIQCHCtrl(cRIVAK* access) : cCommonModule(access), LastValue(std::make_unique<uint32_t>(0)) {}

    // The IQ channel's overflow count: bits 16-31 of Dem+40.
    virtual uint32_t OverflowCount();

    // Writes the value unchanged, all 32 bits. 0; 1 the write failed (the access layer's text).
    int32_t Control(const int32_t* value);

    std::unique_ptr<uint32_t> LastValue;  // the last value written
};

}  // namespace zando

#endif

// cPLL: the demodulator's PLL control register.
#ifndef ZANDO_PLL_H
#define ZANDO_PLL_H

#include <cstdint>

#include "module/common_module.h"

namespace zando {

class cPLL : public cCommonModule {
public:
    static constexpr uint32_t kRegister = 88;  // Dem+88

    explicit cPLL(cRIVAK* access, uint32_t value = 0) : cCommonModule(access), LastValue(value) {}

    // Writes the value unchanged. 0; 2 no access object or the write failed (text).
    int32_t Control(const int32_t* value);

    uint32_t LastValue;
};

}  // namespace zando

#endif

// cTimingMode: the demodulator's timing mode register.
#ifndef ZANDO_TIMING_MODE_H
#define ZANDO_TIMING_MODE_H

#include <cstdint>

#include "module/common_module.h"

namespace zando {

class cTimingMode : public cCommonModule {
public:
    explicit cTimingMode(cRIVAK* access) : cCommonModule(access) {}

    // Writes the mode and keeps it; 0.
    virtual int32_t Write(const int32_t* value);

    int32_t Mode = 0;
};

}  // namespace zando

#endif

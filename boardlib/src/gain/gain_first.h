// cGainFirst: the first (AGC) gain stage: one control word, a 12-bit level read back from level
// register A or B.
#ifndef ZANDO_GAIN_FIRST_H
#define ZANDO_GAIN_FIRST_H

#include <cstdint>

#include "module/common_module.h"
#include "access/model.h"

namespace zando {

class cGainFirst : public cCommonModule {
public:
    static constexpr uint32_t kLevelA = kBuild.dem_base * 4 + 24;
    static constexpr uint32_t kLevelB = kBuild.dem_base * 4 + 384;

    cGainFirst(cRIVAK* access, const uint8_t* convertor_type)
        : cCommonModule(access), ConvertorType(*convertor_type) {}

    // Bits 16 to 27 of LevelRegister.
    virtual uint32_t ReadLevel();
    virtual uint32_t ReadLevelA();
    virtual uint32_t ReadLevelB();

    // Writes the word (types 3 and 4: with bit 13 set). Cannot fail: 0.
    int32_t Control(const uint32_t* word);

    uint32_t Word = 0;
    const uint8_t ConvertorType;
    uint32_t LevelRegister = kLevelA;
};

}  // namespace zando

#endif

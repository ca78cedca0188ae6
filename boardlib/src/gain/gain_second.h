// cGainSecond (model M) and cGainSecondE (models E, M1): the second gain stage: two control
// words, and its level read back with 12 bits (model M, in the first stage's level register) or
// 16 bits (a register of its own).
#ifndef ZANDO_GAIN_SECOND_H
#define ZANDO_GAIN_SECOND_H

#include <cstdint>

#include "module/common_module.h"
#include "access/model.h"

namespace zando {

class cGainSecond : public cCommonModule {
public:
    static constexpr uint32_t kDem = kBuild.dem_base * 4;

    explicit cGainSecond(cRIVAK* access) : cCommonModule(access) {}

    virtual uint32_t ReadLevel();
    virtual uint32_t ReadLevelA();
    virtual uint32_t ReadLevelB();
    // -20 log10 of the level against full scale (a level of 0 counts as 1).
    virtual double LevelToDb(const uint32_t* level);

    // Writes both words. Cannot fail: 0.
    int32_t Control(const uint32_t* words);

    uint32_t Word0 = 0;
    uint32_t Word1 = 0;
    uint32_t LevelRegister = kDem + 24;

protected:
    uint32_t ReadRegister();
};

class cGainSecondE : public cGainSecond {
public:
    using cGainSecond::cGainSecond;

    uint32_t ReadLevel() override;
    uint32_t ReadLevelA() override;
    uint32_t ReadLevelB() override;
    double LevelToDb(const uint32_t* level) override;
};

}  // namespace zando

#endif

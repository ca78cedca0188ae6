/*
 * The second gain stage reads its level from LevelRegister, which ReadLevelA and ReadLevelB set
 * first. cGainSecond keeps 12 bits at offsets 24 and 384, cGainSecondE keeps 16 bits at 28 and
 * 448, and each gives decibels below its own full scale.
 */
#include "gain/gain_second.h"

#include <cmath>

#include "module/module_export.h"
#include "zando.h"

namespace zando {

namespace {
double db_below(uint32_t level, double full_scale) {
    // A zero level counts as 1 so log10 stays finite: with a full scale of 4096, level 4096 gives
    // 0 dB and level 0 or 1 gives about 72.2 dB.
    const double l = level == 0 ? 1.0 : static_cast<double>(level);
    return -20.0 * std::log10(l / full_scale);
}
}  // namespace

uint32_t cGainSecond::ReadRegister() {
    uint32_t value = 0;
    read(LevelRegister, &value);
    return value;
}

uint32_t cGainSecond::ReadLevel() { return ReadRegister() & 0xFFF; }

uint32_t cGainSecond::ReadLevelA() {
    LevelRegister = kDem + 24;
    return ReadLevel();
}

uint32_t cGainSecond::ReadLevelB() {
    LevelRegister = kDem + 384;
    return ReadLevel();
}

double cGainSecond::LevelToDb(const uint32_t* level) { return db_below(*level, 4096.0); }

int32_t cGainSecond::Control(const uint32_t* words) {
    // Word 0 goes to offset 80 and word 1 to offset 72, and each stored copy is set after its
    // write whatever that write returned.
    write(kDem + 80, words[0]);
    Word0 = words[0];
    write(kDem + 72, words[1]);
    Word1 = words[1];
    return 0;
}

uint32_t cGainSecondE::ReadLevel() { return ReadRegister() & 0xFFFF; }

uint32_t cGainSecondE::ReadLevelA() {
    LevelRegister = kDem + 28;
    return ReadLevel();
}

uint32_t cGainSecondE::ReadLevelB() {
    LevelRegister = kDem + 448;
    return ReadLevel();
}

double cGainSecondE::LevelToDb(const uint32_t* level) { return db_below(*level, 65536.0); }

}  // namespace zando

using namespace zando;

extern "C" ZANDO_API int32_t SecondGainControl(uint8_t* DeviceNum, const uint32_t* words) {
    const ModuleExport e(DeviceNum, "SecondGainCtrl [%d]: %s\n");
    return e.run(&DeviceContext::pGainSecond, words != nullptr, 1, [&](cGainSecond& m) { return m.Control(words); });
}

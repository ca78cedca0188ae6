/*
 * The first gain stage reads its 12-bit level from bits 16 to 27 of the chosen level register and
 * writes its control word to bank offset 0.
 */
#include "gain/gain_first.h"

#include "module/module_export.h"
#include "zando.h"

namespace zando {

uint32_t cGainFirst::ReadLevel() {
    uint32_t value = 0;
    read(LevelRegister, &value);
    // A register value of 0x0ABC1234 gives a level of 0xABC.
    return (value >> 16) & 0xFFF;
}

uint32_t cGainFirst::ReadLevelA() {
    // The register is chosen before the read, so a later bare ReadLevel reads this same register
    // again.
    LevelRegister = kLevelA;
    return ReadLevel();
}

uint32_t cGainFirst::ReadLevelB() {
    LevelRegister = kLevelB;
    return ReadLevel();
}

int32_t cGainFirst::Control(const uint32_t* word) {
    // Types 3 and 4 always take the word with the convertor bit set.
    Word = ConvertorType == 1 || ConvertorType == 2 ? *word : *word | 0x2000u;
    write(kBuild.dem_base * 4 + 0, Word);
    return 0;
}

}  // namespace zando

using namespace zando;

extern "C" ZANDO_API int32_t FirstGainControl(uint8_t* DeviceNum, const uint32_t* word) {
    const ModuleExport e(DeviceNum, "FirstGainCtrl [%d]: %s\n");
    return e.run(&DeviceContext::pGainFirst, word != nullptr, 1, [&](cGainFirst& m) { return m.Control(word); });
}

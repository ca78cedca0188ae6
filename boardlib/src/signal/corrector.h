// cCorrector (model M) and cCorrectorE (models E, M1): the equalizer's control register, its
// taps (written and read back in the build's layout) and its error table.
#ifndef ZANDO_CORRECTOR_H
#define ZANDO_CORRECTOR_H

#include <cstdint>

#include "module/common_module.h"

namespace zando {

class cCorrector : public cCommonModule {
public:
    // An error table larger than this is refused before it is read.
    static constexpr uint64_t kMaxErrorTableBytes = 1u << 20;

    // taps: how many taps the equalizer has; no load may ask for more.
    cCorrector(cRIVAK* access, uint32_t taps) : cCommonModule(access), Taps(taps), MaxTaps(taps) {}

    // Dem+52 := value; ControlValue follows only a write the access layer reports done.
    int32_t Control(int32_t value);
    // Taps 0 to Taps - 1 from / into the two arrays (each at least Taps long).
    int32_t LoadTaps(const uint16_t* upper, const uint16_t* lower);
    int32_t ReadTaps(uint16_t* upper, uint16_t* lower);
    // 0; 1 the file does not open or cannot be read; 2 too large or no memory.
    int32_t LoadErrorTable(const char* path);

    // The tap words of the build's layout.
    static uint32_t TapWord(uint16_t upper, uint16_t lower);
    static void SplitReadBack(uint32_t word, uint16_t& upper, uint16_t& lower);

    int32_t ControlValue = 0;
    uint32_t Taps;
    const uint32_t MaxTaps;
};

class cCorrectorE : public cCorrector {
public:
    using cCorrector::cCorrector;
    ~cCorrectorE() override = default;
};

}  // namespace zando

#endif

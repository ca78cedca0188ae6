// cFilter: loads the coefficients of one FIR filter from a text file of numbers into the
// demodulator's coefficient port.
#ifndef ZANDO_FILTER_H
#define ZANDO_FILTER_H

#include <cstdint>

#include "module/common_module.h"

namespace zando {

class cFilter : public cCommonModule {
public:
    static constexpr uint8_t kKinds = 10;
    static constexpr std::size_t kDirectorySize = 260;
    // The tap number of a coefficient word has 8 bits, so at most 256 words (two values each).
    static constexpr uint32_t kMaxValues = 512;

    cFilter(cRIVAK* access, uint8_t width) : cCommonModule(access), Width(width) {}

    // Keeps the folder of the next load: 0, or 1 when it needs more than 259 characters.
    int32_t SetDirectory(const char* directory);
    // Loads Directory/<kind>_<index>.dat: 0; 1 with the module's text when the kind or index is
    // out of range, the file does not open or cannot be read, holds more values than the index
    // takes, or holds a value its width cannot carry (nothing is written then).
    int32_t Load(uint8_t kind, uint8_t index);

    // floor(log2 index) - 2, and 0 below index 4.
    static uint8_t Shift(uint8_t index);
    // How many values a filter of that index takes.
    static uint32_t Capacity(uint8_t index);

    uint8_t Kind = 0;
    uint32_t Index = 0;
    uint8_t Width;
    char LastFileName[16] = {};
    char Directory[kDirectorySize] = {};
    uint32_t ValueCount = 0;
};

}  // namespace zando

#endif

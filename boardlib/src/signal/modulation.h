// cModulation: the demodulator's current signal kind and code rate, and every per-kind answer
// of the library from the fixed kind table: table file names, lock thresholds, bits per symbol
// and the timing-mode word. Also loads the packing table.
#ifndef ZANDO_MODULATION_H
#define ZANDO_MODULATION_H

#include <cstdint>

#include "module/common_module.h"
#include "zando.h"

namespace zando {

class cModulation : public cCommonModule {
public:
    static constexpr uint32_t kKinds = 20;
    // Rows of the code-rate digit table; the names of kinds 14 and 15 need a row.
    static constexpr uint32_t kCodeRates = 9;
    // Marks a table entry that does not apply.
    static constexpr int32_t kNotApplicable = 0xABCDEF;
    // A packing table larger than this is refused before it is read.
    static constexpr uint64_t kMaxPackTableBytes = 1u << 20;

    cModulation(cRIVAK* access, uint32_t modulation) : cCommonModule(access), Modulation(modulation) {}

    // 0, or 1 with the module's text for an index out of range. A good kind given with a bad
    // code rate stays stored.
    int32_t SetType(uint8_t modulation, uint8_t code_rate);
    void GetParameters(TSignalParams& out) const;
    // 0; 1 the file does not open or cannot be read; 2 too large or no memory.
    int32_t LoadPackTable(const char* path);

    uint32_t BitsPerSymbol() const;
    // (Mode OR 0x10) << 8 of the current kind.
    uint32_t TimingModeWord() const;
    int32_t CarrierThreshold() const;
    int32_t TimingThreshold() const;

    uint32_t Modulation;
    uint32_t CodeRate = 0;

private:
    // The kind's name of one table column; kinds 14 and 15 carry the code-rate digit.
    void TableName(const char* entry, char (&out)[16]) const;
};

}  // namespace zando

#endif

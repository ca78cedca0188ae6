// cRAM: downloads a table of 16-bit words into the demodulator's RAM through an address and a
// data register of the demodulator bank.
#ifndef ZANDO_RAM_LOADER_H
#define ZANDO_RAM_LOADER_H

#include <cstdint>

#include "module/common_module.h"

namespace zando {

class cRAM : public cCommonModule {
public:
    // base: register index of the demodulator bank.
    cRAM(cRIVAK* access, uint32_t base) : cCommonModule(access), Base(base) {}

    // 0; 2 the file could not be opened or read; 3 no memory for it. Word i of the file (16-bit
    // little-endian) goes to RAM address i; a last odd byte is not written.
    virtual int32_t Load(const char* path);

    uint32_t Base;
};

}  // namespace zando

#endif

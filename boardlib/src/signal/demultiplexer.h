// cDemultiplexer: the demultiplexer of the second decoder block: its table memory (downloaded
// byte by byte into the last positions of a 65535-position sequence), its parameter registers
// and its 4-bit status.
#ifndef ZANDO_DEMULTIPLEXER_H
#define ZANDO_DEMULTIPLEXER_H

#include <cstdint>

#include "module/common_module.h"
#include "zando.h"

namespace zando {

class cDemultiplexer : public cCommonModule {
public:
    static constexpr uint32_t kPositions = 65535;

    explicit cDemultiplexer(cRIVAK* access) : cCommonModule(access) {}

    void Control(const TDMPXParams& params);
    uint32_t ReadStatus();
    // 0; 1 with the module's text: the file does not open or cannot be read, or holds more
    // bytes than the table has positions (nothing is written then).
    int32_t LoadTable(const char* path);

    // Length field of the parameter registers; nothing in the library sets it.
    uint32_t L = 0;
    TDMPXParams Params{};
    uint32_t Status = 0;
};

}  // namespace zando

#endif

// cCircuitReset / cCircuitResetE: the board's circuit reset register (model M1 at Dem+144,
// model E at Dem+8180); model M has none.
#ifndef ZANDO_CIRCUIT_RESET_H
#define ZANDO_CIRCUIT_RESET_H

#include <cstdint>
#include <memory>

#include "module/common_module.h"

namespace zando {

class cCircuitReset : public cCommonModule {
public:
    explicit cCircuitReset(cRIVAK* access) : cCircuitReset(access, 144) {}

    // Writes the value unchanged. 0; 1 the write failed (the access layer's text).
    virtual int32_t Write(const int32_t* value);

    std::unique_ptr<uint32_t> LastValue;  // the last value written

protected:
    cCircuitReset(cRIVAK* access, uint32_t offset)
        : cCommonModule(access), LastValue(std::make_unique<uint32_t>(0)), offset_(offset) {}

private:
    const uint32_t offset_;  // from DemBase x 4
};

class cCircuitResetE : public cCircuitReset {
public:
    explicit cCircuitResetE(cRIVAK* access) : cCircuitReset(access, 8180) {}
};

}  // namespace zando

#endif

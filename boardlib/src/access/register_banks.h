// The register-bank bases of the build: process-wide, set by the first open that gets past the
// access step and never changed after.
#ifndef ZANDO_REGISTER_BANKS_H
#define ZANDO_REGISTER_BANKS_H

#include "zando.h"

namespace zando {

void SetRegisterBanks();
// The bases, with BasesValid 0 until SetRegisterBanks has run.
const TFPGABases& register_banks();

}  // namespace zando

#endif

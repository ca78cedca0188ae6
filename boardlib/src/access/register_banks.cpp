/*
 * Holds one process-wide copy of the build's register-bank bases, filled from kBuild by
 * SetRegisterBanks, which sets BasesValid to 1.
 */
#include "access/register_banks.h"

#include "access/model.h"

namespace zando {
namespace {
TFPGABases g_banks{};
}

void SetRegisterBanks() {
    g_banks = TFPGABases{kBuild.ctrl_base, kBuild.dem_base, kBuild.aux_base,
                         kBuild.dec_base,  kBuild.dec2_base, 1};
}

const TFPGABases& register_banks() { return g_banks; }

}  // namespace zando

// The driver's service parameters in the registry.
#ifndef RIVAK_SRC_SERVICE_PARAMETERS_H
#define RIVAK_SRC_SERVICE_PARAMETERS_H

#include "rivak/board.h"

namespace rivak {

inline constexpr const char* kServiceParametersKey =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\rivak\\Parameters";

// CHCount (1..255) and BuffersPerCH (1..32), each read anew; a value counts only when it is
// exactly four bytes and in range, else its default (17, 4) applies.
DmaLayout read_dma_layout();

}  // namespace rivak

#endif

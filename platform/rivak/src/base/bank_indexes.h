// Register indexes of the banks of each board model: the FPGA control block, the demodulator,
// the decoder, the second decoder block and the serial and I2C bank.
#ifndef RIVAK_SRC_BANK_INDEXES_H
#define RIVAK_SRC_BANK_INDEXES_H

#include <cstdint>

#include "rivak/types.h"

namespace rivak {

struct BankIndexes {
    uint32_t ctrl, dem, dec, dec2, aux;
};

constexpr BankIndexes bank_indexes(Model model) {
    switch (model) {
    case Model::E: return {0, 0x2000, 0x2800, 0x2880, 0x1000};
    case Model::M1: return {0, 0x1000, 0x1800, 0x1880, 0x800};
    case Model::M: return {0, 0x80, 0x200, 0x280, 0x180};
    }
    return {0, 0x80, 0x200, 0x280, 0x180};
}

}  // namespace rivak

#endif

/*
 * Clocks up to 32 bits of a word out most significant bit first, writing one 0 or 1 per bit, then
 * writes 0 to the latch.
 */
#include "devices/serial_out.h"

#include <algorithm>

namespace zando {

int32_t cSerialOut::Send(const uint32_t* value, const uint8_t* bits, const uint8_t* latchFirst) {
    if (*latchFirst != 0) write(LatchReg, 1);
    const int count = std::min<int>(*bits, 32);
    for (int bit = count - 1; bit >= 0; --bit) write(DataReg, (*value >> bit) & 1u);
    write(LatchReg, 0);
    return 0;
}

}  // namespace zando

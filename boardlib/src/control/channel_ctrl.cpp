/*
 * Writes a word to demodulator register dem_base*4+offset_, updating LastValue only after the
 * write succeeds.
 */
#include "control/channel_ctrl.h"

#include "access/model.h"

namespace zando {

int32_t cChannelCtrl::Control(const int32_t* value) {
    const uint32_t word = static_cast<uint32_t>(*value);
    if (write(kBuild.dem_base * 4 + offset_, word) != 0) return 1;
    *LastValue = word;
    return 0;
}

}  // namespace zando

// cDMA3CHCtrl: the DMA3 channel's control register.
#ifndef ZANDO_DMA3_CH_CTRL_H
#define ZANDO_DMA3_CH_CTRL_H

#include <cstdint>
#include "control/channel_ctrl.h"

namespace zando {

class cDMA3CHCtrl : public cChannelCtrl {
public:
    static constexpr uint32_t kRegister = 124;  // Dem+124

    explicit cDMA3CHCtrl(cRIVAK* access) : cChannelCtrl(access, kRegister) {}

};

}  // namespace zando

#endif

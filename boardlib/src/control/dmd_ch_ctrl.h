// cDMDCHCtrl: the demodulated-data channel's control register and its overflow count.
#ifndef ZANDO_DMD_CH_CTRL_H
#define ZANDO_DMD_CH_CTRL_H

#include <cstdint>
#include "control/channel_ctrl.h"

namespace zando {

class cDMDCHCtrl : public cChannelCtrl {
public:
    static constexpr uint32_t kRegister = 128;  // Dem+128

    explicit cDMDCHCtrl(cRIVAK* access) : cChannelCtrl(access, kRegister) {}

    // The demodulated-data channel's overflow count: bits 0-15 of Dem+40.
    virtual uint32_t OverflowCount();

};

}  // namespace zando

#endif

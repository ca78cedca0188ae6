// cIQCHCtrl: the IQ data channel's control register and its overflow count.
#ifndef ZANDO_IQ_CH_CTRL_H
#define ZANDO_IQ_CH_CTRL_H

#include <cstdint>
#include "control/channel_ctrl.h"

namespace zando {

class cIQCHCtrl : public cChannelCtrl {
public:
    static constexpr uint32_t kRegister = 120;  // Dem+120

    explicit cIQCHCtrl(cRIVAK* access) : cChannelCtrl(access, kRegister) {}

    // The IQ channel's overflow count: bits 16-31 of Dem+40.
    virtual uint32_t OverflowCount();

};

}  // namespace zando

#endif

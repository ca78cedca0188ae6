// cChannelCtrl: what the three data-channel control modules share: one control register of the
// demodulator bank, written unchanged, and the last value written.
#ifndef ZANDO_CHANNEL_CTRL_H
#define ZANDO_CHANNEL_CTRL_H

#include <cstdint>
#include <memory>

#include "module/common_module.h"

namespace zando {

class cChannelCtrl : public cCommonModule {
public:
    // Writes the value unchanged, all 32 bits. 0; 1 the write failed (the access layer's text),
    // LastValue then kept.
    int32_t Control(const int32_t* value);

    std::unique_ptr<uint32_t> LastValue;  // the last value written

protected:
    // offset: the register's byte offset in the demodulator bank.
    cChannelCtrl(cRIVAK* access, uint32_t offset)
        : cCommonModule(access), LastValue(std::make_unique<uint32_t>(0)), offset_(offset) {}

private:
    uint32_t offset_;
};

}  // namespace zando

#endif

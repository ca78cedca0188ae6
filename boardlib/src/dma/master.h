// cMaster / cMasterE: the board's DMA master. It programs one descriptor per DMA buffer of the
// driver's buffer table, starts and stops the master, and hands out the buffer table and the
// driver's interrupt information. Model E has a descriptor format of its own (cMasterE).
#ifndef ZANDO_MASTER_H
#define ZANDO_MASTER_H

#include <cstdint>

#include "module/common_module.h"

namespace zando {

class cMaster : public cCommonModule {
public:
    // Control-block registers (byte offsets from CtrlBase x 4).
    static constexpr uint32_t kDescriptorAddress = 0;
    static constexpr uint32_t kDescriptorLength = 4;
    static constexpr uint32_t kChannelFormat = 8;
    static constexpr uint32_t kDmaControl = 12;
    static constexpr uint32_t kDescriptorIndex = 20;

    static constexpr uint32_t kRunBit = 0x20000000;
    static constexpr uint32_t kLoadBit = 0x04000000;
    // The descriptor index holds a 5-bit buffer number. A ring of one buffer runs, but the
    // board refills that buffer as soon as it completes it: a reader in place never gets it whole.
    static constexpr uint32_t kMinBuffers = 1;
    static constexpr uint32_t kMaxBuffers = 32;

    explicit cMaster(cRIVAK* access) : cCommonModule(access) {}

    // Programs the descriptors of the table's Count records, buffers_per_ch a channel, for a
    // device of `channels` data channels. 0; 1 refused (memory not mapped, a table that does
    // not fit the channels and buffers, buffers_per_ch outside 1..32, model E: a size that is
    // not a multiple of 128) or a register write failed; nothing is written when refused.
    virtual int32_t LoadDescriptors(const TMapMemData* table, uint32_t buffers_per_ch, uint32_t channels);

    // Writes mode OR the run bit to the DMA control register. 0; 1 the write failed.
    int32_t Start(uint32_t mode);
    // Writes 0 to the DMA control register. 0; 1 the write failed.
    int32_t Stop();
    // The memory-map information kept by the access object. 0; 1 the memory is not mapped.
    int32_t CopyBufferTable(TMapMemData* out);
    // The same without a text: writes no member, for callers on any thread.
    int32_t BufferTable(TMapMemData* out) const;
    // A fresh copy of the driver's interrupt information. 0; the access layer's code, its text
    // in `why`. Writes no member: readers of several channels call it at once.
    int32_t GetInterruptInfo(TInterruptInfo* out, Text& why) const;

    uint32_t StartMode = 0;

protected:
    static uint32_t Register(uint32_t offset);
    // The checks both formats share; 0 or 1 with the module's text.
    int32_t CheckTable(const TMapMemData* table, uint32_t buffers_per_ch, uint32_t channels);
    // Each register write of a load; 1 when it failed (the access layer's text).
    int32_t Put(uint32_t offset, uint32_t value);
};

class cMasterE : public cMaster {
public:
    using cMaster::cMaster;
    int32_t LoadDescriptors(const TMapMemData* table, uint32_t buffers_per_ch, uint32_t channels) override;
};

}  // namespace zando

#endif

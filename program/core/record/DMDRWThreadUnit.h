// The demodulator record thread: data channel 0, the demodulator and decoder output. While a
// recording runs it writes every buffer to the record file or shared memory, except the first
// buffer after each start, which still holds data from before the decoder's record start word.
#ifndef PROGRAM_CORE_DMDRWTHREADUNIT_H
#define PROGRAM_CORE_DMDRWTHREADUNIT_H

#include "record/RecordChannel.h"

namespace prog {

class TRWThread_DMD final : public TRecordChannel {
public:
    static constexpr uint32_t kChannel = 0;
    static constexpr uint32_t kWaitMs = 1000;

    // Opens the channel event "Global\rivak<SlotNum>evnt0"; the thread starts with Resume.
    // GUI thread.
    explicit TRWThread_DMD(const TSetup& setup) : TRecordChannel(setup, kChannel, kWaitMs, true) {}
    ~TRWThread_DMD() override { Shutdown(); }
};

}  // namespace prog

#endif

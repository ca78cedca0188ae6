// The IQ record thread: data channel 1, the IQ or ADC samples. It hands buffers to the signal
// displays that asked for them (TDisplayHandover) and, while a recording runs, writes every buffer
// to the record file or shared memory. When a file recording ends without another one started
// meanwhile, the IQ capture is switched off (ControlIQ.Master := 0, SetIQControl) on the GUI
// thread.
#ifndef PROGRAM_CORE_IQRWTHREADUNIT_H
#define PROGRAM_CORE_IQRWTHREADUNIT_H

#include "displays/DisplayHandover.h"
#include "record/RecordChannel.h"

namespace prog {

class TRWThread_IQ final : public TRecordChannel {
public:
    static constexpr uint32_t kChannel = kIQDataChannel;
    static constexpr uint32_t kWaitMs = 100;

    // Opens the channel event "Global\rivak<SlotNum>evnt1"; the thread starts with Resume.
    // GUI thread.
    explicit TRWThread_IQ(const TSetup& setup);
    ~TRWThread_IQ() override;

    // The displays' request flags and the displays themselves.
    TDisplayHandover& Handover() { return handover_; }

private:
    void ThreadStarted() override;
    bool BlockedOnGui() const override { return handover_.Waiting(); }
    bool WantsBuffer() const override;
    bool HandOver(std::span<const std::byte> buffer, std::stop_token stop) override;
    void FileRecordingEnded(uint64_t generation) override;

    TDisplayHandover handover_;
};

}  // namespace prog

#endif

// cDataChannel: a blocking read of one data channel's DMA ring. It waits on the driver's
// channel event (or the channel's terminate event) and copies the buffers completed since the
// previous read, oldest first, straight from the mapped DMA memory into the caller's buffer.
//
// Threads: each channel is read by one thread at a time; reads of different channels run at
// once. A read writes only its own channel's members and uses the device's objects through
// their const operations, which write nothing.
#ifndef ZANDO_DATA_CHANNEL_H
#define ZANDO_DATA_CHANNEL_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "dma/master.h"
#include "dma/master_cfg.h"
#include "access/rivak_access.h"
#include "zport/zport.h"

namespace zando {

class cDataChannel {
public:
    // Results of Read.
    static constexpr int32_t kDone = 0;
    static constexpr int32_t kNoEvents = 3;     // an event could not be opened; the next read tries again
    // Of two that befell one read, the time-out wins over the stale start, the stale start over
    // the overrun; the terminate event ends a read with the result it has so far (0 or kStale).
    static constexpr int32_t kOverrun = -1;  // the board refilled buffers not yet read
    static constexpr int32_t kStale = -2;    // the read started a whole ring (less one) behind
    static constexpr int32_t kTimeout = -4;
    static constexpr int32_t kFailed = -16;  // the driver's table, counters or event failed (text)

    struct EventCloser {
        void operator()(zp_event* event) const noexcept { zp_event_close(event); }
    };
    using EventHandle = std::unique_ptr<zp_event, EventCloser>;

    // The device's access object, DMA master and driver parameters, which outlive the channel.
    cDataChannel(const cRIVAK& access, const cMaster& master, const cMasterCfg& config, uint8_t device,
                 uint8_t channel);
    virtual bool IsOverrun(uint32_t from, uint32_t to);
    virtual bool IsFresh(uint32_t from, uint32_t to);
    // Copies up to length bytes into buffer; *got receives the bytes copied. Each wait lasts at
    // most timeout_ms (ZP_INFINITE: no limit).
    virtual int32_t Read(void* buffer, uint32_t length, uint32_t* got, uint32_t timeout_ms);
    virtual ~cDataChannel() = default;  // closes the two handles
    cDataChannel(const cDataChannel&) = delete;
    cDataChannel& operator=(const cDataChannel&) = delete;

    uint8_t DeviceNum;
    uint8_t Channel;
    uint32_t LastCounter = 0;  // the Counter at which the previous read ended
    EventHandle ChannelEventHandle;
    EventHandle TerminateEventHandle;
    char EventName[128]{};
    uint32_t Calls = 0;  // reads that got past the opening of the events

private:
    uint32_t BuffersPerCH() const { return config_.BuffersPerCH(); }
    uint32_t RecordIndex(uint32_t n) const;
    bool OpenEvents();
    // The channel's Counter from a fresh copy of the interrupt information; false when it
    // cannot be had (its text is in the error text).
    bool FetchCounter(uint32_t& counter);
    // Copies ring buffer n to out: its Size in the table, at most `room` bytes and never more
    // than the driver mapped; taken := the bytes copied. False (the text in the error text)
    // when the buffer is not mapped.
    bool CopyBuffer(const TMapMemData& table, uint32_t n, std::byte* out, uint32_t room, uint32_t& taken);
    // A failure of the driver's side: the text in the error text; kFailed.
    __attribute__((format(printf, 2, 3))) int32_t Failed(const char* fmt, ...);

    const cRIVAK& access_;
    const cMaster& master_;
    const cMasterCfg& config_;
};

}  // namespace zando

#endif

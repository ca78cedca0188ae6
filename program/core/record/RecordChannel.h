// What the two record threads share: a std::jthread that waits on its data channel's event, takes
// the channel's completed DMA buffers in order, and writes them to the recording's file or shared
// memory.
//
// The buffer to take comes from the driver's completion counter of the channel, not from a count
// of wake-ups: buffer n (n counted from 0 at every master start) lies in ring slot
// n mod BuffersPerCH and is whole while fewer than BuffersPerCH buffers have completed after it.
// Each buffer is copied out of the ring and the counter checked again, so a buffer the board
// began to refill meanwhile is never recorded: it is counted as lost. Lost buffers are counted
// per recording, together with what the board itself dropped (its overflow counter), and shown;
// each gap is written to stderr with its place in the recording, and a shared-memory recording
// carries its losses in the ring (NoteLostBlocks), so that a reader knows where its data has holes.
//
// What the board dropped. Only the GUI thread may read a register (the library takes no locks and
// lets other threads call only its DMA exports; the board object reports a failed read with a
// box), so while a recording runs the thread asks the GUI thread, at most once a millisecond and
// one request at a time, to read the channel's overflow count and then the ring's counter. A drop
// that a reading shows first lies before a buffer no later than that counter, and after the
// buffers the thread had taken when it asked for the reading before: the thread takes a reading
// in once it has got to its counter, and lists the drop at the place the two readings leave
// (exactly, when no buffer came in between, as during a long stall; else between two buffers of
// the recording), marking a shared-memory ring at its next block, the first one surely after it.
//
// A board that goes away under the thread (removed, or its driver reloaded) leaves its DMA memory
// where it was, counters still, until the program lets go of it. Each time its wait runs out
// without a buffer, the thread asks the driver for the channel's interrupt information again
// (MasterGetInterruptInfo, which the library lets record threads call): when that fails, the thread
// stops reading the ring for good (until a new ring is handed to it by ResetCounter) and ends a
// running recording with kMsgRecordBoardLost, its file closed with the whole buffers it holds. The
// owner stops the threads before it releases the board, and so before the buffers go.
//
// Threads. The owner (the main window) calls every public function on the GUI thread, except
// Terminate, IsTerminated and the counters, which any thread may call. The record thread alone
// opens, writes and closes the record file. Whatever it shows goes to the GUI thread through the
// poster and never waits: the record size and lost count (at most about 10 times a second and
// when a recording ends), and a recording that stopped by itself with its reason. The view, the
// poster and the board object must outlive the thread object; tasks posted after the object is
// gone do nothing.
#ifndef PROGRAM_CORE_RECORDCHANNEL_H
#define PROGRAM_CORE_RECORDCHANNEL_H

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "base/GuiPoster.h"
#include "record/RecordSink.h"
#include "text/MessageNumbers.h"

struct zp_event;

namespace prog {

class TZandoHWClass;

// What the record-size field shows of a recording.
struct TRecordStatus {
    uint64_t Bytes = 0;        // file size, or bytes handed to shared memory
    uint64_t LostBuffers = 0;  // buffers the recording lacks: refilled before they were taken,
                               // or dropped by the board
    bool Closed = false;       // the recording has ended
};

// rounded(bytes / 1024), a blank and kMsgKb ("кБ"/"Kb"). In the language of StringsObject.
// GUI thread.
std::string RecordSizeText(const TRecordStatus& status);

// The lost label and the number of lost buffers, or an empty text while none were lost; the last
// text of a recording (Closed) gives the number also when it is 0. In the language of
// StringsObject. GUI thread.
std::string RecordLossText(const TRecordStatus& status);

// The main window's side of the recording. Every call comes on the GUI thread.
class TRecordView {
public:
    virtual ~TRecordView() = default;
    virtual void ShowRecordStatus(uint32_t channel, const TRecordStatus& status) = 0;
    // The recording of the channel stopped by itself; `message` says why (message table text).
    virtual void RecordStopped(uint32_t channel, const std::string& message) = 0;
    // Any other error for an error box.
    virtual void ShowError(const std::string& message) = 0;
};

// The channel's part of the driver's DMA memory, as the GUI thread read it from the board.
struct TRingSnapshot {
    std::vector<std::span<const std::byte>> Buffers;  // BuffersPerCH buffers, ring order
    const uint32_t* Counter = nullptr;                // the driver's completion counter
};
// Reads the ring of `channel` from the board's buffer table and the driver's interrupt
// information (MasterGetInterruptInfo). Buffers stays empty when the table does not hold the
// channel; Counter null when the driver gives no counters. GUI thread.
TRingSnapshot SnapshotRing(TZandoHWClass& board, uint32_t channel);

class TRecordChannel {
public:
    struct TSetup {
        TZandoHWClass& Board;
        uint8_t SlotNum;  // names the channel event
        TGuiPoster& Gui;
        TRecordView& View;
        // The board's overflow count of this channel, read on the GUI thread; by default the
        // board's overflow register (IQ in its high half, demodulated data in its low half).
        // Nothing: not readable (a failed read is not tried again in that recording).
        std::function<std::optional<uint32_t>()> ReadOverflow = {};
    };

    virtual ~TRecordChannel();
    TRecordChannel(const TRecordChannel&) = delete;
    TRecordChannel& operator=(const TRecordChannel&) = delete;

    // Starts the thread (once; later calls do nothing).
    void Resume();
    // Asks the thread to end: its wait ends at once and a hand-over it waits for is abandoned;
    // the open recording is closed by the thread on its way out. The destructor waits for it.
    void Terminate();
    bool IsTerminated() const { return terminated_.load(std::memory_order_acquire); }

    // Starts a recording (ending any running one first): the thread opens the target at the
    // next buffer and appends every buffer after that. A file is created anew.
    void StartRecord(const TRecordTarget& target);
    // Ends the recording: the thread closes it at once (it is woken for that), between buffers.
    void StopRecord();
    // True from StartRecord until StopRecord (also after the recording stopped by itself).
    bool Go() const { return go_.load(std::memory_order_acquire); }

    // The master was stopped and its ring will restart at buffer 0 with the next start: the
    // thread follows it there. Call with the master stopped (the board's ResetRecordCounters).
    // Waits up to a second for the thread to take the buffers the master completed before it
    // stopped; what it could not take is counted as lost.
    void ResetCounter();

    uint32_t ChannelID() const { return channel_; }
    const std::string& EventName() const { return eventName_; }
    // Buffers taken since the thread started or the ring restarted.
    uint32_t IRQCounter() const { return irqCounter_.load(std::memory_order_acquire); }
    // Buffers the current (or last) recording lacks, lost by this thread or dropped by the board
    // (as far as the thread has taken the board's count in); 0 from StartRecord on.
    uint64_t LostBuffers() const;
    // Bytes recorded in the current (or last) recording; 0 from StartRecord on.
    uint64_t RecordedBytes() const;
    // Recordings this thread has finished (closed or stopped by an error) since it started.
    uint64_t RecordingsClosed() const { return closed_.load(std::memory_order_acquire); }
    // True once the thread found the board gone (see above) and stopped reading its ring; false
    // again when a new ring is handed to it. Any thread.
    bool BoardLost() const { return boardLost_.load(std::memory_order_acquire); }

protected:
    TRecordChannel(const TSetup& setup, uint32_t channel, uint32_t waitMs, bool dropFirst);
    // Stops and joins the thread; derived destructors call it before their members go.
    void Shutdown();

    // ---- record-thread hooks ----
    virtual void ThreadStarted() {}
    // True when the buffer is wanted beyond the recording (a display asked for it).
    virtual bool WantsBuffer() const { return false; }
    // Hands a copy of the buffer to others; false when abandoned for a stop.
    virtual bool HandOver(std::span<const std::byte> /*buffer*/, std::stop_token /*stop*/) { return true; }
    // File recording `generation` has ended (by a stop or an error).
    virtual void FileRecordingEnded(uint64_t /*generation*/) {}
    // True while the thread waits for the GUI thread (a display hand-over).
    virtual bool BlockedOnGui() const { return false; }
    // GUI thread: whether a recording newer than `generation` has been started.
    bool StartedSince(uint64_t generation);

    // Queues a task for the GUI thread that runs only while this object lives.
    void PostWhileAlive(std::function<void()> task);

    TZandoHWClass& board_;
    TGuiPoster& gui_;
    TRecordView& view_;

private:
    // What the GUI thread read of the board for the record thread: the channel's overflow count,
    // then the ring's counter.
    struct TBoardReading {
        uint64_t Id = 0;                   // the request it answers
        uint64_t Epoch = 0;                // the ring it was read on
        std::optional<uint32_t> Overflow;  // nothing: not read
        uint32_t Counter = 0;
    };
    // A place in the recording: the buffers and bytes written before it.
    struct TPlace {
        uint64_t Buffers = 0;
        uint64_t Bytes = 0;
    };
    struct TRequest {
        uint64_t Generation = 0;
        bool Go = false;
        TRecordTarget Target;
        TBoardReading Board;      // at the start: the count the recording begins with; at a stop:
        uint64_t BoardFor = 0;    // the count it ends with, for recording BoardFor
    };
    struct TRing {
        std::shared_ptr<const TRingSnapshot> Snapshot;
        uint64_t Epoch = 0;
        uint32_t Stale = 0;  // the counter when the master stopped
        std::optional<TBoardReading> Last;  // the old ring's count when the master stopped
    };

    void Run(std::stop_token stop);
    // After a wait without a buffer: whether the board still gives the ring's interrupt
    // information; when it does not, the ring is left and the recording ends.
    void CheckBoard();
    void ApplyRequest();
    void TakeBuffers(std::stop_token stop);
    void AdoptRing();
    bool ReadCounter(const TRingSnapshot& ring, uint32_t* completed);
    void Process(uint32_t n, uint32_t buffersPerCh, const TRingSnapshot& ring, std::stop_token stop);
    // captureOff: no recording follows, so a file recording of the IQ channel switches the
    // capture off.
    void EndRecording(bool captureOff);
    // `reason`: a message whose text follows the detail (0: none).
    void FailRecording(TMsg message, const std::string& detail, std::optional<TMsg> reason = std::nullopt);
    // Hands the losses not yet in a shared-memory recording's ring to it.
    void NoteLostInRing();
    // GUI thread: the reading of the board (no count after a failed read in this recording).
    TBoardReading ReadBoard(uint64_t id);
    // Takes in the reading asked for once the thread got to its counter (at once when `ending`),
    // and asks for the next.
    void FollowBoard(bool ending);
    // Counts and lists what the board dropped by `reading`, lying after `from` and before the
    // next buffer the recording writes. False when the reading is of no use (no count, or of
    // another ring).
    bool TakeInBoard(const TBoardReading& reading, const TPlace& from);
    TPlace Here() const { return {recordedBuffers_, recordedBytes_}; }
    std::string TargetText() const;
    void ShowStatus(bool closed);
    void Wake();

    const uint32_t channel_;
    const uint32_t waitMs_;
    const bool dropFirst_;
    std::string eventName_;
    zp_event* event_ = nullptr;  // opened on the GUI thread before the thread starts, or by the thread
    zp_event* wake_ = nullptr;
    std::function<std::optional<uint32_t>()> readOverflow_;
    std::shared_ptr<bool> alive_;  // GUI thread only
    bool overflowFailed_ = false;  // GUI thread only: the count could not be read in this recording

    std::mutex requestMutex_;
    TRequest request_;
    std::atomic<uint64_t> requestGeneration_{0};
    std::atomic<bool> go_{false};

    std::mutex ringMutex_;
    TRing ring_;
    std::atomic<uint64_t> ringEpoch_{0};  // ring_.Epoch, for the thread's check after each counter read

    // Record thread only.
    uint64_t generation_ = 0;
    bool recording_ = false;      // a recording of generation_ runs
    bool dropPending_ = false;    // its first buffer is still to be dropped
    uint64_t lostHere_ = 0;       // buffers it lacks
    uint64_t ringNoted_ = 0;      // losses handed to the shared-memory ring
    uint64_t recordedBuffers_ = 0;
    uint64_t recordedBytes_ = 0;
    uint64_t gapLines_ = 0;       // gaps listed on stderr
    uint64_t boardLostHere_ = 0;  // of lostHere_, dropped by the board
    std::optional<uint32_t> boardSeen_;  // the board's count as taken in (nothing: not yet read)
    uint64_t boardEpoch_ = 0;     // the ring it was read on
    TPlace boardFrom_;            // drops not in boardSeen_ lie after this place
    uint64_t askedId_ = 0;        // the reading asked for and not yet taken in (0: none)
    uint64_t lastAskId_ = 0;
    TPlace askedAt_;              // where the recording stood when it was asked for
    std::chrono::steady_clock::time_point askedTime_{};
    std::optional<TBoardReading> held_;  // its answer, until the thread gets to its counter
    std::optional<TBoardReading> closing_;  // the count a stop read, for the recording it ends
    bool fileRecording_ = false;
    TRecordTarget target_;
    TRecordSink sink_;
    std::vector<std::byte> copy_;
    uint32_t position_ = 0;       // the next buffer to take
    uint64_t epoch_ = 0;
    std::shared_ptr<const TRingSnapshot> ringNow_;
    bool awaitingRestart_ = false;
    uint32_t stale_ = 0;
    std::chrono::steady_clock::time_point lastShown_{};

    // The figures of the newest recording: the thread updates them only while it records that one.
    struct TStats {
        uint64_t Generation = 0;
        uint64_t Bytes = 0;
        uint64_t Lost = 0;
    };
    // `count` buffers the recording lacks, lying directly before its next buffer, or (from) after
    // that place and before its next buffer; `board`: dropped by the board.
    void AddLost(uint64_t count, const std::optional<TPlace>& from = std::nullopt, bool board = false);
    mutable std::mutex statsMutex_;
    TStats stats_;

    // The GUI thread's answer to the thread's request for a reading.
    std::mutex answerMutex_;
    TBoardReading answer_;
    std::atomic<bool> answered_{false};

    std::atomic<uint32_t> irqCounter_{0};
    std::atomic<uint32_t> taken_{0};  // position_, for ResetCounter
    std::atomic<uint64_t> closed_{0};
    std::atomic<bool> terminated_{false};
    std::atomic<bool> boardLost_{false};  // written by the record thread only
    std::jthread thread_;
};

}  // namespace prog

#endif

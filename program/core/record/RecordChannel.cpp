#include "record/RecordChannel.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "app/ProgramGlobals.h"
#include "board/DmaBufferTable.h"
#include "text/StringsClassUnit.h"
#include "board/ZandoHWClass.h"
#include "board/ZandoRegisterMap.h"
#include "quosset/quosset.h"
#include "zport/zport.h"

namespace prog {

namespace {

// Shown about 10 times a second at most, whatever the buffer rate.
constexpr auto kStatusPeriod = std::chrono::milliseconds(100);
// The board's overflow register: IQ in the high half, demodulated data in the low half.
constexpr uint32_t kOverflowRegister = 0x0A;
// The record threads' priority: the ring holds only a few buffers.
constexpr int kRecordNice = -10;
// Gaps listed on stderr per recording; more are only counted.
constexpr uint64_t kGapLines = 100;

// As high a priority as asked for; without the privilege the thread keeps the normal one, and
// the program says so once.
void RaisePriority() {
    static std::atomic<bool> told{false};
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kRecordNice) == 0) return;
    const int err = errno;
    if (told.exchange(true)) return;
    std::fprintf(stderr,
                 "ZANDO_TDMA_1CH: the record threads keep the normal priority: raising it to nice %d was refused (%s), "
                 "so buffers may be lost on a loaded machine; CAP_SYS_NICE or an RLIMIT_NICE of %d allows it\n",
                 kRecordNice, std::strerror(err), 20 - kRecordNice);
}

uint32_t LoadCounter(const uint32_t* counter) {
    return std::atomic_ref<const uint32_t>(*counter).load(std::memory_order_acquire);
}

}  // namespace

std::string RecordSizeText(const TRecordStatus& status) {
    char text[96];
    const uint64_t kb = (status.Bytes + 512) / 1024;
    std::snprintf(text, sizeof text, "%" PRIu64 " ", kb);
    return text + ProgramMessage(kMsgKb);
}

std::string RecordLossText(const TRecordStatus& status) {
    // The last text of a recording always gives its count: it is what is left to judge it by.
    if (status.LostBuffers == 0 && !status.Closed) return {};
    char count[32];
    std::snprintf(count, sizeof count, " %" PRIu64, status.LostBuffers);
    return ProgramMessage(kMsgRecordLost) + count;
}

TRingSnapshot SnapshotRing(TZandoHWClass& board, uint32_t channel) {
    TRingSnapshot ring;
    const uint32_t perChannel = board.BuffersPerCH != 0 ? board.BuffersPerCH : DriverBuffersPerCH();
    const TMapMemData& table = board.MemoryData;
    if (table.Buffers != nullptr && perChannel > 0 && uint64_t{table.Count} >= uint64_t{channel + 1} * perChannel) {
        for (uint32_t i = 0; i < perChannel; ++i) {
            const TMapMemBuffer& record = table.Buffers[BufferRecord(channel, i, perChannel)];
            if (record.UserAddress == nullptr || record.Size == 0) {
                ring.Buffers.clear();
                break;
            }
            ring.Buffers.emplace_back(static_cast<const std::byte*>(record.UserAddress), record.Size);
        }
    }
    ring.Counter = board.ChannelCounter(channel);
    return ring;
}

TRecordChannel::TRecordChannel(const TSetup& setup, uint32_t channel, uint32_t waitMs, bool dropFirst)
    : board_(setup.Board),
      gui_(setup.Gui),
      view_(setup.View),
      channel_(channel),
      waitMs_(waitMs),
      dropFirst_(dropFirst),
      readOverflow_(setup.ReadOverflow),
      alive_(std::make_shared<bool>(true)) {
    char name[64];
    std::snprintf(name, sizeof name, "Global\\rivak%uevnt%u", static_cast<unsigned>(setup.SlotNum),
                  static_cast<unsigned>(channel));
    eventName_ = name;
    event_ = zp_event_open(name);  // a missing event is tried again when a recording starts
    wake_ = zp_event_create(nullptr, ZP_EVENT_AUTO_RESET, 0);
    if (!readOverflow_) {
        TZandoHWClass* board = &board_;
        readOverflow_ = [board, channel]() -> std::optional<uint32_t> {
            const std::optional<uint32_t> word = board->TryReadPort(DemBase + kOverflowRegister);
            if (!word) return std::nullopt;
            return channel == 1 ? *word >> 16 : *word & 0xFFFFu;
        };
    }
    ring_.Snapshot = std::make_shared<const TRingSnapshot>(SnapshotRing(board_, channel_));
}

TRecordChannel::~TRecordChannel() {
    Shutdown();
    *alive_ = false;
    zp_event_close(event_);
    zp_event_close(wake_);
}

void TRecordChannel::Shutdown() {
    Terminate();
    if (thread_.joinable()) thread_.join();
}

void TRecordChannel::Resume() {
    if (thread_.joinable() || IsTerminated()) return;
    thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

void TRecordChannel::Terminate() {
    terminated_.store(true, std::memory_order_release);
    thread_.request_stop();
    Wake();
}

void TRecordChannel::Wake() { zp_event_set(wake_); }

void TRecordChannel::PostWhileAlive(std::function<void()> task) {
    gui_.Post([alive = alive_, task = std::move(task)] {
        if (*alive) task();
    });
}

void TRecordChannel::StartRecord(const TRecordTarget& target) {
    // What the board dropped before this recording is none of its business (a board that went
    // has no count to read).
    if (readOverflow_ && !BoardLost()) overflowBase_ = readOverflow_().value_or(0);
    {
        std::scoped_lock lock(requestMutex_, statsMutex_);
        request_.Generation += 1;
        request_.Go = true;
        request_.Target = target;
        stats_ = TStats{request_.Generation, 0, 0, 0};
        requestGeneration_.store(request_.Generation, std::memory_order_release);
    }
    go_.store(true, std::memory_order_release);
    Wake();
}

void TRecordChannel::StopRecord() {
    if (readOverflow_ && go_.load(std::memory_order_acquire) && !BoardLost()) {
        // What the board dropped up to the stop, for the ring the thread closes.
        const uint32_t now = readOverflow_().value_or(overflowBase_);
        if (now < overflowBase_) overflowBase_ = 0;
        std::scoped_lock lock(requestMutex_, statsMutex_);
        if (request_.Go && stats_.Generation == request_.Generation) stats_.BoardLost = now - overflowBase_;
    }
    {
        std::lock_guard lock(requestMutex_);
        request_.Generation += 1;
        request_.Go = false;
        request_.Target = {};
        requestGeneration_.store(request_.Generation, std::memory_order_release);
    }
    go_.store(false, std::memory_order_release);
    Wake();
}

bool TRecordChannel::StartedSince(uint64_t generation) {
    std::lock_guard lock(requestMutex_);
    return request_.Go && request_.Generation > generation;
}

uint64_t TRecordChannel::LostBuffers() const {
    std::lock_guard lock(statsMutex_);
    return stats_.Lost;
}

uint64_t TRecordChannel::RecordedBytes() const {
    std::lock_guard lock(statsMutex_);
    return stats_.Bytes;
}

std::string TRecordChannel::TargetText() const {
    if (fileRecording_) return "record file " + target_.FileName;
    char text[64];
    std::snprintf(text, sizeof text, "recording to shared memory (device %u)", static_cast<unsigned>(target_.MemHandle & 0xFFu));
    return text;
}

void TRecordChannel::AddLost(uint64_t count) {
    if (count == 0) return;
    // Where the gap lies, for whoever reads the recording later: the buffers before it are in.
    if (gapLines_ < kGapLines) {
        std::fprintf(stderr, "ZANDO_TDMA_1CH: %s: %" PRIu64 " buffers lost before its buffer %" PRIu64 " (byte %" PRIu64 ")\n",
                     TargetText().c_str(), count, recordedBuffers_, recordedBytes_);
    } else if (gapLines_ == kGapLines) {
        std::fprintf(stderr, "ZANDO_TDMA_1CH: %s: further gaps are counted, not listed\n", TargetText().c_str());
    }
    ++gapLines_;
    lostHere_ += count;
    std::lock_guard lock(statsMutex_);
    if (stats_.Generation == generation_) stats_.Lost += count;
}

void TRecordChannel::NoteLostInRing() {
    if (fileRecording_ || !sink_.IsOpen()) return;
    uint64_t board = 0;
    {
        std::lock_guard lock(statsMutex_);
        if (stats_.Generation == generation_) board = stats_.BoardLost;
    }
    const uint64_t due = lostHere_ + board;
    if (due <= ringNoted_) return;
    // A connection closed by a stop refuses it: nothing more goes into that ring anyway.
    const uint64_t more = due - ringNoted_;
    NoteLostBlocks(target_.MemHandle, static_cast<uint32_t>(std::min<uint64_t>(more, UINT32_MAX)));
    ringNoted_ = due;
}

void TRecordChannel::ResetCounter() {
    auto snapshot = std::make_shared<const TRingSnapshot>(SnapshotRing(board_, channel_));
    if (thread_.joinable() && snapshot->Counter) {
        // The master is stopped, so its last buffers stay put: give the thread a moment to take
        // them before the restart overwrites them (not while it waits for this very thread).
        const uint32_t last = LoadCounter(snapshot->Counter);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        Wake();
        while (taken_.load(std::memory_order_acquire) != last && !BlockedOnGui() && !IsTerminated() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
        std::lock_guard lock(ringMutex_);
        ring_.Stale = snapshot->Counter ? LoadCounter(snapshot->Counter) : 0;
        ring_.Snapshot = std::move(snapshot);
        ring_.Epoch += 1;
        ringEpoch_.store(ring_.Epoch, std::memory_order_release);
    }
    irqCounter_.store(0, std::memory_order_release);
    Wake();
}

// ---- the record thread ----

void TRecordChannel::Run(std::stop_token stop) {
    // Named for ps, top and debuggers: "zando-rec-ch1".
    char name[16];
    std::snprintf(name, sizeof name, "zando-rec-ch%u", static_cast<unsigned>(channel_));
    ::pthread_setname_np(::pthread_self(), name);
    RaisePriority();
    ThreadStarted();
    {
        std::lock_guard lock(ringMutex_);
        epoch_ = ring_.Epoch;
        ringNow_ = ring_.Snapshot;
        position_ = ringNow_->Counter ? LoadCounter(ringNow_->Counter) : 0;
        taken_.store(position_, std::memory_order_release);
        awaitingRestart_ = false;
    }
    irqCounter_.store(0, std::memory_order_release);
    while (!stop.stop_requested()) {
        zp_event* events[2] = {wake_, event_};
        // Whatever woke it (a buffer, a request, the time-out), the counter says what to take.
        const uint32_t woke = zp_wait_any(events, event_ ? 2u : 1u, waitMs_);
        if (stop.stop_requested()) break;
        ApplyRequest();
        if (woke == ZP_WAIT_TIMEOUT) CheckBoard();
        TakeBuffers(stop);
        if (recording_ && std::chrono::steady_clock::now() - lastShown_ >= kStatusPeriod) ShowStatus(false);
    }
    EndRecording(false);
}

void TRecordChannel::CheckBoard() {
    if (BoardLost() || ringNow_ == nullptr || ringNow_->Counter == nullptr) return;
    if (board_.ChannelCounter(channel_) != nullptr) return;
    boardLost_.store(true, std::memory_order_release);
    if (recording_) FailRecording(kMsgRecordBoardLost, {});
}

void TRecordChannel::ApplyRequest() {
    if (requestGeneration_.load(std::memory_order_acquire) == generation_) return;
    TRequest request;
    {
        std::lock_guard lock(requestMutex_);
        request = request_;
    }
    // The old recording ends before the new one begins: a stop and start within one buffer
    // never writes into the old file.
    EndRecording(!request.Go);
    generation_ = request.Generation;
    if (!request.Go) return;
    target_ = request.Target;
    recording_ = true;
    fileRecording_ = target_.Destination == TRecordTarget::Kind::File;
    dropPending_ = dropFirst_;
    lostHere_ = 0;
    ringNoted_ = 0;
    recordedBuffers_ = 0;
    recordedBytes_ = 0;
    gapLines_ = 0;
    lastShown_ = std::chrono::steady_clock::now();
    if (event_ == nullptr) event_ = zp_event_open(eventName_.c_str());
    if (event_ == nullptr) FailRecording(kMsgRecordEventMissing, eventName_);
}

// Every counter value is used only once the ring's epoch has been checked after reading it: a
// restart (ResetCounter, then the master's start) becomes visible in the epoch before in the
// counter, so a counter of the new ring is never taken for one of the old.
bool TRecordChannel::ReadCounter(const TRingSnapshot& ring, uint32_t* completed) {
    *completed = LoadCounter(ring.Counter);
    return ringEpoch_.load(std::memory_order_acquire) == epoch_;
}

void TRecordChannel::AdoptRing() {
    std::lock_guard lock(ringMutex_);
    ringNow_ = ring_.Snapshot;
    if (ring_.Epoch == epoch_) return;
    epoch_ = ring_.Epoch;
    boardLost_.store(false, std::memory_order_release);  // a new ring: read it
    // Buffers of the old ring not taken before its master stopped are gone with it.
    const uint32_t untaken = ring_.Stale - position_;
    if (recording_ && untaken != 0 && untaken < 0x80000000u) AddLost(untaken);
    position_ = ring_.Stale;
    stale_ = ring_.Stale;
    awaitingRestart_ = true;
}

void TRecordChannel::TakeBuffers(std::stop_token stop) {
    AdoptRing();
    const std::shared_ptr<const TRingSnapshot> ring = ringNow_;
    if (BoardLost()) {
        // The ring of a board that went: never read again.
        if (recording_) FailRecording(kMsgRecordBoardLost, {});
        return;
    }
    const auto perChannel = static_cast<uint32_t>(ring->Buffers.size());
    if (ring->Counter == nullptr || perChannel == 0) {
        if (recording_) FailRecording(kMsgRecordNoBuffers, {});
        return;
    }
    uint32_t completed = 0;
    if (!ReadCounter(*ring, &completed)) return;  // a restart came in between: the next wake-up
    if (awaitingRestart_) {
        // The master was stopped: until its restart moves the counter, nothing is new.
        if (completed == stale_) return;
        awaitingRestart_ = false;
        position_ = 0;
    }
    if (completed - position_ > 0x80000000u) position_ = 0;  // restarted without a reset: follow it
    while (position_ != completed && !stop.stop_requested()) {
        ApplyRequest();
        const uint32_t behind = completed - position_;
        if (behind > perChannel - 1) {
            // Refilled before they were taken: gone, and counted.
            const uint32_t gone = behind - (perChannel - 1);
            if (recording_) {
                AddLost(dropPending_ ? gone - 1 : gone);
                dropPending_ = false;
            }
            position_ += gone;
            taken_.store(position_, std::memory_order_release);
            irqCounter_.fetch_add(gone, std::memory_order_acq_rel);
            continue;
        }
        Process(position_, perChannel, *ring, stop);
        position_ += 1;
        taken_.store(position_, std::memory_order_release);
        irqCounter_.fetch_add(1, std::memory_order_acq_rel);
        if (recording_ && std::chrono::steady_clock::now() - lastShown_ >= kStatusPeriod) ShowStatus(false);
        if (!ReadCounter(*ring, &completed)) return;
        if (completed - position_ > 0x80000000u) return;  // restarted under our feet: next wake-up
    }
}

void TRecordChannel::Process(uint32_t n, uint32_t perChannel, const TRingSnapshot& ring, std::stop_token stop) {
    const bool wanted = WantsBuffer();
    if (!recording_ && !wanted) return;
    const std::span<const std::byte> source = ring.Buffers[n % perChannel];
    copy_.resize(source.size());
    std::memcpy(copy_.data(), source.data(), source.size());
    // The copy counts only if the board had not begun to refill the slot while it was made.
    const bool whole = LoadCounter(ring.Counter) - n <= perChannel - 1;
    if (whole && wanted && !HandOver(copy_, stop)) return;
    if (!recording_) return;
    if (dropPending_) {
        dropPending_ = false;
        return;
    }
    if (!whole) {
        AddLost(1);
        return;
    }
    std::string error;
    if (!sink_.IsOpen() && !sink_.Open(target_, &error)) {
        const std::optional<TMsg> reason = RecordFileFaultMessage(sink_.FileError().Fault);
        if (fileRecording_ && reason)
            FailRecording(kMsgRecordFileOpen, target_.FileName + ": ", reason);
        else
            FailRecording(fileRecording_ ? kMsgRecordFileOpen : kMsgRecordMemoryWrite, error);
        return;
    }
    NoteLostInRing();
    const uint64_t size = copy_.size();
    switch (sink_.Write(copy_, &error)) {
    case TRecordSink::TWrite::Written: break;
    case TRecordSink::TWrite::Dropped:  // the disk has fallen a long way behind
        AddLost(1);
        return;
    case TRecordSink::TWrite::Failed:
        // A stop asked for meanwhile closes the shared memory without waiting for this thread,
        // and the connection then refuses the block: it came after the stop and is dropped.
        if (!fileRecording_ && requestGeneration_.load(std::memory_order_acquire) != generation_) return;
        FailRecording(fileRecording_ ? kMsgRecordFileWrite : kMsgRecordMemoryWrite, error);
        return;
    }
    recordedBuffers_ += 1;
    recordedBytes_ += size;
    std::lock_guard lock(statsMutex_);
    if (stats_.Generation == generation_) stats_.Bytes = sink_.Bytes();
}

void TRecordChannel::EndRecording(bool captureOff) {
    if (!recording_) return;
    NoteLostInRing();
    uint64_t board = 0;
    {
        std::lock_guard lock(statsMutex_);
        if (stats_.Generation == generation_) board = stats_.BoardLost;
    }
    if (lostHere_ + board > 0)
        std::fprintf(stderr,
                     "ZANDO_TDMA_1CH: %s ended: %" PRIu64 " buffers recorded, %" PRIu64
                     " lost (%" PRIu64 " of them dropped by the board)\n",
                     TargetText().c_str(), recordedBuffers_, lostHere_ + board, board);
    std::string error;
    if (!sink_.Close(&error)) {
        // The last buffers did not reach the file.
        const uint32_t channel = channel_;
        TRecordView* view = &view_;
        PostWhileAlive(
            [view, channel, error] { view->RecordStopped(channel, ProgramMessage(kMsgRecordFileWrite) + " " + error); });
    }
    recording_ = false;
    {
        std::lock_guard lock(statsMutex_);
        if (stats_.Generation == generation_) stats_.Bytes = sink_.Bytes();
    }
    ShowStatus(true);
    closed_.fetch_add(1, std::memory_order_acq_rel);
    // A board that went takes no capture word.
    if (fileRecording_ && captureOff && !BoardLost()) FileRecordingEnded(generation_);
}

void TRecordChannel::FailRecording(TMsg message, const std::string& detail, std::optional<TMsg> reason) {
    EndRecording(true);
    const uint32_t channel = channel_;
    TRecordView* view = &view_;
    // The texts are taken on the GUI thread, in the language it has then.
    PostWhileAlive([view, channel, message, detail, reason] {
        std::string text = detail.empty() ? ProgramMessage(message) : ProgramMessage(message) + " " + detail;
        if (reason) text += ProgramMessage(*reason);
        view->RecordStopped(channel, text);
    });
}

void TRecordChannel::ShowStatus(bool closed) {
    lastShown_ = std::chrono::steady_clock::now();
    TRecordStatus status;
    status.Bytes = sink_.Bytes();
    status.LostBuffers = lostHere_;
    status.Closed = closed;
    // A board that went has no overflow register to read.
    PostWhileAlive([this, status, generation = generation_, lost = BoardLost()]() mutable {
        if (readOverflow_ && !lost) {
            // The board clears its count at every master start.
            const uint32_t now = readOverflow_().value_or(overflowBase_);
            if (now < overflowBase_) overflowBase_ = 0;
            const uint64_t board = now - overflowBase_;
            status.LostBuffers += board;
            // For the ring of a shared-memory recording, which carries every loss.
            std::lock_guard lock(statsMutex_);
            if (stats_.Generation == generation) stats_.BoardLost = board;
        }
        view_.ShowRecordStatus(channel_, status);
    });
}

}  // namespace prog

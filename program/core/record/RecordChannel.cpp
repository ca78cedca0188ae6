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

#include "base/ProgramGlobals.h"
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
// The board's count is read for a recording no more often than this: a drop is placed within
// the buffers that come in meanwhile (a few at the top rate), and the GUI thread is spared a
// read for every buffer.
constexpr auto kBoardReadingPeriod = std::chrono::milliseconds(1);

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
    // What the board dropped before this recording is none of its business.
    overflowFailed_ = false;
    const TBoardReading start = ReadBoard(0);
    {
        std::scoped_lock lock(requestMutex_, statsMutex_);
        request_.Generation += 1;
        request_.Go = true;
        request_.Target = target;
        request_.Board = start;
        request_.BoardFor = request_.Generation;
        stats_ = TStats{request_.Generation, 0, 0};
        requestGeneration_.store(request_.Generation, std::memory_order_release);
    }
    go_.store(true, std::memory_order_release);
    Wake();
}

void TRecordChannel::StopRecord() {
    // What the board dropped up to the stop belongs to the recording the thread closes.
    const bool running = go_.load(std::memory_order_acquire);
    const TBoardReading end = running ? ReadBoard(0) : TBoardReading{};
    {
        std::lock_guard lock(requestMutex_);
        request_.BoardFor = running ? request_.Generation : 0;
        request_.Board = end;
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

void TRecordChannel::AddLost(uint64_t count, const std::optional<TPlace>& from, bool board) {
    if (count == 0) return;
    // Where the gap lies, for whoever reads the recording later: the buffers before it are in.
    const char* const by = board ? ", dropped by the board" : "";
    const std::string target = TargetText();
    if (gapLines_ >= kGapLines) {
        if (gapLines_ == kGapLines)
            std::fprintf(stderr, "ZANDO_TDMA_1CH: %s: further gaps are counted, not listed\n", target.c_str());
    } else if (!from || from->Buffers >= recordedBuffers_) {
        std::fprintf(stderr, "ZANDO_TDMA_1CH: %s: %" PRIu64 " buffers lost before its buffer %" PRIu64 " (byte %" PRIu64 ")%s\n",
                     target.c_str(), count, recordedBuffers_, recordedBytes_, by);
    } else {
        // Placed no closer than this: the gap lies directly before one of the buffers from
        // from->Buffers up to the next one.
        char after[64];
        if (from->Buffers == 0)
            std::snprintf(after, sizeof after, "its start");
        else
            std::snprintf(after, sizeof after, "its buffers %" PRIu64, from->Buffers - 1);
        std::fprintf(stderr,
                     "ZANDO_TDMA_1CH: %s: %" PRIu64 " buffers lost between %s and %s%" PRIu64 " (bytes %" PRIu64
                     " and %" PRIu64 ")%s, which places them no closer\n",
                     target.c_str(), count, after, from->Buffers == 0 ? "its buffer " : "", recordedBuffers_,
                     from->Bytes, recordedBytes_, by);
    }
    ++gapLines_;
    lostHere_ += count;
    if (board) boardLostHere_ += count;
    std::lock_guard lock(statsMutex_);
    if (stats_.Generation == generation_) stats_.Lost += count;
}

void TRecordChannel::NoteLostInRing() {
    if (fileRecording_ || !sink_.IsOpen()) return;
    const uint64_t due = lostHere_;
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
    // What the board dropped on the old ring, before the next start clears its count.
    std::optional<TBoardReading> last;
    if (go_.load(std::memory_order_acquire)) last = ReadBoard(0);
    {
        std::lock_guard lock(ringMutex_);
        ring_.Last = last;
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
        // Also while no buffer comes (a stalled bus), so that a drop is seen before the next one.
        FollowBoard(false);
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
    if (!request.Go && request.BoardFor == generation_) closing_ = request.Board;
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
    boardLostHere_ = 0;
    boardSeen_ = request.BoardFor == generation_ ? request.Board.Overflow : std::nullopt;
    boardEpoch_ = request.Board.Epoch;
    boardFrom_ = {};
    askedId_ = 0;
    held_.reset();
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
    // What the board dropped on the old ring lies before its last buffers.
    if (recording_ && ring_.Last && ring_.Last->Epoch == epoch_) TakeInBoard(*ring_.Last, boardFrom_);
    epoch_ = ring_.Epoch;
    boardLost_.store(false, std::memory_order_release);  // a new ring: read it
    // Buffers of the old ring not taken before its master stopped are gone with it.
    const uint32_t untaken = ring_.Stale - position_;
    if (recording_ && untaken != 0 && untaken < 0x80000000u) AddLost(untaken);
    position_ = ring_.Stale;
    stale_ = ring_.Stale;
    awaitingRestart_ = true;
    // Readings of the old ring are of no use any more.
    askedId_ = 0;
    held_.reset();
    boardFrom_ = Here();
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
        // The start cleared the board's count, unless it was read after it.
        if (boardEpoch_ != epoch_) {
            if (boardSeen_) boardSeen_ = 0;
            boardEpoch_ = epoch_;
        }
    }
    if (completed - position_ > 0x80000000u) position_ = 0;  // restarted without a reset: follow it
    while (position_ != completed && !stop.stop_requested()) {
        ApplyRequest();
        // A drop the board counted before this buffer is listed before it.
        FollowBoard(false);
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
    if (!recording_) {
        closing_.reset();
        return;
    }
    // What the board dropped up to the end: the reading asked for, then the stop's.
    FollowBoard(true);
    if (closing_) TakeInBoard(*closing_, boardFrom_);
    closing_.reset();
    NoteLostInRing();
    if (lostHere_ > 0)
        std::fprintf(stderr,
                     "ZANDO_TDMA_1CH: %s ended: %" PRIu64 " buffers recorded, %" PRIu64
                     " lost (%" PRIu64 " of them dropped by the board)\n",
                     TargetText().c_str(), recordedBuffers_, lostHere_, boardLostHere_);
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
    TRecordView* view = &view_;
    PostWhileAlive([view, channel = channel_, status] { view->ShowRecordStatus(channel, status); });
}

// ---- what the board dropped ----

TRecordChannel::TBoardReading TRecordChannel::ReadBoard(uint64_t id) {
    TBoardReading reading;
    reading.Id = id;
    std::shared_ptr<const TRingSnapshot> ring;
    {
        std::lock_guard lock(ringMutex_);
        ring = ring_.Snapshot;
        reading.Epoch = ring_.Epoch;
    }
    // A board that went has no register to read; a failed read was reported once.
    if (!readOverflow_ || overflowFailed_ || BoardLost() || ring == nullptr || ring->Counter == nullptr) return reading;
    reading.Overflow = readOverflow_();
    if (!reading.Overflow) {
        overflowFailed_ = true;
        return reading;
    }
    // The counter after the count: a drop the count shows lies before a buffer no later than
    // this (the simulated board counts a drop before it completes the buffer that follows; a
    // driver whose counter lags the board's interrupts can widen that by the lag).
    reading.Counter = LoadCounter(ring->Counter);
    return reading;
}

void TRecordChannel::FollowBoard(bool ending) {
    if (!recording_ || !readOverflow_) return;
    if (askedId_ != 0 && !held_ && answered_.load(std::memory_order_acquire)) {
        std::lock_guard lock(answerMutex_);
        if (answer_.Id == askedId_) held_ = answer_;
        answered_.store(false, std::memory_order_relaxed);
    }
    if (held_) {
        // Its drops may lie before any buffer up to its counter: taken in once the thread got
        // there, so that they are listed before the next buffer written.
        const uint32_t ahead = held_->Counter - position_;
        if (!ending && held_->Epoch == epoch_ && ahead != 0 && ahead < 0x80000000u) return;
        const TBoardReading reading = *held_;
        held_.reset();
        askedId_ = 0;
        // Drops it did not show yet lie after where the recording stood when it was asked for.
        if (TakeInBoard(reading, boardFrom_)) boardFrom_ = askedAt_;
    }
    if (ending || askedId_ != 0 || awaitingRestart_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - askedTime_ < kBoardReadingPeriod) return;
    askedId_ = ++lastAskId_;
    askedAt_ = Here();
    askedTime_ = now;
    PostWhileAlive([this, id = askedId_] {
        const TBoardReading reading = ReadBoard(id);
        std::lock_guard lock(answerMutex_);
        answer_ = reading;
        answered_.store(true, std::memory_order_release);
    });
}

bool TRecordChannel::TakeInBoard(const TBoardReading& reading, const TPlace& from) {
    if (!reading.Overflow || reading.Epoch != epoch_) return false;
    const uint32_t count = *reading.Overflow;
    if (!boardSeen_ || boardEpoch_ != epoch_) {
        // No count of this ring before: what it shows happened before the recording knew.
        boardSeen_ = count;
        boardEpoch_ = epoch_;
        return true;
    }
    if (count < *boardSeen_) boardSeen_ = 0;  // the master restarted, its count with it
    const uint32_t dropped = count - *boardSeen_;
    boardSeen_ = count;
    AddLost(dropped, from, true);
    return true;
}

}  // namespace prog

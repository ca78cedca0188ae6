#include "record/RecordControl.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "settings/ProgramSettings.h"
#include "record/RecordChannel.h"
#include "app/ProgramGlobals.h"
#include "text/StringsClassUnit.h"
#include "app/SystemDialogs.h"
#include "board/ZandoHWClass.h"
#include "board/ZandoRegisterMap.h"
#include "quosset/quosset.h"

namespace prog {

namespace {

// Creates the file anew (or empties it) and closes it again: whether the name is usable.
bool CreateEmpty(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    return std::fclose(f) == 0;
}

}  // namespace

TSourceCapture CaptureOf(uint8_t source) {
    switch (source) {
    case kRecSourceAdc16: return {true, 2, true};
    case kRecSourceIQ8: return {true, 0, false};
    case kRecSourceIQ16: return {true, 1, false};
    default: return {};
    }
}

TRecordControl::TRecordControl(TZandoHWClass& board, TProgramSettings& settings, TRecordHooks hooks)
    : board_(board), settings_(settings), hooks_(std::move(hooks)) {}

void TRecordControl::SetThreads(TRecordChannel* iq, TRecordChannel* dmd) {
    iq_ = iq;
    dmd_ = dmd;
}

bool TRecordControl::Start(std::string_view nameText, std::string* sizeText) {
    if (recording_) return false;
    if (DisplayOpen() && board_.WriteDemDec < kRecSourceDecoder) {
        Dialogs().MessageBox(ProgramMessage(kMsgDisplayOpenIQ), {}, TMsgIcon::Information, TMsgButtons::Ok);
        return false;
    }
    bool started = false;
    if (board_.MemOrFile == kRecDestFile) started = StartFile(nameText);
    else if (board_.MemOrFile == kRecDestSharedMem) started = StartSharedMem();
    if (started && sizeText) *sizeText = RecordSizeText(TRecordStatus{});
    return started;
}

bool TRecordControl::StartFile(std::string_view nameText) {
    settings_.RecFName = std::string(nameText);
    const std::string& name = settings_.RecFName;
    if (name.empty() || !iq_ || !dmd_) {
        ErrorBox(ProgramMessage(kMsgBadRecordFile));
        return false;
    }
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(name), ec)) {
        // Emptying a file that holds an earlier recording is the operator's decision.
        const TMsgAnswer answer = Dialogs().MessageBox(ProgramMessage(kMsgRecordFileExists) + "\n" + name, {},
                                                       TMsgIcon::Question, TMsgButtons::YesNo);
        if (answer != TMsgAnswer::Yes) return false;
    }
    if (!CreateEmpty(name)) {
        ErrorBox(ProgramMessage(kMsgBadRecordFile));
        return false;
    }
    TRecordTarget target;
    target.Destination = TRecordTarget::Kind::File;
    target.FileName = name;
    Begin(target);
    return true;
}

bool TRecordControl::StartSharedMem() {
    uint32_t handle = 0;
    const int32_t result = Connect2SharedMem(0, devNum_, kRecordBlockSize, &handle);
    if (result != 0 || !iq_ || !dmd_) {
        // A connection made for a start that cannot go on is not kept.
        if (result == 0) DisconnectSharedMem(0, devNum_);
        ErrorBox(ProgramMessage(kMsgConnectFailed));
        return false;
    }
    TRecordTarget target;
    target.Destination = TRecordTarget::Kind::SharedMemory;
    target.MemHandle = handle;
    target.BlockSize = kRecordBlockSize;
    Begin(target);
    return true;
}

void TRecordControl::Begin(const TRecordTarget& target) {
    recording_ = true;
    source_ = board_.WriteDemDec;
    dest_ = board_.MemOrFile;
    active_ = nullptr;
    const TSourceCapture capture = CaptureOf(source_);
    if (capture.IQChannel) {
        board_.ControlIQ.Format = capture.Format;
        board_.ControlIQ.Master = 1;
        if (capture.SingleShot) {
            board_.ControlIQ.SingleMode = 1;
            Timer(true);
        }
        // The thread has its target before the board delivers the first buffer for it.
        active_ = iq_;
        activeClosed_ = iq_->RecordingsClosed();
        iq_->StartRecord(target);
        board_.SetIQControl();
    } else if (source_ == kRecSourceDecoder) {
        active_ = dmd_;
        activeClosed_ = dmd_->RecordingsClosed();
        dmd_->StartRecord(target);
        dmdWordBefore_ = dmdWord_;
        dmdWordWritten_ = true;
        dmdWord_ = kDecoderRecordWord;
        board_.WritePort(DemBase + reg::kDmdControl, kDecoderRecordWord);
    }
}

void TRecordControl::AwaitClosed(TRecordChannel* thread, uint64_t closedBefore) {
    // The thread closes at once when woken; a thread that was never started, or one waiting for
    // a display hand-over, is not waited for long.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (thread->RecordingsClosed() == closedBefore && !thread->IsTerminated() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TRecordControl::Stop() {
    if (!recording_) return;
    Timer(false);
    const TSourceCapture capture = CaptureOf(source_);
    const bool display = DisplayOpen();
    if (!display && capture.IQChannel) {
        board_.ControlIQ.SingleMode = 0;
        // A file recording's capture is switched off by the thread as it closes the file; after
        // shared memory nothing would, and the board would go on delivering unused buffers.
        if (dest_ == kRecDestSharedMem) board_.ControlIQ.Master = 0;
        board_.SetIQControl();
    }
    // The recording ends also while a display holds the capture: only the capture stays.
    if (iq_) iq_->StopRecord();
    if (dmd_) dmd_->StopRecord();
    if (dmdWordWritten_) {
        dmdWordWritten_ = false;
        dmdWord_ = dmdWordBefore_;
        board_.WritePort(DemBase + reg::kDmdControl, dmdWordBefore_);
    }
    recording_ = false;
    if (dest_ == kRecDestSharedMem) {
        // A block written after the disconnect would be refused and reported as a failed
        // recording: the thread closes its target first.
        if (active_) AwaitClosed(active_, activeClosed_);
        if (DisconnectSharedMem(0, devNum_) != 0) ErrorBox(ProgramMessage(kMsgDisconnectFailed));
    }
    active_ = nullptr;
}

void TRecordControl::StopForLoad() {
    if (!recording_) return;
    Stop();
    Dialogs().MessageBox(ProgramMessage(kMsgRecordStoppedForLoad), {}, TMsgIcon::Information, TMsgButtons::Ok);
}

}  // namespace prog

#include "record/RecordControl.h"

#include <cstring>

#include "limits/StoredText.h"
#include "settings/ProgramSettings.h"
#include "record/DMDRWThreadUnit.h"
#include "record/IQRWThreadUnit.h"
#include "record/RecordChannel.h"
#include "base/ProgramGlobals.h"
#include "record/RecordFile.h"
#include "text/StringsClassUnit.h"
#include "base/SystemDialogs.h"
#include "board/ZandoHWClass.h"
#include "board/ZandoRegisterMap.h"
#include "quosset/quosset.h"

namespace prog {

namespace {

// kMsgBadRecordFile with the name and what is wrong with it.
std::string BadFileText(const std::string& name, const TRecordFileError& error) {
    const std::optional<TMsg> reason = RecordFileFaultMessage(error.Fault);
    const std::string why = reason ? ProgramMessage(*reason) : std::string(std::strerror(error.Errno));
    return ProgramMessage(kMsgBadRecordFile) + "\n" + (name.empty() ? why : name + ": " + why);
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
    // A driver of fewer channels has no buffers or counter for the source's channel: nothing
    // could be recorded, and its thread must not read past what the driver keeps.
    const uint32_t channel = CaptureOf(board_.WriteDemDec).IQChannel ? TRWThread_IQ::kChannel : TRWThread_DMD::kChannel;
    if (board_.WriteDemDec <= kRecSourceDecoder && !board_.HasChannel(channel)) {
        ErrorBox(board_.MissingChannelText(kMsgRecordNoChannel, channel));
        return false;
    }
    bool started = false;
    if (board_.MemOrFile == kRecDestFile) started = StartFile(nameText);
    else if (board_.MemOrFile == kRecDestSharedMem) started = StartSharedMem();
    if (started && sizeText) *sizeText = RecordSizeText(TRecordStatus{});
    return started;
}

bool TRecordControl::StartFile(std::string_view nameText) {
    // A relative name records into the program's Data/ folder; the settings keep the full path.
    settings_.RecFName = RecordFilePath(StorableText(nameText), ProgramDir);
    const std::string& name = settings_.RecFName;
    if (!iq_ || !dmd_) {
        ErrorBox(ProgramMessage(kMsgBadRecordFile));
        return false;
    }
    // The file's lock is ours before anything touches it, and stays ours while the operator
    // decides: a file another writer holds is refused, never cut.
    TRecordFile file;
    if (!file.Open(name)) {
        ErrorBox(BadFileText(name, file.Error()));
        return false;
    }
    if (!file.Created()) {
        // Emptying a file that holds an earlier recording is the operator's decision.
        const TMsgAnswer answer = Dialogs().MessageBox(ProgramMessage(kMsgRecordFileExists) + "\n" + name, {},
                                                       TMsgIcon::Question, TMsgButtons::YesNo);
        if (answer != TMsgAnswer::Yes) return false;
    }
    if (!file.Empty()) {
        ErrorBox(BadFileText(name, file.Error()));
        return false;
    }
    file.Close();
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
        // Which segment, and who holds it.
        const std::string why = result != 0 ? QuossetErrorText() : std::string();
        // A connection made for a start that cannot go on is not kept.
        if (result == 0) DisconnectSharedMem(0, devNum_);
        ErrorBox(why.empty() ? ProgramMessage(kMsgConnectFailed) : ProgramMessage(kMsgConnectFailed) + "\n" + why);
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
    const TSourceCapture capture = CaptureOf(source_);
    if (capture.IQChannel) {
        board_.ControlIQ.Format = capture.Format;
        board_.ControlIQ.Master = 1;
        if (capture.SingleShot) {
            board_.ControlIQ.SingleMode = 1;
            Timer(true);
        }
        // The thread has its target before the board delivers the first buffer for it.
        iq_->StartRecord(target);
        board_.SetIQControl();
    } else if (source_ == kRecSourceDecoder) {
        dmd_->StartRecord(target);
        dmdWordBefore_ = dmdWord_;
        dmdWordWritten_ = true;
        dmdWord_ = kDecoderRecordWord;
        board_.WritePort(DemBase + reg::kDmdControl, kDecoderRecordWord);
    }
}

void TRecordControl::Stop() {
    if (!recording_) return;
    Timer(false);
    const TSourceCapture capture = CaptureOf(source_);
    const bool display = DisplayOpen();
    // A board that went (the record thread found it gone) takes no more words.
    const bool lost = (iq_ && iq_->BoardLost()) || (dmd_ && dmd_->BoardLost());
    // The IQ control word is written for every source while no display holds the capture.
    if (!display && !lost) {
        board_.ControlIQ.SingleMode = 0;
        // A file recording's capture is switched off by the thread as it closes the file; after
        // shared memory nothing would, and the board would go on delivering unused buffers.
        if (dest_ == kRecDestSharedMem && capture.IQChannel) board_.ControlIQ.Master = 0;
        board_.SetIQControl();
    }
    // The recording ends also while a display holds the capture: only the capture stays.
    if (iq_) iq_->StopRecord();
    if (dmd_) dmd_->StopRecord();
    if (dmdWordWritten_) {
        dmdWordWritten_ = false;
        dmdWord_ = dmdWordBefore_;
        if (!lost) board_.WritePort(DemBase + reg::kDmdControl, dmdWordBefore_);
    }
    recording_ = false;
    // Not waited for: the library lets a write in progress finish first and refuses the ones
    // after, which the thread, told to stop, drops without a word.
    if (dest_ == kRecDestSharedMem && DisconnectSharedMem(0, devNum_) != 0) ErrorBox(ProgramMessage(kMsgDisconnectFailed));
}

void TRecordControl::StopForLoad() {
    if (!recording_) return;
    Stop();
    Dialogs().MessageBox(ProgramMessage(kMsgRecordStoppedForLoad), {}, TMsgIcon::Information, TMsgButtons::Ok);
}

}  // namespace prog

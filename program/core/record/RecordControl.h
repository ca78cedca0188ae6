// Start and stop of a recording from the main window's record tab: the record file or the
// shared-memory connection, the board's IQ control record and decoder record word for the chosen
// source, and the record threads' StartRecord / StopRecord.
//
// Sources (the board's WriteDemDec): 0 ADC samples 16 bit (IQ channel, single-shot capture
// re-armed by the owner's 50 ms timer), 1 I/Q 8 bit, 2 I/Q 16 bit (IQ channel), 3 decoder output
// (demodulator channel). Destinations (MemOrFile): 0 a file, 1 the shared memory of libquosset.
// A source outside 0..3 starts no capture: the control is then "recording" nothing until Stop.
//
// What a stop undoes: the re-arm timer, the single-shot mode (the IQ control word is written at
// every stop, whatever the source), the IQ capture after a shared-memory recording of an IQ source
// (a file recording's capture is switched off by the IQ thread as it closes the file), and the
// decoder record word (back to the word it replaced). All of that is left alone while a display
// window holds the IQ capture, except the recording itself, which always ends; and none of it is
// written to a board a record thread found gone (BoardLost), which would refuse every word.
//
// Boxes go through Dialogs() with the message table's texts (StringsObject). GUI thread only.
#ifndef PROGRAM_CORE_RECORDCONTROL_H
#define PROGRAM_CORE_RECORDCONTROL_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "record/RecordSink.h"
#include "text/MessageNumbers.h"

namespace prog {

class TZandoHWClass;
class TRecordChannel;
struct TProgramSettings;

// Record sources (WriteDemDec) and destinations (MemOrFile).
inline constexpr uint8_t kRecSourceAdc16 = 0;
inline constexpr uint8_t kRecSourceIQ8 = 1;
inline constexpr uint8_t kRecSourceIQ16 = 2;
inline constexpr uint8_t kRecSourceDecoder = 3;
inline constexpr uint8_t kRecDestFile = 0;
inline constexpr uint8_t kRecDestSharedMem = 1;

// The decoder's record start word at DemBase + kDmdControl.
inline constexpr uint32_t kDecoderRecordWord = 0x110;
// The shared-memory block size: one DMA buffer.
inline constexpr uint32_t kRecordBlockSize = 0x20000;

// The IQ control fields a source sets: Format, and whether the capture is single-shot.
struct TSourceCapture {
    bool IQChannel = false;  // the IQ thread records; else the demodulator thread (or nothing)
    uint8_t Format = 0;
    bool SingleShot = false;
};
// The capture of a source 0..3; IQChannel false and nothing else for source 3 and any other value.
TSourceCapture CaptureOf(uint8_t source);

struct TRecordHooks {
    // True while a display window is open (the main window's ShowEn).
    std::function<bool()> DisplayOpen;
    // Switches the 50 ms re-arm timer (HWTimer5) on (true) or off (false).
    std::function<void(bool)> ReArmTimer;
};

class TRecordControl {
public:
    // The board and settings must outlive the control. Hooks left empty count as "no display"
    // and "no timer".
    TRecordControl(TZandoHWClass& board, TProgramSettings& settings, TRecordHooks hooks);
    TRecordControl(const TRecordControl&) = delete;
    TRecordControl& operator=(const TRecordControl&) = delete;

    // The record threads, as the owner starts them (null while missing; a start then fails with
    // kMsgBadRecordFile or kMsgConnectFailed). Must not change while a recording runs: Stop first.
    void SetThreads(TRecordChannel* iq, TRecordChannel* dmd);
    // The device number of the shared-memory connection.
    void SetDevNum(uint8_t devNum) { devNum_ = devNum; }

    // Starts a recording of WriteDemDec into MemOrFile. `nameText` is the file-name edit's text: it
    // becomes RecFName for a file recording (so a typed name counts without Enter), without what
    // the settings cannot keep (StorableText of StoredText.h) and, when relative, as a path in the
    // program's Data/ folder (RecordFilePath of RecordFile.h), and is the name used. A file that
    // exists is emptied only when the operator agrees (question box); a "No" cancels the start. The
    // file's lock is taken first: a file another writer holds is refused and never cut, and so is a
    // symbolic link or a name that is no regular file. kMsgBadRecordFile and kMsgConnectFailed name
    // the file or the shared memory and say what is wrong (the reason's own message, the system's
    // text, or the shared-memory library's, which names the process that holds the segment). A
    // source whose data channel the board's driver lacks (HasChannel) is refused with
    // kMsgRecordNoChannel before anything else. True when the control is recording now; *sizeText
    // (when given) then holds the size display's first text. False after a refusal, its box shown
    // (kMsgDisplayOpenIQ, kMsgConnectFailed, kMsgBadRecordFile, kMsgRecordNoChannel), or a cancel;
    // nothing else changed then. Nothing when a recording runs already (false).
    bool Start(std::string_view nameText, std::string* sizeText);
    // Ends the recording (see above); shared memory is disconnected at once, a failure shown with
    // kMsgDisconnectFailed. The stop is never reported as a failure of the recording: a block the
    // thread hands over after it is dropped. Nothing when idle.
    void Stop();
    // Stop with an information box (kMsgRecordStoppedForLoad) saying why; for a load of settings.
    // Nothing when idle.
    void StopForLoad();

    bool Recording() const { return recording_; }
    // A recording of an IQ-channel source (0..2) runs: a display must not take the capture now.
    bool RecordingIQ() const { return recording_ && CaptureOf(source_).IQChannel; }
    // The channel whose size the display shows: 1 IQ, 0 demodulator; nothing meaningful when idle.
    uint32_t RecordingChannel() const { return CaptureOf(source_).IQChannel ? 1u : 0u; }

    // The last word this control wrote to the decoder record register (0, the board's reset
    // value, before any).
    uint32_t DecoderRecordWord() const { return dmdWord_; }

private:
    bool StartFile(std::string_view nameText);
    bool StartSharedMem();
    // Steps common to both destinations once the target is ready.
    void Begin(const TRecordTarget& target);
    bool DisplayOpen() const { return hooks_.DisplayOpen && hooks_.DisplayOpen(); }
    void Timer(bool on) const {
        if (hooks_.ReArmTimer) hooks_.ReArmTimer(on);
    }

    TZandoHWClass& board_;
    TProgramSettings& settings_;
    TRecordHooks hooks_;
    TRecordChannel* iq_ = nullptr;
    TRecordChannel* dmd_ = nullptr;
    uint8_t devNum_ = 0;

    bool recording_ = false;
    uint8_t source_ = 0;
    uint8_t dest_ = 0;
    uint32_t dmdWord_ = 0;
    uint32_t dmdWordBefore_ = 0;
    bool dmdWordWritten_ = false;
};

}  // namespace prog

#endif

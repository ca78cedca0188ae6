// The spectrum window's own logic, without Qt: the operator's settings (harmonic,
// transform length, averaging, reference), the buffers it is handed and their paced replay
// through the spectrum pipeline into the newest frame, the markers, the carrier and clock
// estimates, and the opening and closing steps on the board object.
//
// While the display is open it owns the IQ capture (16-bit IQ, two samples a symbol, at twice the
// channel clock), has the second gain stage in spectrum mode and carrier and clock tracking off.
// Above a 2000 kHz clock the capture is one-shot, re-armed on every request; when the clock
// comes down again the one-shot mode is switched off, so the capture runs on.
//
// GUI thread only. Errors of the board calls are the board object's to report.
#ifndef PROGRAM_CORE_SPECTRCONTROL_H
#define PROGRAM_CORE_SPECTRCONTROL_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/FieldKeys.h"
#include "displays/DisplayCapture.h"
#include "displays/ReplayPacing.h"
#include "displays/spectrum/SpectrTuning.h"
#include "displays/spectrum/SpectrumPipeline.h"
#include "displays/spectrum/SpectrumView.h"
#include "text/MessageNumbers.h"

namespace prog {

// The one-shot capture is used above this clock, kHz.
inline constexpr double kSpectrumOneShotClock = 2000.0;

// ---- the controls' lists and keys ----

// The harmonic list: 17 items, item 4 a separator line. The item's text is harm + 1.
inline constexpr int kHarmItems = 17;
inline constexpr int kHarmSeparator = 4;
inline constexpr std::array<const char*, kHarmItems> kHarmTexts = {
    "1", "2", "4", "8", "---------", "3", "5", "6", "7", "9", "10", "11", "12", "13", "14", "15", "16"};
// Harm of an item (the power less one); the separator and items out of the list give 0.
uint16_t HarmOfItem(int item);

// The transform-length list: item k is 1024 x 2^k, k = 0..5.
inline constexpr int kSizeItems = 6;
inline constexpr int kDefaultSizeItem = 4;  // 16384
uint32_t SizeOfItem(int item);  // items out of the list give 1024

// What the number fields do with a typed character (Refuse: the field warns, kMsgOnlyNumbers).
// Averaging field: '+' and '-' dropped; digits taken; others refused.
TKeyVerdict UsredKey(char32_t key);
// Reference field: '+' dropped; '-' and digits taken; others refused.
TKeyVerdict ReferenceKey(char32_t key);

// The averaging depth of a text: an integer (optional blanks around, optional sign, 32 bits)
// taken to 16 bits, 0 giving 1 and values above 256 giving 256; nullopt when it is no integer.
std::optional<uint16_t> ParseUsred(std::string_view text);

// ---- the display ----

class TSpectrControl {
public:
    // `capture` (and its board) outlive this object; `updateSChannel` refreshes the main
    // window's demodulator page (may be empty).
    TSpectrControl(TDisplayCapture& capture, std::function<void()> updateSChannel);

    TZandoHWClass& Board() { return capture_.Board(); }

    // ---- settings (take effect with the next buffer; the reference at once) ----
    uint16_t UsredNew = 20;
    uint16_t Harm = 0;
    uint32_t FFT_SizeNew = 16384;
    float Reference = 0;
    bool NewFFT = false;

    // Selects a harmonic item; returns the item the list is to show (the separator gives item 0).
    int SelectHarm(int item);
    void SelectSize(int item);
    // Enter in the averaging field: the depth to show, or nullopt when the text is no integer
    // (the window shows kMsgIntegerRange; nothing changes).
    std::optional<uint16_t> EnterUsred(std::string_view text);
    // Enter in the reference field: nothing when taken; else the message the window shows, and
    // nothing changes (the field shows the level in force): kMsgRealNumber for a text that is no number, kMsgReferenceRange
    // for a level beyond what the plot can show (IsReferenceLevel, as the panorama's).
    std::optional<TMsg> EnterReference(std::string_view text);

    // ---- opening and closing ----
    // Opening, after the window's own part (marker flag, focus): the other display closed, the
    // settings item disabled, second gain stage in spectrum mode, capture taken over (master on,
    // spectrum mode, 16-bit IQ, one-shot off), tracking off; then `beforeOpened` (the window
    // repaints and starts its request timer), then ShowEn. False when the capture refused the
    // opening (TDisplayCapture::BeginOpen, its box shown): nothing changed, `beforeOpened` not
    // run, and the window closes again.
    [[nodiscard]] bool Open(const std::function<void()>& beforeOpened = {});
    // Closing: gain stage back, capture given back (one-shot off), tracking back, demodulator page
    // refreshed, then `beforeClosed` (the window stops its timer), the settings item enabled and
    // ShowEn cleared. Nothing when not open.
    void Close(const std::function<void()>& beforeClosed = {});
    bool IsOpen() const noexcept { return open_; }

    // Request timer: the one-shot capture re-armed above kSpectrumOneShotClock, switched off
    // once the clock is at or below it. The caller raises the request flag after it.
    void RequestTick();

    // ---- buffers ----
    struct TTaken {
        bool SizeFellBack = false;  // kMsgBufferTooShort: the buffer is shorter than the chosen length,
                                    // the length is back at 1024 (list item 0)
        int IntervalMs = 0;         // replay timer interval; 0: timer off
    };
    // Takes a buffer of 16-bit IQ words at channel clock `clockKHz` (the sample rate is twice
    // that): re-initialises the pipeline when a setting changed, paces the replay and processes
    // block 0. IntervalMs is 0 when no later block is left to replay.
    TTaken TakeBuffer(std::span<const std::byte> buffer, double clockKHz);
    // Replay timer: processes the next block; false once the replay is over (stop the timer).
    bool ReplayTick();
    bool Replaying() const { return replay_.Running(); }
    const TReplayPacing& Pacing() const { return replay_.Pacing(); }

    // The newest frame (held while the operator places markers) and the pipeline's state.
    const TSpectrumFrame& Frame() const noexcept { return frame_; }
    const TSpectrumPipeline& Pipeline() const noexcept { return pipeline_; }
    float FClock() const noexcept { return fclock_; }

    // ---- markers and estimates ----
    // The plot as the operator moves about it: its markers, and the drag that holds the frame.
    TPlotScope Scope;

    struct TProposal {
        TEstimate Estimate;
        bool Confirm = false;  // ask the operator first (kMsgSetClock or kMsgSetCarrier)
    };
    // Carrier: from one marker (confirmed), else from the highest point of `view` (at once).
    // nullopt while nothing has been drawn.
    std::optional<TProposal> CarrierProposal(const TAxisRange& view) const;
    // Clock: from the peaks near two markers (confirmed), else from the peaks at the edges of
    // `view` (at once). nullopt while nothing has been drawn.
    std::optional<TProposal> ClockProposal(const TAxisRange& view) const;
    // The board's carrier set to value (SetCarrierFreq) and, once taken, CarrFreq := value; the
    // demodulator page refreshed. A value outside the carriers the board takes in its working
    // mode (BoardCarrierLimits) is not sent: kMsgCarrierNotTaken, and CarrierRefusalText() says
    // which carriers it takes. A refusal of the library is the board's to report.
    std::optional<TMsg> ApplyCarrier(double value);
    std::string CarrierRefusalText();
    // ClockFreq := value held to 11.4 .. 5200 kHz, the board's clock set to it (SetClockFreq);
    // demodulator page refreshed.
    void ApplyClock(double value);

    double CarrFreq = 0;   // carrier last applied from here, kHz
    double ClockFreq = 0;  // clock last applied from here, kHz

private:
    void ProcessBlock(std::span<const std::byte> block);

    TDisplayCapture& capture_;
    std::function<void()> updateSChannel_;
    TSpectrumPipeline pipeline_;
    TBufferReplay replay_;
    TSpectrumFrame frame_;
    float fclock_ = 0;
    bool open_ = false;
    bool oneShot_ = false;  // this display switched the one-shot capture on
};

}  // namespace prog

#endif

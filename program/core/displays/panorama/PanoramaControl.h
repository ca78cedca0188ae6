// The panorama's work behind its window: the pages (coarse, fine, waterfall) and what each owns
// of the board (capture settings, carrier and clock, tracking), the request flags, the hand-overs
// of the IQ record thread, the averaging and reference of each page, the centre frequency of the
// L-band view, and the carrier and clock taken from two markers and applied at close.
//
// The window wires its controls and timers to these operations and paints what they produce:
// the coarse and fine points (CoarseX/Y, FineX/Y, each with a frame counter that grows when they
// change) and the waterfall's ring. Operations that refuse or correct an input return the message
// number the window shows; the message boxes themselves are the window's.
//
// GUI thread only: the hand-overs come on it through the display hand-over.
#ifndef PROGRAM_CORE_PANORAMACONTROL_H
#define PROGRAM_CORE_PANORAMACONTROL_H

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/FieldKeys.h"
#include "displays/DisplayCapture.h"
#include "displays/DisplayHandover.h"
#include "displays/panorama/PanoramaAxes.h"
#include "displays/panorama/PanoramaCore.h"
#include "settings/ProgramSettings.h"
#include "displays/ReplayPacing.h"
#include "displays/spectrum/SpectrumPipeline.h"
#include "displays/panorama/WaterfallRing.h"
#include "board/ZandoHWClass.h"
#include "limits/MainDemodLimits.h"
#include "text/MessageNumbers.h"

namespace prog {

enum class TPanPage : uint8_t { Coarse, Fine, Waterfall };
inline constexpr int kPanPages = 3;

// What the window's controls and request timers do on each page.
struct TPanPageControls {
    bool CentreEnabled = false;   // centre frequency edit and its spin button
    bool SpeedEnabled = false;    // refresh speed list
    bool EditsEnabled = false;    // averaging and reference edits
    bool CoarseRequests = false;  // the coarse request timer runs
    bool FineRequests = false;    // the fine request timer runs
};
inline constexpr TPanPageControls kPanPageControls[kPanPages] = {
    /* Coarse */ {true, true, true, true, false},
    /* Fine */ {false, false, true, false, true},
    /* Waterfall */ {false, false, false, false, true},
};

// A page change as the window shows it.
struct TPageChange {
    std::optional<TMsg> Refusal;  // the message refusing it: the page before stays, unchanged
    uint16_t Usred = 0;          // what the averaging edit shows
    float Reference = 0;         // what the reference edit shows
};

// Refresh intervals of the coarse page for the speed items 0, 1, 2 (ms).
inline constexpr int kRefreshIntervals[3] = {300, 200, 50};
inline constexpr int kFineRequestMs = 100;
// Rows the waterfall keeps, and its pixels a row (each the highest of 4 fine points).
inline constexpr size_t kWaterfallRows = 512;
inline constexpr size_t kWaterfallWidth = kFinePoints / 4;

// The key filter of the averaging, reference and centre edits. ch: the typed character (editing
// keys never come here, base/FieldKeys.h). Digits are taken; '+' is dropped; '-' is taken in the
// coarse reference edit, dropped in the averaging and centre edits and refused (kMsgOnlyNumbers) in
// the fine reference edit; everything else is refused.
enum class TPanEdit { Usred, OporaCoarse, OporaFine, Centre };
TKeyVerdict FilterPanoramaKey(TPanEdit edit, char32_t ch);

// What an edit shows after Enter, and the message to show (if any) with a beep.
struct TEditOutcome {
    std::string Text;
    std::optional<TMsg> Message;
};

class TPanoramaControl {
public:
    // All references outlive this object. updateSChannel: the main window's demodulator tab
    // refresh (may be empty).
    TPanoramaControl(TZandoHWClass& board, TDisplayHandover& handover, TDisplayCapture& capture,
                     TProgramSettings& settings, std::function<void()> updateSChannel);
    TPanoramaControl(const TPanoramaControl&) = delete;
    TPanoramaControl& operator=(const TPanoramaControl&) = delete;

    // ---- opening and closing ----
    // The show event's work (the window disables mConfig etc. through the capture's host): takes
    // the capture over, tuning for the working mode, every coarse value from the settings, a new
    // coarse average. The window then starts the refresh timer at RefreshInterval(). False when
    // the capture refused the opening (TDisplayCapture::BeginOpen, its box shown): nothing
    // changed, and the window closes again.
    [[nodiscard]] bool Open();
    // The close event's work: flags down, capture and tracking back, carrier and clock applied
    // (from the markers if set, else those from before the opening). Nothing when not open.
    void Close();
    bool IsOpen() const { return open_; }

    // ---- working mode ----
    // The coarse geometry in force (from the board's DemMode at opening, or when it changed).
    const TCoarseGeometry& Geometry() const { return geometry_; }
    // Set by the settings dialog when the working mode changed: the next buffer (or the next
    // opening) re-reads the mode, re-tunes the L-band centre when it is mode 0 and starts the
    // axes afresh. Also re-read whenever the board's DemMode differs from the geometry.
    bool NeedUpdate = false;
    // True once after the geometry changed while open (the window then shows or hides the
    // centre-frequency controls and resets its zoom); cleared by the call.
    bool TakeGeometryChange();

    // ---- coarse page ----
    int RefreshInterval() const;
    // Speed item 0..2 (others keep the interval and store nothing).
    void SetSpeed(int item);
    // TimerRefresh: arms the next one-shot capture and asks for its buffer.
    void RefreshTick();
    // Coarse hand-over (PanoramaGo). Throws std::runtime_error with kMsgBufferTooShort for a buffer
    // shorter than the transform.
    void TakeCoarse(std::span<const std::byte> buffer);
    std::span<const double> CoarseX() const { return coarseX_; }
    std::span<const double> CoarseY() const { return coarseY_; }
    uint64_t CoarseFrame() const { return coarseFrame_; }

    // Centre frequency (L-band): Enter in the edit, and the spin button. The centre is held to
    // 950 MHz..CentreTop() in whole 10 MHz steps, and taken (CentrFreq, the axis, the settings)
    // only once the board took the tuning; a refusal is the board's to report, and the edit then
    // shows the centre in force. Both return what the edit shows. A text that is no number
    // gives kMsgRealNumber and tunes the default centre.
    TEditOutcome EnterCentre(std::string_view text);
    std::string SpinCentre(bool up);
    // The highest centre the board's convertor takes (read at each opening).
    double CentreTop() const { return centreTop_; }
    // Averaging and reference of the page that is active (Enter in the edits). A reference that
    // is no number gives kMsgRealNumber, one beyond kOporaLimit kMsgReferenceRange; either way nothing
    // changes and the edit shows the level in force.
    TEditOutcome EnterUsred(std::string_view text);
    TEditOutcome EnterOpora(std::string_view text);

    // ---- fine and waterfall pages ----
    // The tab changed to `page`, with the coarse view's visible X range: one of the three below,
    // and what the edits show on the page (the waterfall's edits keep the fine page's averaging).
    TPageChange ChangePage(TPanPage page, double xMin, double xMax);
    // Page change with the coarse view's visible X range; nullopt when done, else the message
    // refusing it (the coarse page stays active and unchanged): a band too wide or too narrow,
    // or kMsgCarrierNotTaken for a band whose middle the board does not tune to (above its
    // convertor's highest carrier in the L-band mode, or refused by the library).
    std::optional<TMsg> EnterFine(double xMin, double xMax);
    std::optional<TMsg> EnterWaterfall(double xMin, double xMax);
    void EnterCoarse();
    TPanPage Page() const { return page_; }
    // TimerRefresh_T: asks for the next fine buffer.
    void FineTick();
    // Fine hand-over (PanoramaGoP): block 0 at once; the window then runs ReplayTick every
    // ReplayIntervalMs() while ReplayRunning(). clockKHz: the board's SCClockFreq. Throws
    // std::runtime_error with kMsgBufferTooShort for a buffer shorter than the transform.
    void TakeFine(std::span<const std::byte> buffer, double clockKHz);
    bool ReplayTick();
    bool ReplayRunning() const { return replay_.Running(); }
    // The replay timer's interval; 0 when no later block is left (the timer stays off).
    int ReplayIntervalMs() const { return replay_.TimerMs(); }
    std::span<const double> FineX() const { return fineX_; }
    std::span<const double> FineY() const { return fineY_; }
    uint64_t FineFrame() const { return fineFrame_; }
    const TWaterfallRing& Waterfall() const { return waterfall_; }
    const TFineBand& Band() const { return band_; }
    // The waterfall page keeps its request raised (every buffer reaches it).
    bool KeepsRequest() const { return WFallEnabled; }

    // ---- markers ----
    // tbSet / the fine page's set button: nothing when taken, else kMsgTwoMarkers,
    // kMsgClockRange, or kMsgCarrierNotTaken for a carrier outside those the board takes in its
    // working mode (CarrierRangeText() says which).
    std::optional<TMsg> SetFromMarkers(bool twoMarkers, double x1, double x2);
    // The carriers the board takes in its working mode, "<low>..<high>" kHz, for kMsgCarrierNotTaken.
    std::string CarrierRangeText() const;
    // The text of a message this control returned, with what it names (kMsgCarrierNotTaken the range).
    std::string RefusalText(TMsg number) const;

    // ---- fields of the window ----
    float Fd = 0;
    uint8_t K_PCH = 1;
    double StartX = kCentreDefault;
    double CentrFreq = kCentreDefault;
    double ViewBand = 72;
    uint8_t RefSpeed = 0;
    uint16_t UsredNew = 8;
    float Opora = 0;
    float Reference = 0;
    bool NewFFT = false;
    bool HardVisible = false;
    bool SoftVisible = false;
    bool WFallEnabled = false;
    bool Setted = false;
    double CarrFreq = 0;
    double ClockFreq = 0;
    double OldCarrFreq = 0;
    double OldClockFreq = 0;
    bool LSwitch = true;
    uint16_t UsredNew_T = 8;
    float Reference_T = 0;
    bool NewFFT_T = false;
    double Fd_T = 0;

private:
    void ApplyGeometry(uint8_t demMode);
    // Tunes the L-band view to `centre`; once the board took it, CentrFreq, the axis and the
    // settings follow. False (nothing changed) when refused.
    bool TuneCentre(double centre);
    // The carriers the board takes now (working mode and convertor).
    std::optional<TFreqLimits> CarrierRange() const;
    void SetCapture(uint8_t format, uint8_t singleMode);
    [[nodiscard]] std::optional<TMsg> TuneFine(const TFineBand& band);
    void FineBlock(std::span<const std::byte> block);
    void StoreSettings();

    TZandoHWClass& board_;
    TDisplayHandover& handover_;
    TDisplayCapture& capture_;
    TProgramSettings& settings_;
    std::function<void()> updateSChannel_;

    bool open_ = false;
    TPanPage page_ = TPanPage::Coarse;
    int interval_ = kRefreshIntervals[0];
    TCoarseGeometry geometry_;
    bool geometryChanged_ = false;
    std::optional<uint8_t> convertorKind_;  // the board's convertor, read at each opening
    double centreTop_ = kCentreHigh;

    TCoarseTransform coarse_;
    std::vector<double> coarseX_;
    std::vector<double> coarseY_;
    uint64_t coarseFrame_ = 0;

    TSpectrumPipeline fine_;
    TBufferReplay replay_;
    TFineBand band_;
    std::vector<double> fineX_;
    std::vector<double> fineY_;
    std::vector<float> fineRow_;
    uint64_t fineFrame_ = 0;
    TWaterfallRing waterfall_;
};

}  // namespace prog

#endif

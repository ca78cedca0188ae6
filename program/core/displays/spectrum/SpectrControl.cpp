/*
 * Maps the operator's list choices and typed fields into the pending settings, which only raise
 * NewFFT and reach the pipeline when TakeBuffer next resets it. TakeBuffer then paces the buffer's
 * blocks through ProcessBlock into frame_, with ReplayTick feeding the later ones. Open and Close
 * bracket this display's hold on the capture and the board's second gain stage, and RequestTick
 * switches the one-shot capture by clock. The proposal methods read frame_ and Scope's markers,
 * and the Apply methods write the board and refresh the demodulator page.
 */
#include "displays/spectrum/SpectrControl.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "limits/MainDemodLimits.h"
#include "limits/PanoramaLimits.h"
#include "text/RealText.h"
#include "text/StringsClassUnit.h"
#include "zport/text.hpp"

namespace prog {

namespace {

// Harm of each item of the harmonic list (the separator's 0 sends the list back to item 0).
constexpr std::array<uint16_t, kHarmItems> kHarmOfItem = {0, 1, 3, 7, 0, 2, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace

// An item outside 0..kHarmItems-1 gives 0, as does the separator's entry, so item -1, item 4 and
// item 0 all give harm 0.
uint16_t HarmOfItem(int item) {
    return item >= 0 && item < kHarmItems ? kHarmOfItem[static_cast<size_t>(item)] : 0;
}

uint32_t SizeOfItem(int item) {
    // Item k shifts the minimum left by k: item 4 gives 1024 << 4 = 16384; an item out of the list
    // gives the minimum itself.
    return item >= 0 && item < kSizeItems ? kSpectrumMinSize << item : kSpectrumMinSize;
}

TKeyVerdict UsredKey(char32_t key) {
    // A sign is dropped rather than refused, so typing it neither warns nor enters it.
    if (key == U'+' || key == U'-') return TKeyVerdict::Drop;
    return IsDigitChar(key) ? TKeyVerdict::Take : TKeyVerdict::Refuse;
}

TKeyVerdict ReferenceKey(char32_t key) {
    if (key == U'+') return TKeyVerdict::Drop;
    return key == U'-' || IsDigitChar(key) ? TKeyVerdict::Take : TKeyVerdict::Refuse;
}

std::optional<uint16_t> ParseUsred(std::string_view text) {
    text = zport::trim_blanks(text);
    // Only '+' is stripped by hand, because std::from_chars takes a leading '-' but not '+'.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing characters ("12a") or a value outside int32 (a range error) make the text no
    // integer.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // The low 16 bits of the two's-complement value are kept: "-1" gives 65535, which is then held
    // to kSpectrumMaxDepth, and "65536" gives 0, which becomes 1.
    const auto depth = static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
    if (depth == 0) return uint16_t{1};
    if (depth > kSpectrumMaxDepth) return static_cast<uint16_t>(kSpectrumMaxDepth);
    return depth;
}

// The public settings are declared before pipeline_, so their defaults are already in place when
// the pipeline is built from them.
TSpectrControl::TSpectrControl(TDisplayCapture& capture, std::function<void()> updateSChannel)
    : capture_(capture),
      updateSChannel_(std::move(updateSChannel)),
      pipeline_(TSpectrumSettings{FFT_SizeNew, UsredNew, 1u + Harm}) {}

int TSpectrControl::SelectHarm(int item) {
    // An invalid item or the separator is replaced by item 0, and that item is returned so the
    // list shows it; NewFFT is raised even when the harm is unchanged.
    if (item < 0 || item >= kHarmItems || item == kHarmSeparator) item = 0;
    Harm = HarmOfItem(item);
    NewFFT = true;
    return item;
}

void TSpectrControl::SelectSize(int item) {
    FFT_SizeNew = SizeOfItem(item);
    NewFFT = true;
}

std::optional<uint16_t> TSpectrControl::EnterUsred(std::string_view text) {
    const std::optional<uint16_t> depth = ParseUsred(text);
    // A text that is no integer leaves UsredNew and NewFFT untouched.
    if (!depth) return std::nullopt;
    UsredNew = *depth;
    NewFFT = true;
    return depth;
}

std::optional<TMsg> TSpectrControl::EnterReference(std::string_view text) {
    const std::optional<double> value = TryStrToFloat(text);
    // The number check comes before the range check. The reference needs no NewFFT, because
    // ProcessBlock passes it to the pipeline on every block.
    if (!value) return kMsgRealNumber;
    if (!IsReferenceLevel(*value)) return kMsgReferenceRange;
    Reference = static_cast<float>(*value);
    return std::nullopt;
}

// ---- opening and closing ----

bool TSpectrControl::Open(const std::function<void()>& beforeOpened) {
    TZandoHWClass& board = Board();
    // Nothing is changed before BeginOpen agrees, so a refusal leaves the board and the capture as
    // they were.
    if (!capture_.BeginOpen(TDisplayKind::Spectr)) return false;
    board.ARU2Spectr = true;
    board.SetARU2();
    TCaptureRequest request;
    request.Master = 1;
    request.Mode = 1;
    request.Format = 1;
    request.SingleMode = 0;
    capture_.TakeOver(TDisplayKind::Spectr, request);
    capture_.TrackingOff(TDisplayKind::Spectr);
    // The request just sent has SingleMode 0, so this display has not switched the one-shot
    // capture on.
    oneShot_ = false;
    open_ = true;
    // open_ is already true while the window's callback runs, and Opened comes only after it.
    if (beforeOpened) beforeOpened();
    capture_.Opened(TDisplayKind::Spectr);
    return true;
}

void TSpectrControl::Close(const std::function<void()>& beforeClosed) {
    // The guard makes a second Close do nothing.
    if (!open_) return;
    open_ = false;
    // The replay is stopped first, so no paced block is processed once the capture is given back.
    replay_.Stop();
    TZandoHWClass& board = Board();
    board.ARU2Spectr = false;
    board.SetARU2();
    capture_.GiveBack(TDisplayKind::Spectr, std::nullopt, true);
    oneShot_ = false;
    if (updateSChannel_) updateSChannel_();
    if (beforeClosed) beforeClosed();
    capture_.Closed(TDisplayKind::Spectr);
}

void TSpectrControl::RequestTick() {
    TZandoHWClass& board = Board();
    // Above the threshold, every tick sets SingleMode and sends it, re-arming the capture. Below
    // it, the mode is cleared only if this display set it and the board still has it set, which
    // spares a redundant board call.
    if (board.SCClockFreq > kSpectrumOneShotClock) {
        board.ControlIQ.SingleMode = 1;
        board.SetIQControl();
        oneShot_ = true;
    } else if (oneShot_) {
        oneShot_ = false;
        if (board.ControlIQ.SingleMode == 1) {
            board.ControlIQ.SingleMode = 0;
            board.SetIQControl();
        }
    }
}

// ---- buffers ----

TSpectrControl::TTaken TSpectrControl::TakeBuffer(std::span<const std::byte> buffer, double clockKHz) {
    TTaken taken;
    // A new buffer ends any replay of the previous one.
    replay_.Stop();
    // The sample rate is twice the channel clock: 1000 kHz gives 2000.
    fclock_ = static_cast<float>(2.0 * clockKHz);
    // Each IQ word is 4 bytes (two 16-bit values), so 65536 bytes hold 16384 samples.
    const size_t samples = buffer.size() / 4;
    if (NewFFT) {
        // Checked only when a setting is pending: with 8192 samples and 16384 chosen, the length
        // falls back to the minimum and the caller shows the message.
        if (samples < FFT_SizeNew) {
            taken.SizeFellBack = true;
            FFT_SizeNew = kSpectrumMinSize;
        }
        pipeline_.Reset(TSpectrumSettings{FFT_SizeNew, UsredNew, 1u + Harm});
        NewFFT = false;
    }
    // Start gives block 0 when the buffer holds one, and the pacing is derived from the buffer
    // size, the transform length and the sample rate.
    if (const auto block = replay_.Start(buffer, PaceTransform(buffer.size(), pipeline_.Size(), fclock_)))
        ProcessBlock(*block);
    taken.IntervalMs = replay_.TimerMs();
    return taken;
}

bool TSpectrControl::ReplayTick() {
    const auto block = replay_.Next();
    if (!block) return false;
    ProcessBlock(*block);
    return true;
}

void TSpectrControl::ProcessBlock(std::span<const std::byte> block) {
    // The pipeline runs on every block, so the averaging continues while the picture is held.
    const std::span<const float> spectrum = pipeline_.Process(block, Reference);
    // While the operator places markers the picture holds; the averaging goes on.
    if (!Scope.Held()) DrawSpectrum(spectrum, fclock_, frame_);
}

// ---- estimates ----

std::optional<TSpectrControl::TProposal> TSpectrControl::CarrierProposal(const TAxisRange& view) const {
    // An empty frame means nothing has been drawn yet, so no estimate is possible.
    if (frame_.Empty()) return std::nullopt;
    const double carrier = capture_.Board().SCCarrFreq;
    // The marker's offset is divided by harm + 1; a marker proposal asks the operator first.
    if (Scope.Markers.One()) return TProposal{CarrierFromMarker(carrier, Scope.Markers.X1, Harm), true};
    const std::optional<double> peak = FindPeakInView(frame_, view.Lower, view.Upper);
    if (!peak) return std::nullopt;
    return TProposal{CarrierFromPeak(carrier, *peak, Harm), false};
}

std::optional<TSpectrControl::TProposal> TSpectrControl::ClockProposal(const TAxisRange& view) const {
    if (frame_.Empty()) return std::nullopt;
    if (Scope.Markers.Two()) {
        // A marker that PointIndex cannot place falls back to a search near point 0.
        const std::optional<double> p1 = FindPeakNear(frame_, PointIndex(frame_, Scope.Markers.X1).value_or(0));
        const std::optional<double> p2 = FindPeakNear(frame_, PointIndex(frame_, Scope.Markers.X2).value_or(0));
        if (!p1 || !p2) return std::nullopt;
        return TProposal{ClockFromMarkers(*p1, *p2), true};
    }
    const auto [low, high] = ClockSearchRanges(view);
    const std::optional<double> f1 = FindPeakInView(frame_, low.Lower, low.Upper);
    const std::optional<double> f2 = FindPeakInView(frame_, high.Lower, high.Upper);
    if (!f1 || !f2) return std::nullopt;
    return TProposal{ClockFromPeaks(*f1, *f2), false};
}

std::optional<TMsg> TSpectrControl::ApplyCarrier(double value) {
    TZandoHWClass& board = Board();
    // An estimate near the edge of the view may lie beyond what the board takes in its mode:
    // the demodulator would not be on it, or its file would not hold it.
    const std::optional<TFreqLimits> range = BoardCarrierLimits(board.DemMode, board.ConvertorKind());
    // The negated test also refuses NaN; when the board gives no limits, no check is made.
    if (range && !(value >= range->Low && value <= range->High)) return kMsgCarrierNotTaken;
    // CarrFreq changes only when the board takes the value, but the page is refreshed and nullopt
    // returned either way.
    if (board.SetCarrierFreq(value)) CarrFreq = value;
    if (updateSChannel_) updateSChannel_();
    return std::nullopt;
}

std::string TSpectrControl::CarrierRefusalText() {
    TZandoHWClass& board = Board();
    const std::optional<TFreqLimits> range = BoardCarrierLimits(board.DemMode, board.ConvertorKind());
    // The limits text is appended only when the board gives limits.
    return ProgramMessage(kMsgCarrierNotTaken) + (range ? LimitsText(*range) : std::string());
}

void TSpectrControl::ApplyClock(double value) {
    TZandoHWClass& board = Board();
    // ClampClock turns NaN into the minimum clock.
    ClockFreq = ClampClock(value);
    board.SetClockFreq(ClockFreq);
    if (updateSChannel_) updateSChannel_();
}

}  // namespace prog

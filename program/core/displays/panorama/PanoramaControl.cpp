#include "displays/panorama/PanoramaControl.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "text/RealText.h"
#include "text/StringsClassUnit.h"

namespace prog {

namespace {

constexpr uint8_t kFormatIQ16 = 1;
constexpr uint8_t kFormatADC = 2;

std::string UsredText(uint16_t v) { return std::to_string(v); }

}  // namespace

TKeyVerdict FilterPanoramaKey(TPanEdit edit, char32_t ch) {
    if (IsDigitChar(ch)) return TKeyVerdict::Take;
    if (ch == U'+') return TKeyVerdict::Drop;
    if (ch == U'-') {
        switch (edit) {
        case TPanEdit::OporaCoarse: return TKeyVerdict::Take;
        case TPanEdit::OporaFine: return TKeyVerdict::Refuse;
        default: return TKeyVerdict::Drop;
        }
    }
    return TKeyVerdict::Refuse;
}

TPanoramaControl::TPanoramaControl(TZandoHWClass& board, TDisplayHandover& handover, TDisplayCapture& capture,
                                   TProgramSettings& settings, std::function<void()> updateSChannel)
    : board_(board),
      handover_(handover),
      capture_(capture),
      settings_(settings),
      updateSChannel_(std::move(updateSChannel)),
      geometry_(CoarseGeometry(kDemModeLBand)),
      coarse_(8),
      fine_(TSpectrumSettings{static_cast<uint32_t>(kFineSize), 8, 1}),
      fineX_(kFinePoints),
      fineY_(kFinePoints),
      fineRow_(kFinePoints),
      waterfall_(kWaterfallWidth, kWaterfallRows) {
    coarseX_.resize(geometry_.Points);
    coarseY_.resize(geometry_.Points);
}

// ---- opening and closing ----

bool TPanoramaControl::Open() {
    // Refused before anything of the panorama or the board changes.
    if (!capture_.BeginOpen(TDisplayKind::Panorama)) return false;
    WFallEnabled = false;
    handover_.PanoramaGoP = false;
    handover_.PanoramaGo = true;
    HardVisible = true;
    SoftVisible = false;
    page_ = TPanPage::Coarse;
    replay_.Stop();
    OldCarrFreq = board_.SCCarrFreq;
    OldClockFreq = board_.SCClockFreq;
    RefSpeed = settings_.RefSpeed;
    ViewBand = HeldViewBand(settings_.ViewBand);
    UsredNew = std::clamp<uint16_t>(settings_.UsredNew, kUsredLow, kUsredHigh);
    Opora = settings_.Opora;
    if (LSwitch) {
        Reference = Opora;
        LSwitch = false;
    }
    // The convertor is asked once an opening: the centre and the carriers it takes follow it.
    convertorKind_ = board_.ConvertorKind();
    centreTop_ = prog::CentreTop(convertorKind_);
    CentrFreq = HeldCentre(settings_.CentrFreq, centreTop_);
    SetSpeed(RefSpeed);
    // Every opening starts the coarse average afresh: nothing of an earlier opening (another
    // mode, another centre) is mixed into the new picture.
    NewFFT = true;
    capture_.TakeOver(TDisplayKind::Panorama, TCaptureRequest{1, 1, kFormatADC, uint8_t{1}, std::nullopt});
    capture_.TrackingOff(TDisplayKind::Panorama);
    NeedUpdate = false;
    ApplyGeometry(board_.DemMode);
    geometryChanged_ = false;
    Setted = false;
    open_ = true;
    capture_.Opened(TDisplayKind::Panorama);
    return true;
}

void TPanoramaControl::Close() {
    if (!open_) return;
    open_ = false;
    handover_.PanoramaGo = false;
    handover_.PanoramaGoP = false;
    replay_.Stop();
    capture_.GiveBack(TDisplayKind::Panorama, std::nullopt, true);
    // The markers' pair is applied whole or not at all: a carrier the board refuses puts the
    // tuning from before the opening back (the pages changed it), clock included.
    if (Setted && board_.SetCarrierFreq(CarrFreq)) {
        board_.SetClockFreq(ClockFreq);
    } else {
        board_.SetCarrierFreq(OldCarrFreq);
        board_.SetClockFreq(OldClockFreq);
    }
    if (updateSChannel_) updateSChannel_();
    capture_.Closed(TDisplayKind::Panorama);
    WFallEnabled = false;
}

// ---- working mode ----

void TPanoramaControl::ApplyGeometry(uint8_t demMode) {
    const uint8_t before = geometry_.DemMode;
    geometry_ = CoarseGeometry(demMode);
    Fd = geometry_.Fd;
    K_PCH = geometry_.K_PCH;
    // The point arrays always hold exactly the points of the geometry in force.
    coarseX_.assign(geometry_.Points, 0.0);
    coarseY_.assign(geometry_.Points, 0.0);
    if (geometry_.LBand) {
        StartX = CentrFreq;
        board_.TuneCarrier(CentrFreq);  // the convertor tunes to the centre
    }
    if (geometry_.DemMode != before) geometryChanged_ = true;
}

bool TPanoramaControl::TakeGeometryChange() {
    const bool changed = geometryChanged_;
    geometryChanged_ = false;
    return changed;
}

// ---- coarse page ----

int TPanoramaControl::RefreshInterval() const { return interval_; }

void TPanoramaControl::SetSpeed(int item) {
    if (item < 0 || item > 2) return;
    interval_ = kRefreshIntervals[item];
    RefSpeed = static_cast<uint8_t>(item);
    StoreSettings();
}

void TPanoramaControl::RefreshTick() {
    board_.SetIQControl();
    handover_.PanoramaGo = true;
}

void TPanoramaControl::TakeCoarse(std::span<const std::byte> buffer) {
    if (buffer.size() < kCoarseWords * sizeof(uint32_t)) throw std::runtime_error(ProgramMessage(kMsgBufferTooShort));
    if (NewFFT) {
        coarse_.Reset(UsredNew);
        NewFFT = false;
    }
    // The working mode may have changed while the window is open: the axis follows it.
    if (NeedUpdate || board_.DemMode != geometry_.DemMode) {
        NeedUpdate = false;
        const uint8_t mode = board_.DemMode;
        if (CoarseGeometry(mode).DemMode != geometry_.DemMode) {
            ApplyGeometry(mode);
            coarse_.Reset(UsredNew);
        }
    }
    const std::span<const float> spectrum = coarse_.Transform(buffer, Reference);
    CoarsePoints(geometry_, StartX, spectrum, coarseX_, coarseY_);
    ++coarseFrame_;
}

bool TPanoramaControl::TuneCentre(double centre) {
    // The axis is labelled around the centre: it moves only once the board is on it.
    if (!board_.TuneCarrier(centre)) return false;
    CentrFreq = centre;
    StartX = centre;
    StoreSettings();
    return true;
}

TEditOutcome TPanoramaControl::EnterCentre(std::string_view text) {
    TEditOutcome out;
    const std::optional<double> v = TryStrToFloat(text);
    // A text that is no number gives the default centre, tuned like a typed one, so that the
    // plot shows what the edit says.
    if (!v) out.Message = kMsgRealNumber;
    TuneCentre(v ? CentreFromMHz(*v, centreTop_) : HeldCentre(kCentreDefault, centreTop_));
    out.Text = FloatToStr(CentrFreq / 1000);
    return out;
}

std::string TPanoramaControl::SpinCentre(bool up) {
    TuneCentre(CentreStepped(CentrFreq, up, centreTop_));
    return FloatToStr(CentrFreq / 1000);
}

TEditOutcome TPanoramaControl::EnterUsred(std::string_view text) {
    TEditOutcome out;
    const std::optional<uint16_t> v = UsredFromText(text);
    if (!v) {
        out.Message = kMsgIntegerRange;
        return out;
    }
    out.Text = UsredText(*v);
    if (SoftVisible) {
        UsredNew_T = *v;
        NewFFT_T = true;
    } else {
        UsredNew = *v;
        NewFFT = true;
        StoreSettings();
    }
    return out;
}

TEditOutcome TPanoramaControl::EnterOpora(std::string_view text) {
    TEditOutcome out;
    const std::optional<double> v = TryStrToFloat(text);
    // A refused level changes nothing: the edit shows the level in force. One the coarse plot
    // cannot show is refused with the range it can.
    if (!v || !IsReferenceLevel(*v)) {
        out.Message = v ? kMsgReferenceRange : kMsgRealNumber;
        out.Text = FloatToStr(SoftVisible ? Reference_T : Reference);
        return out;
    }
    out.Text = std::string(text);
    if (SoftVisible) {
        Reference_T = static_cast<float>(*v);
    } else {
        Reference = Opora = static_cast<float>(*v);
        StoreSettings();
    }
    return out;
}

// ---- fine and waterfall pages ----

void TPanoramaControl::SetCapture(uint8_t format, uint8_t singleMode) {
    board_.ControlIQ.Master = 1;
    board_.ControlIQ.Format = format;
    board_.ControlIQ.SingleMode = singleMode;
    board_.SetIQControl();
}

std::optional<TFreqLimits> TPanoramaControl::CarrierRange() const {
    return BoardCarrierLimits(board_.DemMode, convertorKind_);
}

std::string TPanoramaControl::CarrierRangeText() const {
    const std::optional<TFreqLimits> range = CarrierRange();
    return range ? LimitsText(*range) : std::string();
}

std::string TPanoramaControl::RefusalText(TMsg number) const {
    std::string text = ProgramMessage(number);
    if (number == kMsgCarrierNotTaken) text += CarrierRangeText();
    return text;
}

std::optional<TMsg> TPanoramaControl::TuneFine(const TFineBand& band) {
    // The fine pages look at the band only once the board is on its middle. A middle above the
    // convertor is refused before the library is asked; a carrier below the working mode's
    // limits is still one the board tunes to, and the close puts the carrier back.
    const std::optional<TFreqLimits> range = CarrierRange();
    if (geometry_.LBand && range && band.Centre > range->High) return kMsgCarrierNotTaken;
    if (!board_.SetCarrierFreq(band.Centre)) return kMsgCarrierNotTaken;
    band_ = band;
    handover_.PanoramaGo = false;
    board_.SetClockFreq(band.Width);
    SetCapture(kFormatIQ16, 0);
    return std::nullopt;
}

std::optional<TMsg> TPanoramaControl::EnterFine(double xMin, double xMax) {
    WFallEnabled = false;
    const TFineBand band = BandOf(xMin, xMax);
    if (const auto refusal = CheckBand(band))
        return *refusal == TBandRefusal::TooWide ? kMsgFineTooWide : kMsgFineTooNarrow;
    if (const auto refusal = TuneFine(band)) return refusal;
    UsredNew_T = 8;
    replay_.Stop();
    handover_.PanoramaGoP = true;
    HardVisible = false;
    SoftVisible = true;
    NewFFT_T = true;
    page_ = TPanPage::Fine;
    return std::nullopt;
}

std::optional<TMsg> TPanoramaControl::EnterWaterfall(double xMin, double xMax) {
    const TFineBand band = BandOf(xMin, xMax);
    if (CheckBand(band)) {
        WFallEnabled = false;
        return kMsgWaterfallBand;
    }
    if (const auto refusal = TuneFine(band)) {
        WFallEnabled = false;
        return refusal;
    }
    replay_.Stop();
    handover_.PanoramaGoP = true;
    HardVisible = false;
    SoftVisible = true;
    WFallEnabled = true;
    UsredNew_T = 2;  // the waterfall averages two spectra
    NewFFT_T = true;
    waterfall_.Clear();
    page_ = TPanPage::Waterfall;
    return std::nullopt;
}

void TPanoramaControl::EnterCoarse() {
    WFallEnabled = false;
    replay_.Stop();
    board_.TuneCarrier(CentrFreq);
    handover_.PanoramaGoP = false;
    SetCapture(kFormatADC, 1);
    handover_.PanoramaGo = true;
    HardVisible = true;
    SoftVisible = false;
    page_ = TPanPage::Coarse;
}

TPageChange TPanoramaControl::ChangePage(TPanPage page, double xMin, double xMax) {
    // The waterfall's (disabled) averaging edit shows the fine page's depth from before it.
    const uint16_t fineUsred = UsredNew_T;
    std::optional<TMsg> refusal;
    switch (page) {
    case TPanPage::Coarse:
        EnterCoarse();
        return {std::nullopt, UsredNew, Reference};
    case TPanPage::Fine:
        refusal = EnterFine(xMin, xMax);
        return {refusal, UsredNew_T, Reference_T};
    case TPanPage::Waterfall:
        refusal = EnterWaterfall(xMin, xMax);
        return {refusal, fineUsred, Reference_T};
    }
    return {};
}

void TPanoramaControl::FineTick() { handover_.PanoramaGoP = true; }

void TPanoramaControl::TakeFine(std::span<const std::byte> buffer, double clockKHz) {
    Fd_T = 2 * clockKHz;
    if (NewFFT_T) {
        fine_.Reset(TSpectrumSettings{static_cast<uint32_t>(kFineSize), std::clamp<uint32_t>(UsredNew_T, 1, 256), 1});
        NewFFT_T = false;
    }
    if (buffer.size() < kFineSize * sizeof(uint32_t)) {
        replay_.Stop();
        throw std::runtime_error(ProgramMessage(kMsgBufferTooShort));
    }
    if (const auto block = replay_.Start(buffer, PaceTransform(buffer.size(), static_cast<uint32_t>(kFineSize), Fd_T)))
        FineBlock(*block);
}

bool TPanoramaControl::ReplayTick() {
    const auto block = replay_.Next();
    if (!block) return false;
    FineBlock(*block);
    return true;
}

void TPanoramaControl::FineBlock(std::span<const std::byte> block) {
    const std::span<const float> spectrum = fine_.Process(block, Reference_T);
    if (WFallEnabled) {
        FinePoints(band_.Band1, Fd_T, spectrum, {}, fineY_);
        waterfall_.AddRow(std::span<const double>(fineY_));
    } else {
        FinePoints(band_.Band1, Fd_T, spectrum, fineX_, fineY_);
        ++fineFrame_;
    }
}

// ---- markers ----

std::optional<TMsg> TPanoramaControl::SetFromMarkers(bool twoMarkers, double x1, double x2) {
    if (!twoMarkers) return kMsgTwoMarkers;
    const double low = page_ == TPanPage::Fine ? kFineMarkerLow : kCoarseMarkerLow;
    const std::optional<TMarkerTuning> t = TuningFromMarkers(x1, x2, low);
    if (!t) return kMsgClockRange;
    // A carrier the board would refuse at close, or one its own file would not hold, is not kept.
    const std::optional<TFreqLimits> range = CarrierRange();
    if (range && (t->Carrier < range->Low || t->Carrier > range->High)) return kMsgCarrierNotTaken;
    CarrFreq = t->Carrier;
    ClockFreq = t->Clock;
    Setted = true;
    return std::nullopt;
}

void TPanoramaControl::StoreSettings() {
    settings_.CentrFreq = CentrFreq;
    settings_.UsredNew = UsredNew;
    settings_.RefSpeed = RefSpeed;
    settings_.Opora = Opora;
}

}  // namespace prog

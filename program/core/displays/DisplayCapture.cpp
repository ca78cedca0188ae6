/*
 * Tracks which signal display holds the board's IQ capture and, per display slot, its registered
 * close, the ControlIQ values it overwrote and the tracking flags it overwrote, each held in an
 * array indexed by Index. BeginOpen clears the way: it runs another open display's close, then
 * finishes that close itself if the display is still open. TakeOver and TrackingOff save at most
 * once per opening and then write the board. GiveBack restores and empties both saved slots, and
 * Closed clears open_.
 */
#include "displays/DisplayCapture.h"

#include <utility>

#include "base/SystemDialogs.h"

namespace prog {

TDisplayCapture::TDisplayCapture(TZandoHWClass& board, TDisplayHost host) : board_(board), host_(std::move(host)) {}

// The panorama is one display for the capture, whichever page asks.
size_t TDisplayCapture::Index(TDisplayKind kind) {
    // Both panorama pages share slot 1, so BeginOpen(PanoramaFine) while Panorama is open closes
    // nothing, and the three arrays never use slot 2.
    if (kind == TDisplayKind::PanoramaFine) kind = TDisplayKind::Panorama;
    return static_cast<size_t>(kind);
}

void TDisplayCapture::Register(TDisplayKind kind, std::function<void()> close) { close_[Index(kind)] = std::move(close); }

bool TDisplayCapture::CaptureAvailable() {
    // A driver of fewer channels keeps no buffers for the IQ channel: a display would wait
    // for buffers that never come.
    if (board_.HasChannel(kIQDataChannel)) return true;
    ErrorBox(board_.MissingChannelText(kMsgDisplayNoChannel, kIQDataChannel));
    return false;
}

bool TDisplayCapture::BeginOpen(TDisplayKind kind) {
    if (!CaptureAvailable()) return false;
    // The comparison is by slot, not by kind, so switching between the panorama's pages is not
    // treated as opening another display.
    if (open_ && Index(*open_) != Index(kind)) {
        // Kept in a local because the close normally reaches Closed, which resets open_.
        const TDisplayKind other = *open_;
        // Copied: the close may re-register.
        if (std::function<void()> close = close_[Index(other)]) close();
        // Still open after its close means the close was unregistered or stopped early, so the
        // settings are given back here. GiveBack simply returns false if nothing was saved.
        if (open_ && Index(*open_) == Index(other)) {
            GiveBack(other);
            Closed(other);
        }
    }
    if (host_.Settle) host_.Settle();
    if (host_.SettingsEnabled) host_.SettingsEnabled(false);
    // The kind is stored as given, not folded, so Open() can report PanoramaFine.
    open_ = kind;
    return true;
}

void TDisplayCapture::TakeOver(TDisplayKind kind, const TCaptureRequest& request) {
    std::optional<TSavedCapture>& saved = saved_[Index(kind)];
    TControlIQ& iq = board_.ControlIQ;
    // Only an empty slot is filled, so a second TakeOver in one opening keeps the values from
    // before the display, while the request is still written each time.
    if (!saved) saved = TSavedCapture{iq.Master, iq.Mode, iq.Format};
    iq.Master = request.Master;
    iq.Mode = request.Mode;
    iq.Format = request.Format;
    // SingleMode and Musor are not saved, so GiveBack restores neither; only its musor and
    // clearSingleMode arguments touch them.
    if (request.SingleMode) iq.SingleMode = *request.SingleMode;
    if (request.Musor) iq.Musor = *request.Musor;
    board_.SetIQControl();
}

void TDisplayCapture::TrackingOff(TDisplayKind kind) {
    std::optional<TSavedTracking>& saved = tracking_[Index(kind)];
    // Same once-per-opening rule as TakeOver: the first saved flags survive repeated calls.
    if (!saved) saved = TSavedTracking{board_.SCCarrMon, board_.SCClockFreqMon};
    board_.SCCarrMon = 1;
    board_.SCClockFreqMon = 1;
    board_.SetKindOFModulation();
}

void TDisplayCapture::Opened(TDisplayKind) {
    if (host_.SetShowEn) host_.SetShowEn(true);
}

bool TDisplayCapture::GiveBack(TDisplayKind kind, std::optional<uint8_t> musor, bool clearSingleMode) {
    std::optional<TSavedCapture>& saved = saved_[Index(kind)];
    std::optional<TSavedTracking>& tracking = tracking_[Index(kind)];
    // Both slots empty means this display never took over, or already gave back.
    if (!saved && !tracking) return false;
    if (saved) {
        TControlIQ& iq = board_.ControlIQ;
        iq.Master = saved->Master;
        iq.Mode = saved->Mode;
        iq.Format = saved->Format;
        // Emptied at once, so a later GiveBack for the same slot returns false instead of writing
        // these values again.
        saved.reset();
        if (musor) iq.Musor = *musor;
        // Only the value 1 is cleared; any other SingleMode is left as it is.
        if (clearSingleMode && iq.SingleMode == 1) iq.SingleMode = 0;
        board_.SetIQControl();
    }
    if (tracking) {
        board_.SCCarrMon = tracking->CarrMon;
        board_.SCClockFreqMon = tracking->ClockFreqMon;
        tracking.reset();
        board_.SetKindOFModulation();
    }
    return true;
}

void TDisplayCapture::Closed(TDisplayKind kind) {
    // Compared by slot, so Closed(PanoramaFine) also closes an open Panorama.
    if (!open_ || Index(*open_) != Index(kind)) return;
    open_.reset();
    if (host_.SettingsEnabled) host_.SettingsEnabled(true);
    if (host_.SetShowEn) host_.SetShowEn(false);
}

std::optional<TSavedCapture> TDisplayCapture::Saved(TDisplayKind kind) const { return saved_[Index(kind)]; }

std::optional<TSavedTracking> TDisplayCapture::SavedTracking(TDisplayKind kind) const { return tracking_[Index(kind)]; }

}  // namespace prog

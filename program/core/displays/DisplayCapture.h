// The IQ capture as the signal displays share it: one display open at a time, and the open
// display owns the capture settings of the board object's ControlIQ. A display takes them over
// when it opens (the values it overwrote are saved) and gives them back when it closes.
//
// Opening a display, in order:
//   BeginOpen  refuses when the driver has no IQ channel (the display then stays closed, and
//              nothing of the board is touched); else closes the display that is open (its own
//              close runs to its end, so the settings are back as before it), then runs the
//              host's Settle (repaint, pause) and disables the settings menu item;
//   TakeOver   saves Master, Mode, Format, writes the display's values and calls SetIQControl;
//   TrackingOff  (the spectrum and the panorama, which look at the band around the carrier and
//              must not have it pulled away) saves the tracking flags, sets both to 1 and calls
//              SetKindOFModulation;
//   (the display's own preparation)
//   Opened     ShowEn := 1.
// Closing, in order: GiveBack (the saved values back, SetIQControl; the saved tracking flags back,
// SetKindOFModulation), then Closed (settings menu item enabled, ShowEn := 0). Each step is the
// display's to call at its place in its own order.
//
// GUI thread only. The IQ record thread may clear ControlIQ.Master meanwhile (end of a file
// recording); that is the board object's business, not this class's.
#ifndef PROGRAM_CORE_DISPLAYCAPTURE_H
#define PROGRAM_CORE_DISPLAYCAPTURE_H

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "displays/DisplayHandover.h"
#include "board/ZandoHWClass.h"

namespace prog {

// What a display writes into ControlIQ when it takes the capture over. SingleMode and Musor are
// written only when given.
struct TCaptureRequest {
    uint8_t Master = 1;
    uint8_t Mode = 0;
    uint8_t Format = 0;
    std::optional<uint8_t> SingleMode;
    std::optional<uint8_t> Musor;
};

// The ControlIQ values a display overwrote (OldMaster, OldMode, OldFormat).
struct TSavedCapture {
    uint8_t Master = 0;
    uint8_t Mode = 0;
    uint8_t Format = 0;
    friend bool operator==(const TSavedCapture&, const TSavedCapture&) = default;
};

// The tracking flags a display overwrote (SCCarrMon, SCClockFreqMon).
struct TSavedTracking {
    uint8_t CarrMon = 0;
    uint8_t ClockFreqMon = 0;
    friend bool operator==(const TSavedTracking&, const TSavedTracking&) = default;
};

// What the capture needs of the main window; an empty function is skipped.
struct TDisplayHost {
    std::function<void()> Settle;                       // repaint the main window, pause 500 ms
    std::function<void(bool enabled)> SettingsEnabled;  // the settings menu item (mConfig)
    std::function<void(bool open)> SetShowEn;           // the main window's ShowEn
};

class TDisplayCapture {
public:
    // `board` outlives this object.
    explicit TDisplayCapture(TZandoHWClass& board, TDisplayHost host = {});
    TDisplayCapture(const TDisplayCapture&) = delete;
    TDisplayCapture& operator=(const TDisplayCapture&) = delete;

    TZandoHWClass& Board() { return board_; }

    // How display `kind` is closed (its window's close, which must reach GiveBack and Closed).
    // The panorama registers as TDisplayKind::Panorama for all its pages. nullptr unregisters.
    void Register(TDisplayKind kind, std::function<void()> close);

    // Whether the IQ capture can deliver: the board's driver has the IQ record thread's data
    // channel. Otherwise shows kMsgDisplayNoChannel (the channel and the driver's channel count) in
    // an error box and gives false; nothing else happens.
    bool CaptureAvailable();
    // The start of opening `kind`. Refused (false) when the capture cannot deliver
    // (CaptureAvailable, its box shown): nothing is closed, saved or written, and the display
    // must not go on opening. Otherwise true: the open display, if another, is closed through its
    // registered close; should that close not give the capture back (not registered, or it
    // failed to), the settings are given back here, so the saved ones are always those from
    // before any display. Then Settle and the settings item disabled. `kind` counts as open from
    // here on.
    [[nodiscard]] bool BeginOpen(TDisplayKind kind);
    // Opening, the capture taken: saves Master, Mode, Format (once per opening: a second call keeps
    // the first saved values), writes `request` and calls SetIQControl.
    void TakeOver(TDisplayKind kind, const TCaptureRequest& request);
    // Opening, after TakeOver where a display wants it: carrier and clock tracking off while it
    // is open. Saves SCCarrMon and SCClockFreqMon (once per opening, as TakeOver), sets both to 1
    // and calls SetKindOFModulation.
    void TrackingOff(TDisplayKind kind);
    // The end of opening: ShowEn := 1.
    void Opened(TDisplayKind kind);

    // Closing: writes the saved Master, Mode, Format back, then `musor` and SingleMode := 0 when
    // `clearSingleMode` and it is 1, then SetIQControl; then the saved tracking flags, if `kind`
    // turned tracking off, and SetKindOFModulation. Does nothing and gives false when `kind`
    // holds nothing saved (never took over, or gave back already), so a second close cannot
    // write stale values.
    bool GiveBack(TDisplayKind kind, std::optional<uint8_t> musor = std::nullopt, bool clearSingleMode = false);
    // Closing, last step: the settings item enabled, ShowEn := 0; no display is open any more.
    // Nothing when `kind` is not the open display.
    void Closed(TDisplayKind kind);

    // The display that is open, if any.
    std::optional<TDisplayKind> Open() const { return open_; }
    bool IsOpen(TDisplayKind kind) const { return open_ == kind; }
    // The values `kind` saved, while it holds them.
    std::optional<TSavedCapture> Saved(TDisplayKind kind) const;
    std::optional<TSavedTracking> SavedTracking(TDisplayKind kind) const;

private:
    static size_t Index(TDisplayKind kind);

    TZandoHWClass& board_;
    TDisplayHost host_;
    std::array<std::function<void()>, kDisplayKinds> close_{};
    std::array<std::optional<TSavedCapture>, kDisplayKinds> saved_{};
    std::array<std::optional<TSavedTracking>, kDisplayKinds> tracking_{};
    std::optional<TDisplayKind> open_;
};

}  // namespace prog

#endif

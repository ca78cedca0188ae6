// The hand-over of IQ buffers from the IQ record thread to the signal displays.
//
// A display asks for buffers by raising its request flag (GUI thread). For every buffer the
// record thread takes, it looks at the flags; when any is raised it copies the buffer (the board
// refills the DMA buffer while a display may still read it) and has the copy served on the GUI
// thread, waiting until that is done. The serving visits the displays in a fixed order (vector
// diagram, coarse panorama, fine panorama or waterfall, spectrum, histogram); a display whose
// flag is raised and whose window is visible gets the copy with the clock and modulation read at
// that moment, and its flag is then lowered or kept:
//   VectDiagGo, SpectrGo, HistoGo  lowered after each hand-over;
//   PanoramaGo                     kept (the panorama lowers it itself);
//   PanoramaGoP                    lowered, unless the display keeps it (the waterfall page is
//                                  active, so that the waterfall gets every buffer).
// A raised flag of a hidden display is neither served nor lowered. An exception thrown by a
// display is caught on the GUI thread and shown once (until that display takes a buffer again);
// its flag is treated as served. A wait for the GUI thread is abandoned when the record thread is
// asked to stop: the abandoned hand-over is then never served, so shutdown cannot deadlock.
#ifndef PROGRAM_CORE_DISPLAYHANDOVER_H
#define PROGRAM_CORE_DISPLAYHANDOVER_H

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <string>

#include "base/GuiPoster.h"

namespace prog {

// The board's data channel of the IQ capture, whose buffers the IQ record thread hands over.
inline constexpr uint32_t kIQDataChannel = 1;

// The displays in the order they are served.
enum class TDisplayKind : uint8_t { VectDiag, Panorama, PanoramaFine, Spectr, Histo };
inline constexpr size_t kDisplayKinds = 5;

// Board settings read on the GUI thread at the moment of each hand-over.
struct THandoverContext {
    double SCClockFreq = 0;  // kHz
    uint8_t SCModKind = 0;
};

// A display window as the hand-over sees it. Every call comes on the GUI thread.
class TIQDisplay {
public:
    virtual ~TIQDisplay() = default;
    virtual bool DisplayVisible() const = 0;
    // Takes one IQ buffer (a copy; it stays valid only during the call). May throw.
    virtual void TakeBuffer(std::span<const std::byte> buffer, const THandoverContext& context) = 0;
    // Fine panorama only: true while its waterfall page is active, so that its request stays up.
    virtual bool KeepsRequest() const { return false; }
};

class TDisplayHandover {
public:
    // `context` and `showError` run on the GUI thread: the board's clock and modulation, and an
    // error box for a display's failure.
    TDisplayHandover(TGuiPoster& gui, std::function<THandoverContext()> context,
                     std::function<void(const std::string&)> showError);
    TDisplayHandover(const TDisplayHandover&) = delete;
    TDisplayHandover& operator=(const TDisplayHandover&) = delete;

    // The request flags, raised by the displays (GUI thread) and lowered by the hand-over.
    std::atomic<bool> VectDiagGo{false};
    std::atomic<bool> PanoramaGo{false};
    std::atomic<bool> PanoramaLGo{false};  // kept for the displays' use; never served
    std::atomic<bool> PanoramaGoP{false};
    std::atomic<bool> SpectrGo{false};
    std::atomic<bool> HistoGo{false};

    std::atomic<bool>& Flag(TDisplayKind kind);

    // Plugs a display in (nullptr takes it out). GUI thread.
    void Attach(TDisplayKind kind, TIQDisplay* display);

    // Lowers every flag but PanoramaGoP, as the record thread does when it starts. Any thread.
    void ClearRequests();
    // True when any flag that is served is raised. Any thread.
    bool Requested() const;

    // Record thread: when a flag is raised, serves a copy of `buffer` on the GUI thread and
    // waits for it. Returns false when the wait was abandoned because `stop` was requested.
    bool Deliver(std::span<const std::byte> buffer, std::stop_token stop);

    // True while the record thread waits for the GUI thread to serve a hand-over.
    bool Waiting() const { return waiting_.load(std::memory_order_acquire); }
    // Hand-overs served and abandoned so far.
    uint64_t Served() const { return served_.load(std::memory_order_relaxed); }
    uint64_t Abandoned() const { return abandoned_.load(std::memory_order_relaxed); }

private:
    struct Job;
    void Serve(std::span<const std::byte> buffer);  // GUI thread

    TGuiPoster& gui_;
    std::function<THandoverContext()> context_;
    std::function<void(const std::string&)> showError_;
    std::array<TIQDisplay*, kDisplayKinds> displays_{};  // GUI thread only
    std::array<bool, kDisplayKinds> errorShown_{};       // GUI thread only
    std::atomic<bool> waiting_{false};
    std::atomic<uint64_t> served_{0};
    std::atomic<uint64_t> abandoned_{0};
};

}  // namespace prog

#endif

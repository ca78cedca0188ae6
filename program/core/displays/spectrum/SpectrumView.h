// What the spectrum plot shows: the points of a spectrum on the frequency axis and the peak
// searches the estimates use. How the operator moves about the plot (zoom, markers) is
// PlotView.h's.
//
// The axis is mirrored: the point at X (kHz) shows the transform bin of frequency -X, so that X is
// the offset from the tuned carrier as the signal has it (the board's baseband is inverted).
// Point i of N lies at X = -FClock/2 + i FClock/N and shows bin (N/2 - i) mod N.
//
// Pure data and functions; no window. One owner at a time.
#ifndef PROGRAM_CORE_SPECTRUMVIEW_H
#define PROGRAM_CORE_SPECTRUMVIEW_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "displays/PlotView.h"

namespace prog {

// The points last drawn.
struct TSpectrumFrame {
    std::vector<double> X;  // kHz, ascending
    std::vector<double> Y;  // dB
    double FClock = 0;      // sample rate, kHz
    double StepX = 0;       // FClock / N
    uint64_t Serial = 0;    // counts the spectra drawn into the frame

    bool Empty() const noexcept { return X.empty(); }
    size_t Size() const noexcept { return X.size(); }
};

// Draws `spectrum` (natural transform order, a power of two of values) at sample rate `fclock`
// kHz into `frame` (arrays reused), and counts it. An empty spectrum or a rate that is not finite
// and positive leaves the frame empty.
void DrawSpectrum(std::span<const float> spectrum, double fclock, TSpectrumFrame& frame);

// The point nearest to X (halves to even), held to the drawn points; nullopt for an empty frame.
std::optional<size_t> PointIndex(const TSpectrumFrame& frame, double x);

// The X of the largest Y among points index-100 .. index+100 (held to the drawn points; the first
// of equal maxima). nullopt for an empty frame.
inline constexpr size_t kPeakNearSpan = 100;
std::optional<double> FindPeakNear(const TSpectrumFrame& frame, size_t index);
// The X of the largest Y among the points whose X lies in low..high as the plot shows it (ends
// to the nearest point, either order; a range past the data is held to it, so a range wholly
// beyond one end searches that end's point). nullopt for an empty frame.
std::optional<double> FindPeakInView(const TSpectrumFrame& frame, double low, double high);

}  // namespace prog

#endif

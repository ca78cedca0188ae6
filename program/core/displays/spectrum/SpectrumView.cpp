/*
 * Turns a spectrum in transform order into plot points on a centred, mirrored frequency axis and
 * answers position and peak queries against that frame. DrawSpectrum fills X and Y and bumps
 * Serial. PointIndex maps an X back to a point index. Both peak searches reduce to PeakBetween
 * over an inclusive index range clamped to the drawn points.
 */
#include "displays/spectrum/SpectrumView.h"

#include <algorithm>
#include <cmath>

namespace prog {

void DrawSpectrum(std::span<const float> spectrum, double fclock, TSpectrumFrame& frame) {
    const size_t n = spectrum.size();
    // The empty path still bumps Serial, so a reader watching Serial sees that the frame became
    // empty.
    if (n == 0 || !std::isfinite(fclock) || fclock <= 0) {
        frame.X.clear();
        frame.Y.clear();
        frame.FClock = frame.StepX = 0;
        ++frame.Serial;
        return;
    }
    frame.X.resize(n);
    frame.Y.resize(n);
    frame.FClock = fclock;
    frame.StepX = fclock / static_cast<double>(n);
    const double x0 = -fclock / 2;
    const size_t half = n / 2;
    for (size_t i = 0; i < n; ++i) {
        frame.X[i] = x0 + static_cast<double>(i) * frame.StepX;
        // Adding n before subtracting i keeps the unsigned index from wrapping. For example, with
        // n = 8 and half = 4: i = 0 reads bin 4, i = 4 reads bin 0 (X = 0), and i = 5 reads bin 7,
        // so +StepX shows bin -1.
        frame.Y[i] = spectrum[(half + n - i) % n];
    }
    ++frame.Serial;
}

std::optional<size_t> PointIndex(const TSpectrumFrame& frame, double x) {
    if (frame.Empty()) return std::nullopt;
    const double last = static_cast<double>(frame.Size() - 1);
    // Rounds the offset from the first point in steps. With FClock 8 and N 8, X.front() is -4 and
    // StepX is 1, so x = 0.5 gives 4.5, which rounds to even as index 4.
    double i = std::nearbyint((x - frame.X.front()) / frame.StepX);
    if (!(i >= 0)) i = 0;  // also not a number
    if (i > last) i = last;
    return static_cast<size_t>(i);
}

namespace {

// The X of the first largest Y among points first..last (inclusive, valid).
double PeakBetween(const TSpectrumFrame& frame, size_t first, size_t last) {
    const auto begin = frame.Y.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = frame.Y.begin() + static_cast<std::ptrdiff_t>(last) + 1;
    const auto best = std::max_element(begin, end);  // first of equal maxima
    return frame.X[static_cast<size_t>(best - frame.Y.begin())];
}

}  // namespace

std::optional<double> FindPeakNear(const TSpectrumFrame& frame, size_t index) {
    if (frame.Empty()) return std::nullopt;
    // An index past the end is clamped first, so the window becomes last-100 .. last.
    index = std::min(index, frame.Size() - 1);
    // The test before subtracting avoids unsigned underflow near the start.
    const size_t first = index > kPeakNearSpan ? index - kPeakNearSpan : 0;
    const size_t last = std::min(index + kPeakNearSpan, frame.Size() - 1);
    return PeakBetween(frame, first, last);
}

std::optional<double> FindPeakInView(const TSpectrumFrame& frame, double low, double high) {
    const std::optional<size_t> a = PointIndex(frame, low);
    const std::optional<size_t> b = PointIndex(frame, high);
    if (!a || !b) return std::nullopt;
    // Taking min and max makes the order of low and high irrelevant.
    return PeakBetween(frame, std::min(*a, *b), std::max(*a, *b));
}

}  // namespace prog

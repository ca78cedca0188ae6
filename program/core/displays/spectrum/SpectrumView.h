// What the spectrum plot shows and how the operator moves about it: the points of a spectrum on
// the frequency axis, the peak searches the estimates use, the markers and the zoom history.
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
// The X of the drawn point nearest to x (markers snap to points); x itself for an empty frame.
double SnapX(const TSpectrumFrame& frame, double x);

// The X of the largest Y among points index-100 .. index+100 (held to the drawn points; the first
// of equal maxima). nullopt for an empty frame.
inline constexpr size_t kPeakNearSpan = 100;
std::optional<double> FindPeakNear(const TSpectrumFrame& frame, size_t index);
// The X of the largest Y among the points whose X lies in low..high as the plot shows it (ends
// to the nearest point, either order; a range past the data is held to it, so a range wholly
// beyond one end searches that end's point). nullopt for an empty frame.
std::optional<double> FindPeakInView(const TSpectrumFrame& frame, double low, double high);

// ---- markers ----

// The two markers and the mouse gestures that place them: a right press shows marker 1 alone
// (both at the press); a move with the right button held shows marker 2 and takes marker 1 along; a left
// press hides both; a release ends the drag. The plot is held (not repainted) while the right
// button is down.
struct TSpectrumMarkers {
    bool Visible1 = false, Visible2 = false;
    double X1 = 0, X2 = 0;
    bool Dragging = false;  // the marker-drag flag: also holds the plot

    // `x`: the mouse's X on the axis, if the position maps to the axis.
    void RightPress(std::optional<double> x);
    void Move(std::optional<double> x);
    void LeftPress(std::optional<double> x);
    void Release() { Dragging = false; }
    void Hide() { Visible1 = Visible2 = false; }

    bool One() const noexcept { return Visible1 && !Visible2; }
    bool Two() const noexcept { return Visible1 && Visible2; }
};

// ---- zoom ----

struct TAxisRange {
    double Lower = 0, Upper = 0;
    friend bool operator==(const TAxisRange&, const TAxisRange&) = default;
};

// The range scaled about its centre by `factor` (0.5 zooms in, 2 out).
TAxisRange ZoomRange(const TAxisRange& range, double factor);

// The ranges the X axis has shown, for undo and redo. Reset starts a new history at the full
// view; Push records a range the operator moved to (a range equal to the current one is not
// recorded), dropping what undo had stepped back over. At most kZoomHistory ranges are kept,
// the oldest going first.
class TZoomHistory {
public:
    static constexpr size_t kZoomHistory = 64;
    void Reset(const TAxisRange& full);
    void Push(const TAxisRange& range);
    std::optional<TAxisRange> Undo();
    std::optional<TAxisRange> Redo();
    std::optional<TAxisRange> Current() const;
    bool CanUndo() const noexcept { return pos_ > 0; }
    bool CanRedo() const noexcept { return pos_ + 1 < ranges_.size(); }

private:
    std::vector<TAxisRange> ranges_;
    size_t pos_ = 0;
};

}  // namespace prog

#endif

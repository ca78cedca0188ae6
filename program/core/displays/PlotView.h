// How the operator moves about a display's plot (the spectrum and both panorama plots): the X
// ranges shown, kept for undo and redo, and the two markers placed with the mouse, snapping to
// the points drawn.
//
// Pure data and functions; no window. One owner at a time.
#ifndef PROGRAM_CORE_PLOTVIEW_H
#define PROGRAM_CORE_PLOTVIEW_H

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace prog {

// ---- zoom ----

struct TAxisRange {
    double Lower = 0, Upper = 0;
    friend bool operator==(const TAxisRange&, const TAxisRange&) = default;
};

// The range scaled about its centre by `factor` (0.5 zooms in, 2 out).
TAxisRange ZoomRange(const TAxisRange& range, double factor);

// The ranges the X axis has shown, for undo and redo. Reset starts a new history at the full
// view; Push records a range the operator moved to (a range equal to the current one is not
// recorded), dropping what undo had stepped back over. The full view and at most
// kZoomHistory - 1 ranges after it are kept, the oldest of those going first, so undo always
// leads back to the full view.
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
    // The view is one the operator moved to, not the full view (the plot then keeps its range
    // when new points come).
    bool Zoomed() const noexcept { return pos_ > 0; }

private:
    std::vector<TAxisRange> ranges_;
    size_t pos_ = 0;
};

// ---- markers ----

// The X of the point nearest to x among `points` (ascending); a point halfway between two goes
// to the higher one, and an x beyond the ends to the end point. x itself when there are no
// points.
double SnapToPoints(std::span<const double> points, double x);

// The two markers and the mouse gestures that place them: a right press shows marker 1 alone
// (both at the press); a move with the right button held takes marker 1 along and shows marker
// 2 where the press was; a left press hides both; a release ends the drag. The plot is held (not
// repainted) while the right button is down. A gesture whose position is off the plot's axes
// (nullopt) moves no marker, but shows what it shows on the axes (a left press there hides
// nothing).
struct TPlotMarkers {
    bool Visible1 = false, Visible2 = false;
    double X1 = 0, X2 = 0;
    bool Dragging = false;  // the marker-drag flag: also holds the plot

    // `x`: the mouse's X on the axis, snapped by the window, if the position maps to the axis.
    void RightPress(std::optional<double> x);
    void Move(std::optional<double> x);
    void LeftPress(std::optional<double> x);
    void Release() { Dragging = false; }
    void Hide() { Visible1 = Visible2 = false; }

    bool One() const noexcept { return Visible1 && !Visible2; }
    bool Two() const noexcept { return Visible1 && Visible2; }
};

}  // namespace prog

#endif

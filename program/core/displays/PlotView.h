// How the operator moves about a display's plot (the spectrum and both panorama plots): the X
// ranges shown, kept for undo and redo, and the two markers placed with the mouse, snapping to
// the points drawn. TPlotScope puts them together as one plot's behaviour; the chart that draws
// it (ui/displays/ScopeChart.h) only turns the mouse into its calls.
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
    // The full view is now `full` (the data's extent changed); the steps after it stay. Starts
    // a history when there is none.
    void SetFull(const TAxisRange& full);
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

// ---- one plot ----

enum class TPlotButton { Left, Right, Other };

// One plot as the operator moves about it: the X range shown (the view) with its zoom history,
// the points drawn (the markers snap to them), the two markers and the drag that holds the
// picture.
//
// The view follows the data's extent until the operator zooms or pans; every zoom (button,
// selection, wheel) and every finished pan is one step of the history. The mouse:
// - right press: marker 1 alone at the pointer (snapped; where it was when the pointer is off
//   the axes), and the drag starts: the picture is held (SetPoints refuses new points);
// - move while dragging: marker 2 shows and marker 1 follows the pointer (snapped);
// - left press without Shift: the drag ends, and on the axes both markers hide;
// - release of any button: the drag ends and the picture is let go; a pan in progress ends and
//   is recorded.
// The mouse functions return true when the gesture is the scope's own (the chart's zoom and pan
// must not see it): the right button's press and release, and a move while dragging.
class TPlotScope {
public:
    // ---- points ----
    // The X of the points drawn now, ascending. false, and nothing taken, while the picture is
    // held. The history's full view becomes their extent; the view follows it unless zoomed.
    bool SetPoints(std::span<const double> x);
    std::span<const double> Points() const noexcept { return points_; }
    // The point nearest to x (SnapToPoints).
    double Snap(double x) const { return SnapToPoints(points_, x); }
    bool Held() const noexcept { return Markers.Dragging; }

    // ---- view ----
    const TAxisRange& View() const noexcept { return view_; }
    // The operator moved the view away from the full one (it no longer follows the data).
    bool Zoomed() const noexcept { return zoom_.Zoomed() || moving_; }
    bool CanUndo() const noexcept { return zoom_.CanUndo(); }
    bool CanRedo() const noexcept { return zoom_.CanRedo(); }
    // A new history at the data's extent, which the view shows.
    void ResetZoom();
    // The view scaled by `factor` about its centre (0.5 in, 2 out); one step.
    void Zoom(double factor);
    // The view scaled by `factor` about x, which keeps its place on the axis (the wheel); one step.
    void ZoomAt(double x, double factor);
    // The view set to `range` (a selection, or a range chosen by the program); one step. A range
    // that is empty or reversed is ordered; one that is a single point is refused (false). A
    // range narrower than MinSpan() is widened to it about its centre; when the view is already
    // that narrow, the range is refused and the view stays (the zoom stops there).
    bool ZoomTo(TAxisRange range);
    // The narrowest view: kMinViewPoints spacings of the points drawn (0 before there are two).
    static constexpr double kMinViewPoints = 8;
    double MinSpan() const noexcept;
    // A step back or forth; false, view unchanged, when there is none.
    bool Undo();
    bool Redo();
    // The plot's own pan moved the axis to `range`: the view follows, and the step is recorded
    // when the pan ends (the button's release, EndPan).
    void Panned(const TAxisRange& range);
    void EndPan();

    // ---- mouse ----
    // `x`: the pointer's X on the axis when it is on the plot's axes, else nullopt.
    bool Press(TPlotButton button, bool shift, std::optional<double> x);
    // `x`: the pointer's X on the axis, wherever it is.
    bool Move(double x);
    bool Release(TPlotButton button);

    // Places the markers as the mouse would (snapped); a NaN hides that marker. Ends a drag.
    void PlaceMarkers(double x1, double x2);
    void HideMarkers();

    TPlotMarkers Markers;

private:
    std::vector<double> points_;
    TZoomHistory zoom_ = [] {
        TZoomHistory h;
        h.Reset({-1, 1});
        return h;
    }();
    TAxisRange extent_{-1, 1};  // the data's X extent, the full view
    TAxisRange view_{-1, 1};
    bool moving_ = false;  // a pan moved the view and has not ended yet
};

}  // namespace prog

#endif

/*
 * Keeps the horizontal view of one plot: its data points, their extent from the first to the last
 * point, the shown range, a zoom history and two markers. TZoomHistory holds ranges with the full
 * extent always at index 0 and pos_ on the current one, and Push drops any redo entries.
 * TPlotScope routes zoom, pan and mouse calls to the view, the history and the markers, snapping
 * marker positions through Snap. A pan changes the view at once but reaches the history only at
 * EndPan.
 */
#include "displays/PlotView.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace prog {

// ---- zoom ----

TAxisRange ZoomRange(const TAxisRange& range, double factor) {
    // Scales about the centre; for example [0, 10] with factor 0.5 becomes centre 5, half 2.5,
    // giving [2.5, 7.5], and a factor above 1 widens the range.
    const double centre = (range.Lower + range.Upper) / 2;
    const double half = (range.Upper - range.Lower) / 2 * factor;
    return {centre - half, centre + half};
}

void TZoomHistory::Reset(const TAxisRange& full) {
    ranges_.assign(1, full);
    pos_ = 0;
}

void TZoomHistory::Push(const TAxisRange& range) {
    // Pushing the range already shown adds nothing, so Undo never steps to an identical view.
    if (!ranges_.empty() && ranges_[pos_] == range) return;
    // Entries after the current position, the redo side, are dropped.
    if (!ranges_.empty()) ranges_.resize(pos_ + 1);
    ranges_.push_back(range);
    // The full view stays first: the oldest zoom after it goes.
    if (ranges_.size() > kZoomHistory) ranges_.erase(ranges_.begin() + 1);
    pos_ = ranges_.size() - 1;
}

std::optional<TAxisRange> TZoomHistory::Undo() {
    if (!CanUndo()) return std::nullopt;
    // The position moves first, and the range now current is returned.
    return ranges_[--pos_];
}

std::optional<TAxisRange> TZoomHistory::Redo() {
    if (!CanRedo()) return std::nullopt;
    return ranges_[++pos_];
}

std::optional<TAxisRange> TZoomHistory::Current() const {
    if (ranges_.empty()) return std::nullopt;
    return ranges_[pos_];
}

void TZoomHistory::SetFull(const TAxisRange& full) {
    // Only the full-view entry changes; zoom entries and the position are kept.
    if (ranges_.empty())
        Reset(full);
    else
        ranges_.front() = full;
}

// ---- markers ----

double SnapToPoints(std::span<const double> points, double x) {
    // With no points there is nothing to snap to, so x comes back unchanged.
    if (points.empty()) return x;
    // lower_bound needs points sorted ascending. For example {1, 2, 4} and x = 3 gives above = 4
    // and below = 2; the distances tie at 1, so 4 wins, and ties always go to the upper point.
    const auto above = std::lower_bound(points.begin(), points.end(), x);
    if (above == points.end()) return points.back();
    if (above == points.begin()) return *above;
    const double below = *(above - 1);
    return std::fabs(below - x) < std::fabs(*above - x) ? below : *above;
}

void TPlotMarkers::RightPress(std::optional<double> x) {
    Dragging = true;
    // Marker 1 shows on every right press; off the axes it stays where it was.
    Visible1 = true;
    Visible2 = false;
    // Without x, the old positions stay but marker 1 is still made visible.
    if (x) X1 = X2 = *x;
}

void TPlotMarkers::Move(std::optional<double> x) {
    if (!Dragging) return;
    Visible1 = Visible2 = true;
    // Only marker 1 follows the drag; X2 stays at the press point, so the pair spans press to
    // pointer.
    if (x) X1 = *x;
}

void TPlotMarkers::LeftPress(std::optional<double> x) {
    Dragging = false;
    // A left press off the axes ends a drag but keeps the markers shown.
    if (x) Hide();
}

// ---- one plot ----

bool TPlotScope::SetPoints(std::span<const double> x) {
    // Returns false and leaves the points, extent and view as they were.
    if (Held()) return false;
    points_.assign(x.begin(), x.end());
    // An empty set keeps the previous extent and view.
    if (points_.empty()) return true;
    const TAxisRange extent{points_.front(), points_.back()};
    // SetFull runs only on a changed extent, so new data of the same span keeps the zoom history.
    if (!(extent == extent_)) {
        extent_ = extent;
        zoom_.SetFull(extent_);
    }
    if (!Zoomed()) view_ = extent_;
    return true;
}

void TPlotScope::ResetZoom() {
    moving_ = false;
    zoom_.Reset(extent_);
    view_ = extent_;
}

void TPlotScope::Zoom(double factor) { ZoomTo(ZoomRange(view_, factor)); }

void TPlotScope::ZoomAt(double x, double factor) {
    // Keeps x at the same place on screen; for example view [0, 10], x = 2 and factor 0.5 give [1,
    // 6].
    ZoomTo({x + (view_.Lower - x) * factor, x + (view_.Upper - x) * factor});
}

double TPlotScope::MinSpan() const noexcept {
    if (points_.size() < 2) return 0;
    // Point spacing times kMinViewPoints; for example extent [0, 100] with 101 points gives
    // spacing 1. With fewer than two points there is no floor.
    return (extent_.Upper - extent_.Lower) / static_cast<double>(points_.size() - 1) * kMinViewPoints;
}

bool TPlotScope::ZoomTo(TAxisRange range) {
    // A reversed range, such as one dragged leftwards, is swapped into order.
    if (range.Lower > range.Upper) std::swap(range.Lower, range.Upper);
    // A view of one point has no scale to draw with.
    if (!(range.Upper > range.Lower)) return false;
    // Narrower than a few points the plot shows nothing more, and soon nothing at all.
    const double floor = MinSpan();
    if (range.Upper - range.Lower < floor) {
        // Within rounding of the floor already: the zoom has stopped.
        if (view_.Upper - view_.Lower <= floor * (1 + 1e-9)) return false;
        const double centre = (range.Lower + range.Upper) / 2;
        // Widened to exactly the floor around the asked centre.
        range = {centre - floor / 2, centre + floor / 2};
    }
    moving_ = false;
    view_ = range;
    zoom_.Push(view_);
    return true;
}

bool TPlotScope::Undo() {
    const std::optional<TAxisRange> r = zoom_.Undo();
    if (!r) return false;
    moving_ = false;
    view_ = *r;
    return true;
}

bool TPlotScope::Redo() {
    const std::optional<TAxisRange> r = zoom_.Redo();
    if (!r) return false;
    moving_ = false;
    view_ = *r;
    return true;
}

// Nothing is pushed yet, so one drag becomes one history entry at EndPan.
void TPlotScope::Panned(const TAxisRange& range) {
    view_ = range;
    moving_ = true;
}

void TPlotScope::EndPan() {
    if (!moving_) return;
    moving_ = false;
    zoom_.Push(view_);
}

bool TPlotScope::Press(TPlotButton button, bool shift, std::optional<double> x) {
    // Snapped first, so markers land on data points.
    if (x) x = Snap(*x);
    switch (button) {
    case TPlotButton::Right:
        Markers.RightPress(x);
        return true;
    case TPlotButton::Left:
        // A shift-left press leaves the markers alone; a left press returns false either way.
        if (!shift) Markers.LeftPress(x);
        return false;
    case TPlotButton::Other:
        return false;
    }
    // Reached only by a value outside the enum.
    return false;
}

bool TPlotScope::Move(double x) {
    if (!Held()) return false;
    // Returns true even when Markers.Move ignores the move because no right-press drag is running.
    Markers.Move(Snap(x));
    return true;
}

bool TPlotScope::Release(TPlotButton button) {
    Markers.Release();
    EndPan();
    // Every release ends a marker drag and a pan; only the right button reports true.
    return button == TPlotButton::Right;
}

void TPlotScope::PlaceMarkers(double x1, double x2) {
    Markers.Release();
    // NaN hides that marker, so a caller can place just one of them.
    Markers.Visible1 = !std::isnan(x1);
    Markers.Visible2 = !std::isnan(x2);
    if (Markers.Visible1) Markers.X1 = Snap(x1);
    if (Markers.Visible2) Markers.X2 = Snap(x2);
}

void TPlotScope::HideMarkers() { Markers.Hide(); }

}  // namespace prog

#include "displays/PlotView.h"

#include <algorithm>
#include <cmath>

namespace prog {

// ---- zoom ----

TAxisRange ZoomRange(const TAxisRange& range, double factor) {
    const double centre = (range.Lower + range.Upper) / 2;
    const double half = (range.Upper - range.Lower) / 2 * factor;
    return {centre - half, centre + half};
}

void TZoomHistory::Reset(const TAxisRange& full) {
    ranges_.assign(1, full);
    pos_ = 0;
}

void TZoomHistory::Push(const TAxisRange& range) {
    if (!ranges_.empty() && ranges_[pos_] == range) return;
    if (!ranges_.empty()) ranges_.resize(pos_ + 1);
    ranges_.push_back(range);
    // The full view stays first: the oldest zoom after it goes.
    if (ranges_.size() > kZoomHistory) ranges_.erase(ranges_.begin() + 1);
    pos_ = ranges_.size() - 1;
}

std::optional<TAxisRange> TZoomHistory::Undo() {
    if (!CanUndo()) return std::nullopt;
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

// ---- markers ----

double SnapToPoints(std::span<const double> points, double x) {
    if (points.empty()) return x;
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
    if (x) X1 = X2 = *x;
}

void TPlotMarkers::Move(std::optional<double> x) {
    if (!Dragging) return;
    Visible1 = Visible2 = true;
    if (x) X1 = *x;
}

void TPlotMarkers::LeftPress(std::optional<double> x) {
    Dragging = false;
    if (x) Hide();
}

}  // namespace prog

/*
 * Runs a panorama plot without a TPlotScope: the X range lives on the axis itself, zoom_ records
 * the views the operator chose, markers_ holds the two markers and x_ the X of the points they
 * snap to. Zooms by rectangle, toolbar or SetXRange set the axis and then push the view onto the
 * history; Undo and Redo set it back without pushing. New points move the axis to their extent
 * only while zoom_ reports no zoom. A right-button drag moves a marker and holds the picture, and
 * points that arrive meanwhile are dropped.
 */
#include "displays/panorama/PanoramaScope.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace prog {

TPanoramaScope::TPanoramaScope(QCustomPlot& plot)
    : QObject(&plot), plot_(plot), graph_(plot.addGraph()), markerItems_(plot, Qt::red, Qt::darkGreen, Qt::gray) {
    plot_.xAxis->setNumberFormat(QStringLiteral("f"));  // kHz in full, not 1.01e6
    // With "f" and precision 0, 1010000.4 is printed as 1010000.
    plot_.xAxis->setNumberPrecision(0);
    graph_->setAdaptiveSampling(true);
    plot_.axisRect()->setRangeDrag(Qt::Horizontal);
    plot_.axisRect()->setRangeZoom(Qt::Horizontal);
    plot_.setSelectionRectMode(QCP::srmCustom);
    connect(plot_.selectionRect(), &QCPSelectionRect::accepted, this, [this](const QRect& rect, QMouseEvent*) {
        // A held picture takes no zoom, and a rectangle narrower than 3 pixels is a click.
        if (Held() || rect.width() < 3) return;
        const double a = plot_.xAxis->pixelToCoord(rect.left());
        const double b = plot_.xAxis->pixelToCoord(rect.right());
        // min and max put the ends in order whichever way the rectangle was drawn.
        ApplyRange({std::min(a, b), std::max(a, b)});
        PushHistory();
    });
    plot_.installEventFilter(this);
    // Every axis move emits ViewChanged, pans and new data included.
    connect(plot_.xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] { emit ViewChanged(); });
    SetZoomMode(true);
    // The history starts from the axis range as it stands before any data.
    zoom_.Reset(View());
}

void TPanoramaScope::SetAxisLabels(const QString& x, const QString& y) {
    plot_.xAxis->setLabel(x);
    plot_.yAxis->setLabel(y);
}

void TPanoramaScope::SetPoints(std::span<const double> x, std::span<const double> y) {
    // Points that arrive while held are dropped, not kept: after the release, the next call draws
    // the next data.
    if (Held()) return;
    const size_t n = std::min(x.size(), y.size());
    QVector<QCPGraphData> data(static_cast<qsizetype>(n));
    for (size_t i = 0; i < n; ++i) data[static_cast<qsizetype>(i)] = QCPGraphData(x[i], y[i]);
    graph_->data()->set(data, true);
    // x_ keeps the same n X values the graph got, for Snap.
    x_.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
    // With no points, lo_ and hi_ keep the last extent, so ResetZoom still has a range.
    if (n > 0) {
        lo_ = x[0];
        hi_ = x[n - 1];
    }
    // Following the data uses ApplyRange without PushHistory, so it adds no step to the history.
    if (!zoom_.Zoomed() && n > 0) ApplyRange({lo_, hi_});
    bool found = false;
    // Y is fitted to the points inside the visible X range with 1 dB above and below; with none
    // there, Y stays as it was.
    const QCPRange yr = graph_->getValueRange(found, QCP::sdBoth, plot_.xAxis->range());
    if (found) plot_.yAxis->setRange(yr.lower - 1, yr.upper + 1);
    Replot();
}

TAxisRange TPanoramaScope::View() const {
    const QCPRange r = plot_.xAxis->range();
    return {r.lower, r.upper};
}

void TPanoramaScope::ApplyRange(const TAxisRange& r) { plot_.xAxis->setRange(r.Lower, r.Upper); }

void TPanoramaScope::Replot() { plot_.replot(QCustomPlot::rpQueuedReplot); }

void TPanoramaScope::PushHistory() {
    zoom_.Push(View());
    Replot();
}

void TPanoramaScope::ResetZoom() {
    // The history restarts from the data's extent, and the axis goes there.
    zoom_.Reset({lo_, hi_});
    ApplyRange({lo_, hi_});
    Replot();
}

void TPanoramaScope::Zoom(double factor) {
    ApplyRange(ZoomRange(View(), factor));
    PushHistory();
}

void TPanoramaScope::Undo() {
    // An empty optional means no step that way, and nothing moves.
    if (const std::optional<TAxisRange> r = zoom_.Undo()) {
        ApplyRange(*r);
        Replot();
    }
}

void TPanoramaScope::Redo() {
    if (const std::optional<TAxisRange> r = zoom_.Redo()) {
        ApplyRange(*r);
        Replot();
    }
}

void TPanoramaScope::SetZoomMode(bool zoom) {
    // eventFilter reads zoomMode_ to tell a pan's left release from a zoom's.
    zoomMode_ = zoom;
    plot_.setSelectionRectMode(zoom ? QCP::srmCustom : QCP::srmNone);
    plot_.setInteractions(zoom ? QCP::Interactions() : QCP::Interactions(QCP::iRangeDrag));
}

double TPanoramaScope::XMin() const { return plot_.xAxis->range().lower; }
double TPanoramaScope::XMax() const { return plot_.xAxis->range().upper; }

void TPanoramaScope::SetXRange(double lo, double hi) {
    ApplyRange({lo, hi});
    PushHistory();
}

bool TPanoramaScope::TwoMarkers() const { return markers_.Two(); }
bool TPanoramaScope::Marker1Visible() const { return markers_.Visible1; }
double TPanoramaScope::Marker1() const { return markers_.X1; }
double TPanoramaScope::Marker2() const { return markers_.X2; }

void TPanoramaScope::ShowMarkers() {
    markerItems_.Show(markers_);
    Replot();
}

void TPanoramaScope::PlaceMarkers(double x1, double x2) {
    // NaN hides a marker, and a hidden marker keeps its last X. PlaceMarkers(1000, NaN) snaps
    // marker 1 from 1000 to the points and hides marker 2.
    markers_.Visible1 = !std::isnan(x1);
    markers_.Visible2 = !std::isnan(x2);
    if (markers_.Visible1) markers_.X1 = Snap(x1);
    if (markers_.Visible2) markers_.X2 = Snap(x2);
    ShowMarkers();
}

void TPanoramaScope::HideMarkers() {
    markers_.Hide();
    ShowMarkers();
}

bool TPanoramaScope::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &plot_) return false;
    const auto type = event->type();
    // Only presses, moves and releases are looked at; all else goes to the plot.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF pos = mouse->position();
    // The snapped X is worked out for each of these events, whichever branch uses it.
    const double x = Snap(plot_.xAxis->pixelToCoord(pos.x()));
    // Presses count on the axes only; a drag takes the marker along wherever the pointer goes.
    const std::optional<double> onAxes =
        plot_.axisRect()->rect().contains(pos.toPoint()) ? std::optional<double>(x) : std::nullopt;
    // The right press is claimed, so the plot starts nothing with it.
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton) {
        markers_.RightPress(onAxes);
        ShowMarkers();
        return true;
    }
    // Moves count only while held with the right button down; the raw x is used, not onAxes.
    if (type == QEvent::MouseMove && Held() && (mouse->buttons() & Qt::RightButton)) {
        markers_.Move(x);
        ShowMarkers();
        return true;
    }
    // The right release ends the drag and with it the hold, and is kept from the plot.
    if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton) {
        markers_.Release();
        return true;
    }
    if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && !zoomMode_)
        PushHistory();  // a pan ends (the same view again is no step)
    // Shift with the left press skips the markers and leaves the press to the plot alone.
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton &&
        !(mouse->modifiers() & Qt::ShiftModifier)) {
        markers_.LeftPress(onAxes);
        ShowMarkers();
    }
    // Left presses are not claimed, so the plot still starts its rectangle or pan with the same
    // press.
    return false;
}

}  // namespace prog

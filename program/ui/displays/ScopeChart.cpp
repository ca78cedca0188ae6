/*
 * Binds a QCustomPlot to a TPlotScope: an event filter passes the plot's mouse events to the
 * scope, and the scope's view, points and markers are drawn back onto the axes, the graph and the
 * marker items. Changes go to the scope first, then ShowView or ShowMarkers draws what it now
 * holds. A pan done by the plot itself starts on the axis instead; rangeChanged reports it to the
 * scope unless settingView_ marks the move as the chart's own. Replots are queued, so several
 * changes in one pass of the event loop paint once.
 */
#include "displays/ScopeChart.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

#include "base/SystemDialogs.h"

namespace prog {

namespace {
// A selection narrower than this (pixels) is a click, not a range.
constexpr int kMinSelection = 3;
// The view's scale for one notch of the wheel (forward zooms in).
constexpr double kWheelFactor = 0.85;
// Room above and below the points in view, dB.
constexpr double kYMargin = 1;

// The middle button and any extra buttons all map to Other.
TPlotButton ButtonOf(Qt::MouseButton button) {
    return button == Qt::LeftButton ? TPlotButton::Left : button == Qt::RightButton ? TPlotButton::Right
                                                                                     : TPlotButton::Other;
}
}  // namespace

TScopeChart::TScopeChart(QCustomPlot& plot, TPlotScope& scope)
    : QObject(&plot), plot_(plot), scope_(scope), graph_(plot.addGraph()), markerItems_(plot, Qt::red, Qt::blue, Qt::darkGray) {
    // Full numbers up to 10 digits: kHz of the L band as of the spectrum's sub-kHz zoom.
    plot_.xAxis->setNumberFormat(QStringLiteral("g"));
    // With "g" and precision 10, a key such as 1550000.125 is printed in full, not as
    // 1.550000125e6.
    plot_.xAxis->setNumberPrecision(10);
    graph_->setAdaptiveSampling(true);
    plot_.setNoAntialiasingOnDrag(true);
    plot_.axisRect()->setRangeDrag(Qt::Horizontal);
    // Dragging moves the X axis only; the rangeChanged handler then fits Y to the points in view.
    plot_.axisRect()->setRangeDragAxes(plot_.xAxis, nullptr);
    connect(plot_.selectionRect(), &QCPSelectionRect::accepted, this, [this](const QRect& rect, QMouseEvent*) {
        Guarded([&] {
            if (rect.width() < kMinSelection) return;
            // Pixel left and right give the lower and upper X. A false from ZoomTo means the scope
            // kept its view, so nothing is redrawn.
            if (scope_.ZoomTo({plot_.xAxis->pixelToCoord(rect.left()), plot_.xAxis->pixelToCoord(rect.right())}))
                ShowView();
        });
    });
    connect(plot_.xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this](const QCPRange& r) {
        // ShowView's own setRange must not be reported as a pan, or each zoom would come back to
        // the scope as one.
        if (!settingView_) {
            scope_.Panned({r.lower, r.upper});
            RescaleY();
        }
        // ViewChanged goes out for every move of the axis, the chart's own included.
        emit ViewChanged();
    });
    plot_.installEventFilter(this);
    // Starts in zoom mode: a left drag draws a selection rectangle.
    SetZoomMode(true);
    ShowView();
    ShowMarkers();
}

void TScopeChart::SetAxisLabels(const QString& x, const QString& y) {
    plot_.xAxis->setLabel(x);
    plot_.yAxis->setLabel(y);
    Replot();
}

bool TScopeChart::SetPoints(std::span<const double> x, std::span<const double> y) {
    // Surplus values in the longer span are dropped: 500 X and 498 Y give 498 points.
    const size_t n = std::min(x.size(), y.size());
    // While the scope refuses, the graph keeps the points it already shows.
    if (!scope_.SetPoints(x.first(n))) return false;
    QSharedPointer<QCPGraphDataContainer> data = graph_->data();
    if (static_cast<size_t>(data->size()) == n) {
        // The same count again (the usual frame): the points change in place.
        size_t i = 0;
        // Keys are overwritten in place, so the container stays sorted only because X arrives
        // ascending.
        for (auto it = data->begin(); it != data->end(); ++it, ++i) {
            it->key = x[i];
            it->value = y[i];
        }
    } else {
        QVector<QCPGraphData> points(static_cast<qsizetype>(n));
        for (size_t i = 0; i < n; ++i) points[static_cast<qsizetype>(i)] = QCPGraphData(x[i], y[i]);
        // true tells the container the points are already sorted by X.
        data->set(points, true);
    }
    ShowView();
    return true;
}

void TScopeChart::ShowView() {
    const TAxisRange& v = scope_.View();
    // The axis tells ViewChanged itself when the range is a new one.
    settingView_ = true;
    // setRange emits rangeChanged synchronously, inside the flag's span, so the handler sees
    // settingView_ set.
    plot_.xAxis->setRange(v.Lower, v.Upper);
    settingView_ = false;
    RescaleY();
    Replot();
}

void TScopeChart::RescaleY() {
    bool found = false;
    // Only points whose X lies in the visible range count. With none there, found stays false and
    // the Y axis keeps its last range. Points from -80 to -20 dB in view give a Y axis of -81 to
    // -19.
    const QCPRange yr = graph_->getValueRange(found, QCP::sdBoth, plot_.xAxis->range());
    if (found) plot_.yAxis->setRange(yr.lower - kYMargin, yr.upper + kYMargin);
}

// A queued replot: several calls before the event loop runs paint once.
void TScopeChart::Replot() { plot_.replot(QCustomPlot::rpQueuedReplot); }

void TScopeChart::ResetZoom() {
    scope_.ResetZoom();
    ShowView();
}

void TScopeChart::Zoom(double factor) {
    scope_.Zoom(factor);
    ShowView();
}

void TScopeChart::Undo() {
    // A false Undo (no step that way) leaves the picture as it is.
    if (scope_.Undo()) ShowView();
}

void TScopeChart::Redo() {
    if (scope_.Redo()) ShowView();
}

void TScopeChart::SetXRange(double lo, double hi) {
    if (scope_.ZoomTo({lo, hi})) ShowView();
}

void TScopeChart::SetZoomMode(bool zoom) {
    plot_.setSelectionRectMode(zoom ? QCP::srmCustom : QCP::srmNone);
    // Zoom mode turns off every built-in interaction, so the left button only draws the rectangle;
    // pan mode turns on range drag and no rectangle.
    plot_.setInteractions(zoom ? QCP::Interactions() : QCP::Interactions(QCP::iRangeDrag));
}

void TScopeChart::ShowMarkers() {
    markerItems_.Show(scope_.Markers);
    Replot();
}

void TScopeChart::PlaceMarkers(double x1, double x2) {
    scope_.PlaceMarkers(x1, x2);
    ShowMarkers();
}

void TScopeChart::HideMarkers() {
    scope_.HideMarkers();
    ShowMarkers();
}

// Only the drag state is dropped; nothing is redrawn.
void TScopeChart::EndDrag() { scope_.Markers.Release(); }

bool TScopeChart::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &plot_) return false;
    bool handled = false;
    // handled starts false, so unless MouseEvent claims the event, the plot handles it as usual.
    Guarded([&] { handled = MouseEvent(event); });
    return handled;
}

bool TScopeChart::MouseEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF pos = mouse->position();
        // A press counts on the axes only; off them it shows what it shows where the markers were.
        const std::optional<double> x = plot_.axisRect()->rect().contains(pos.toPoint())
                                            ? std::optional<double>(plot_.xAxis->pixelToCoord(pos.x()))
                                            : std::nullopt;
        // A true from Press keeps the press from the plot, so it starts neither a selection nor a
        // drag. Shift goes to the scope as a flag.
        const bool own = scope_.Press(ButtonOf(mouse->button()), mouse->modifiers().testFlag(Qt::ShiftModifier), x);
        // Markers are redrawn after every press, claimed or not.
        ShowMarkers();
        return own;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A move the scope does not take goes on to the plot for its own drag or selection.
        if (!scope_.Move(plot_.xAxis->pixelToCoord(mouse->position().x()))) return false;
        ShowMarkers();
        return true;
    }
    case QEvent::MouseButtonRelease:
        // Any button's release ends a drag; the next points show again.
        return scope_.Release(ButtonOf(static_cast<QMouseEvent*>(event)->button()));
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // One notch is 120 units of angle delta, so fine-step wheels give fractions. One notch
        // forward scales the view by 0.85; two back by 0.85^-2, about 1.38.
        const double notches = wheel->angleDelta().y() / 120.0;
        // A purely horizontal scroll is swallowed without a zoom.
        if (notches == 0) return true;
        scope_.ZoomAt(plot_.xAxis->pixelToCoord(wheel->position().x()), std::pow(kWheelFactor, notches));
        ShowView();
        // true in every case keeps the wheel from the plot.
        return true;
    }
    default:
        // Every other event passes to the plot untouched.
        return false;
    }
}

}  // namespace prog

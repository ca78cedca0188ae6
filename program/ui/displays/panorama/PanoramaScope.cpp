#include "displays/panorama/PanoramaScope.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace prog {

TPanoramaScope::TPanoramaScope(QCustomPlot& plot) : QObject(&plot), plot_(plot) {
    graph_ = plot_.addGraph();
    plot_.xAxis->setNumberFormat(QStringLiteral("f"));  // kHz in full, not 1.01e6
    plot_.xAxis->setNumberPrecision(0);
    graph_->setAdaptiveSampling(true);
    auto marker = [this](Qt::GlobalColor colour) {
        auto* line = new QCPItemStraightLine(&plot_);
        line->setPen(QPen(colour));
        line->point1->setType(QCPItemPosition::ptPlotCoords);
        line->point2->setType(QCPItemPosition::ptPlotCoords);
        line->setVisible(false);
        return line;
    };
    cursor1_ = marker(Qt::red);
    cursor2_ = marker(Qt::darkGreen);
    link_ = new QCPItemLine(&plot_);
    link_->setPen(QPen(Qt::gray, 1, Qt::DashLine));
    link_->start->setTypeY(QCPItemPosition::ptAxisRectRatio);
    link_->end->setTypeY(QCPItemPosition::ptAxisRectRatio);
    link_->setVisible(false);
    plot_.axisRect()->setRangeDrag(Qt::Horizontal);
    plot_.axisRect()->setRangeZoom(Qt::Horizontal);
    plot_.setSelectionRectMode(QCP::srmCustom);
    connect(plot_.selectionRect(), &QCPSelectionRect::accepted, this, [this](const QRect& rect, QMouseEvent*) {
        if (held_ || rect.width() < 3) return;
        const double a = plot_.xAxis->pixelToCoord(rect.left());
        const double b = plot_.xAxis->pixelToCoord(rect.right());
        ApplyRange(QCPRange(std::min(a, b), std::max(a, b)));
        PushHistory();
    });
    plot_.installEventFilter(this);
    connect(plot_.xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] { emit ViewChanged(); });
    SetZoomMode(true);
    history_.push_back(plot_.xAxis->range());
}

void TPanoramaScope::SetAxisLabels(const QString& x, const QString& y) {
    plot_.xAxis->setLabel(x);
    plot_.yAxis->setLabel(y);
}

void TPanoramaScope::SetPoints(std::span<const double> x, std::span<const double> y) {
    if (held_) return;
    const size_t n = std::min(x.size(), y.size());
    QVector<QCPGraphData> data(static_cast<qsizetype>(n));
    for (size_t i = 0; i < n; ++i) data[static_cast<qsizetype>(i)] = QCPGraphData(x[i], y[i]);
    graph_->data()->set(data, true);
    if (n > 0) {
        lo_ = x[0];
        hi_ = x[n - 1];
    }
    if (!zoomed_ && n > 0) ApplyRange(QCPRange(lo_, hi_));
    bool found = false;
    const QCPRange yr = graph_->getValueRange(found, QCP::sdBoth, plot_.xAxis->range());
    if (found) plot_.yAxis->setRange(yr.lower - 1, yr.upper + 1);
    Replot();
}

void TPanoramaScope::ApplyRange(const QCPRange& r) { plot_.xAxis->setRange(r); }

void TPanoramaScope::Replot() { plot_.replot(QCustomPlot::rpQueuedReplot); }

void TPanoramaScope::PushHistory() {
    zoomed_ = true;
    history_.resize(at_ + 1);
    history_.push_back(plot_.xAxis->range());
    at_ = history_.size() - 1;
    Replot();
}

void TPanoramaScope::ResetZoom() {
    zoomed_ = false;
    history_.assign(1, QCPRange(lo_, hi_));
    at_ = 0;
    ApplyRange(QCPRange(lo_, hi_));
    Replot();
}

void TPanoramaScope::Zoom(double factor) {
    plot_.xAxis->scaleRange(factor);
    PushHistory();
}

void TPanoramaScope::Undo() {
    if (at_ == 0) return;
    --at_;
    zoomed_ = at_ != 0;
    ApplyRange(history_[at_]);
    Replot();
}

void TPanoramaScope::Redo() {
    if (at_ + 1 >= history_.size()) return;
    ++at_;
    zoomed_ = true;
    ApplyRange(history_[at_]);
    Replot();
}

void TPanoramaScope::SetZoomMode(bool zoom) {
    zoomMode_ = zoom;
    plot_.setSelectionRectMode(zoom ? QCP::srmCustom : QCP::srmNone);
    plot_.setInteractions(zoom ? QCP::Interactions() : QCP::Interactions(QCP::iRangeDrag));
}

double TPanoramaScope::XMin() const { return plot_.xAxis->range().lower; }
double TPanoramaScope::XMax() const { return plot_.xAxis->range().upper; }

void TPanoramaScope::SetXRange(double lo, double hi) {
    ApplyRange(QCPRange(lo, hi));
    PushHistory();
}

bool TPanoramaScope::TwoMarkers() const { return cursor1_->visible() && cursor2_->visible(); }
bool TPanoramaScope::Marker1Visible() const { return cursor1_->visible(); }
double TPanoramaScope::Marker1() const { return cursor1_->point1->key(); }
double TPanoramaScope::Marker2() const { return cursor2_->point1->key(); }

double TPanoramaScope::Snap(double x) const {
    const auto data = graph_->data();
    if (data->isEmpty()) return x;
    auto it = data->findBegin(x, false);
    if (it == data->constEnd()) return (data->constEnd() - 1)->key;
    double best = it->key;
    if (it != data->constBegin()) {
        const double before = (it - 1)->key;
        if (std::fabs(before - x) < std::fabs(best - x)) best = before;
    }
    return best;
}

void TPanoramaScope::PlaceMarkers(double x1, double x2) {
    auto place = [](QCPItemStraightLine* line, double x) {
        line->point1->setCoords(x, 0);
        line->point2->setCoords(x, 1);
    };
    const bool show1 = !std::isnan(x1), show2 = !std::isnan(x2);
    if (show1) place(cursor1_, Snap(x1));
    if (show2) place(cursor2_, Snap(x2));
    cursor1_->setVisible(show1);
    cursor2_->setVisible(show2);
    link_->setVisible(show1 && show2);
    if (show1 && show2) {
        link_->start->setCoords(Marker1(), 0.05);
        link_->end->setCoords(Marker2(), 0.05);
    }
    Replot();
}

void TPanoramaScope::HideMarkers() { PlaceMarkers(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()); }

bool TPanoramaScope::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &plot_) return false;
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF pos = mouse->position();
    const bool inside = plot_.axisRect()->rect().contains(pos.toPoint());
    const double x = plot_.xAxis->pixelToCoord(pos.x());
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton) {
        held_ = true;
        if (inside) {
            cursor2_->setVisible(false);
            PlaceMarkers(x, std::numeric_limits<double>::quiet_NaN());
            place2_ = Marker1();
        }
        return true;
    }
    if (type == QEvent::MouseMove && held_ && (mouse->buttons() & Qt::RightButton)) {
        PlaceMarkers(x, place2_);
        return true;
    }
    if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton) {
        held_ = false;
        return true;
    }
    if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && !zoomMode_ &&
        history_[at_] != plot_.xAxis->range())
        PushHistory();  // a pan ends
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton &&
        !(mouse->modifiers() & Qt::ShiftModifier)) {
        held_ = false;
        if (inside) HideMarkers();
    }
    return false;
}

}  // namespace prog

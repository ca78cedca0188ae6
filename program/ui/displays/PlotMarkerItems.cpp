/*
 * Builds the QCustomPlot items for the two markers and keeps them where a TPlotMarkers puts them.
 * Each marker is a vertical line across the whole plot. The link is a dashed segment whose X is in
 * plot coordinates and whose Y is a share of the axis rectangle, so it stays near the top at any Y
 * scale.
 */
#include "displays/PlotMarkerItems.h"

#include <qcustomplot.h>

namespace prog {

namespace {
// The link between the two markers, as a share of the plot's height from its top.
constexpr double kLinkHeight = 0.05;

QCPItemStraightLine* MarkerLine(QCustomPlot& plot, const QColor& colour) {
    auto* line = new QCPItemStraightLine(&plot);  // owned by the plot
    line->setPen(QPen(colour));
    line->setVisible(false);
    return line;
}

// Both points at the same x make the line vertical; the two Y values only need to differ.
void PlaceLine(QCPItemStraightLine& line, double x, bool visible) {
    line.point1->setCoords(x, 0);
    line.point2->setCoords(x, 1);
    line.setVisible(visible);
}
}  // namespace

TPlotMarkerItems::TPlotMarkerItems(QCustomPlot& plot, const QColor& first, const QColor& second, const QColor& link)
    : cursor1_(MarkerLine(plot, first)), cursor2_(MarkerLine(plot, second)), link_(new QCPItemLine(&plot)) {
    link_->setPen(QPen(link, 1, Qt::DashLine));
    link_->start->setTypeY(QCPItemPosition::ptAxisRectRatio);
    link_->end->setTypeY(QCPItemPosition::ptAxisRectRatio);
    link_->setVisible(false);
}

void TPlotMarkerItems::Show(const TPlotMarkers& markers) {
    PlaceLine(*cursor1_, markers.X1, markers.Visible1);
    PlaceLine(*cursor2_, markers.X2, markers.Visible2);
    // The link is moved even while hidden, so it is already in place when both markers show.
    link_->start->setCoords(markers.X1, kLinkHeight);
    link_->end->setCoords(markers.X2, kLinkHeight);
    link_->setVisible(markers.Two());
}

}  // namespace prog

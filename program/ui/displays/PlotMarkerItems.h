// The two markers of a display's plot as QCustomPlot items: a vertical line each and, while both
// are shown, a dashed link between them near the top of the plot. It draws what TPlotMarkers
// (PlotView.h) holds; the gestures that move the markers are that unit's.
#ifndef PROGRAM_UI_PLOTMARKERITEMS_H
#define PROGRAM_UI_PLOTMARKERITEMS_H

#include <QColor>

#include "displays/PlotView.h"

class QCustomPlot;
class QCPItemStraightLine;
class QCPItemLine;

namespace prog {

class TPlotMarkerItems {
public:
    // Adds the items to `plot`, which owns them (they live as long as it does), all hidden.
    TPlotMarkerItems(QCustomPlot& plot, const QColor& first, const QColor& second, const QColor& link);

    // Places and shows or hides the items as `markers` are; the owner replots.
    void Show(const TPlotMarkers& markers);

private:
    QCPItemStraightLine* cursor1_;
    QCPItemStraightLine* cursor2_;
    QCPItemLine* link_;
};

}  // namespace prog

#endif

// The panorama's plots on QCustomPlot: one line of points (X in kHz, Y in dB, the Y axis scaled
// to the data), zoom on the X axis only with a history to step back and forth, a zoom-or-pan
// mouse mode, and two markers snapping to the points, placed by the gestures of TPlotMarkers
// (PlotView.h); the picture is held while the right button is down.
#ifndef PROGRAM_UI_PANORAMASCOPE_H
#define PROGRAM_UI_PANORAMASCOPE_H

#include <QObject>

#include <span>
#include <vector>

#include <qcustomplot.h>

#include "displays/PlotMarkerItems.h"
#include "displays/PlotView.h"

namespace prog {

class TPanoramaScope : public QObject {
    Q_OBJECT

public:
    explicit TPanoramaScope(QCustomPlot& plot);

    // New points (equal lengths, X ascending). Not shown while the picture is held; the X range
    // follows the data until the operator zooms.
    void SetPoints(std::span<const double> x, std::span<const double> y);
    // Forgets the zoom: the X range follows the data again (zoom reset).
    void ResetZoom();
    void Zoom(double factor);
    void Undo();
    void Redo();
    // true: the mouse zooms (drag a rectangle); false: it pans.
    void SetZoomMode(bool zoom);
    void SetAxisLabels(const QString& x, const QString& y);

    // The visible X range.
    double XMin() const;
    double XMax() const;
    void SetXRange(double lo, double hi);

    // Markers: both shown, and their positions.
    bool TwoMarkers() const;
    bool Marker1Visible() const;
    double Marker1() const;
    double Marker2() const;
    // Places the markers as the mouse would (snapped to the points); a NaN hides that marker.
    void PlaceMarkers(double x1, double x2);
    void HideMarkers();

    bool Held() const { return markers_.Dragging; }

signals:
    // The visible X range changed (zoom, pan, new data).
    void ViewChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double Snap(double x) const { return SnapToPoints(x_, x); }
    TAxisRange View() const;
    void PushHistory();
    void ApplyRange(const TAxisRange& r);
    void ShowMarkers();
    void Replot();

    QCustomPlot& plot_;
    QCPGraph* graph_;
    TPlotMarkerItems markerItems_;
    TPlotMarkers markers_;
    TZoomHistory zoom_;
    bool zoomMode_ = true;
    std::vector<double> x_;   // the X of the points shown (the markers snap to them)
    double lo_ = 0, hi_ = 0;  // the data's X extent
};

}  // namespace prog

#endif

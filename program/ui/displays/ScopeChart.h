// A display's plot on QCustomPlot, driven by a TPlotScope (PlotView.h): one line of points (X in
// kHz, Y in dB, the Y axis scaled to the points in view), zoom on the X axis only (a selected
// rectangle, the wheel, the toolbar) or panning with the left button, and the two markers. The
// chart turns the plot's mouse events into the scope's gestures and draws what the scope holds;
// the scope decides.
#ifndef PROGRAM_UI_SCOPECHART_H
#define PROGRAM_UI_SCOPECHART_H

#include <QObject>
#include <QString>

#include <span>

#include "displays/PlotMarkerItems.h"
#include "displays/PlotView.h"

class QCustomPlot;
class QCPGraph;

namespace prog {

class TScopeChart : public QObject {
    Q_OBJECT

public:
    // `plot` owns the chart (it is deleted with the plot); `scope` outlives the plot.
    TScopeChart(QCustomPlot& plot, TPlotScope& scope);

    // New points (the shorter of x and y counts; X ascending). Not shown while the picture is
    // held (false then); the view follows their extent unless the operator zoomed.
    bool SetPoints(std::span<const double> x, std::span<const double> y);
    // The toolbar: the view back to the data's extent with a new history; zoom by `factor`
    // about the centre; a step back or forth in the history.
    void ResetZoom();
    void Zoom(double factor);
    void Undo();
    void Redo();
    // true: the left button selects a range to zoom to; false: it pans.
    void SetZoomMode(bool zoom);
    void SetAxisLabels(const QString& x, const QString& y);

    // The visible X range, and a range chosen by the program (one step of the history).
    TAxisRange View() const { return scope_.View(); }
    double XMin() const { return scope_.View().Lower; }
    double XMax() const { return scope_.View().Upper; }
    void SetXRange(double lo, double hi);

    // Markers: shown, and their positions.
    bool TwoMarkers() const { return scope_.Markers.Two(); }
    bool Marker1Visible() const { return scope_.Markers.Visible1; }
    double Marker1() const { return scope_.Markers.X1; }
    double Marker2() const { return scope_.Markers.X2; }
    // Places the markers as the mouse would (snapped to the points); a NaN hides that marker.
    void PlaceMarkers(double x1, double x2);
    void HideMarkers();
    // Ends a marker drag without a release (the window opens again): the picture is let go.
    void EndDrag();

    bool Held() const { return scope_.Held(); }

signals:
    // The visible X range changed (zoom, pan, new extent).
    void ViewChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool MouseEvent(QEvent* event);
    // The scope's view on the axis, the Y axis scaled to it, and a replot.
    void ShowView();
    void RescaleY();
    void ShowMarkers();
    void Replot();

    QCustomPlot& plot_;
    TPlotScope& scope_;
    QCPGraph* graph_;
    TPlotMarkerItems markerItems_;
    bool settingView_ = false;  // the chart moves the axis itself (not a pan)
};

}  // namespace prog

#endif

// The panorama's plots on QCustomPlot: one line of points (X in kHz, Y in dB, the Y axis scaled
// to the data), zoom on the X axis only with a history to step back and forth, a zoom-or-pan
// mouse mode, and two markers snapping to the points: the right button puts both at the pointer,
// dragging with it moves the first (so a drag leaves two), a left click without Shift hides them;
// the picture is held while the right button is down.
#ifndef PROGRAM_UI_PANORAMASCOPE_H
#define PROGRAM_UI_PANORAMASCOPE_H

#include <QObject>

#include <span>
#include <vector>

#include <qcustomplot.h>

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

    bool Held() const { return held_; }

signals:
    // The visible X range changed (zoom, pan, new data).
    void ViewChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double Snap(double x) const;
    void PushHistory();
    void ApplyRange(const QCPRange& r);
    void Replot();

    QCustomPlot& plot_;
    QCPGraph* graph_;
    QCPItemStraightLine* cursor1_;
    QCPItemStraightLine* cursor2_;
    QCPItemLine* link_;
    std::vector<QCPRange> history_;
    size_t at_ = 0;
    bool zoomed_ = false;
    bool held_ = false;
    bool zoomMode_ = true;
    double lo_ = 0, hi_ = 0;  // the data's X extent
    double place2_ = 0;       // where the right button went down
};

}  // namespace prog

#endif

// The panorama's waterfall: paints a waterfall ring (WaterfallRing.h) with frequency up the
// vertical axis (labelled in MHz) and time along the horizontal one, the newest row at the right
// edge, and the level scale beside it. The ring is drawn straight from its memory as one image in
// at most two blits (its two stretches in time order), so painting costs the same whatever the
// number of rows and adding a row never moves the picture. It only paints: the rows come from
// the panorama's core, and the owner calls update() at its frame rate.
#ifndef PROGRAM_UI_WATERFALLWIDGET_H
#define PROGRAM_UI_WATERFALLWIDGET_H

#include <QString>
#include <QWidget>

#include <cstdint>

#include "displays/panorama/WaterfallRing.h"

class QPainter;
class QRect;

namespace prog {

class TWaterfallWidget : public QWidget {
    Q_OBJECT

public:
    explicit TWaterfallWidget(QWidget* parent = nullptr);

    // The ring to paint (nullptr: an empty plot); it outlives its use here.
    void SetRing(const TWaterfallRing* ring);
    // The band of the vertical axis, MHz (bottom to top).
    void SetBand(double lowMHz, double highMHz);
    // Axis texts: the vertical axis and the level scale.
    void SetLabels(const QString& axis, const QString& levels);
    QString AxisLabel() const { return axis_; }
    QString LevelsLabel() const { return levels_; }

    // Rows of the ring painted by the last paint (for the frame clock's tests).
    uint64_t PaintedRows() const { return paintedRows_; }
    double BandLow() const { return low_; }
    double BandHigh() const { return high_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The parts of a paint, each inside or beside `plot`. PaintRows returns the rows it drew.
    uint64_t PaintRows(QPainter& p, const QRect& plot) const;
    void PaintAxis(QPainter& p, const QRect& plot) const;  // frequency axis, in the pen's colour
    void PaintScale(QPainter& p, const QRect& plot) const;  // level scale of the ring (set)

    const TWaterfallRing* ring_ = nullptr;
    double low_ = 0;
    double high_ = 0;
    QString axis_ = QStringLiteral("МГц");
    QString levels_ = QStringLiteral("дБ");
    uint64_t paintedRows_ = 0;
};

}  // namespace prog

#endif

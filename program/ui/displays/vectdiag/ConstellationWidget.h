// The vector diagram's picture: a W x W square drawn into a back buffer, so that a window
// uncovered or repainted shows the last frame again rather than an empty square. A frame is the
// black square, the grey axes across it and the full-scale circle, and one white pixel a point.
#ifndef PROGRAM_UI_CONSTELLATIONWIDGET_H
#define PROGRAM_UI_CONSTELLATIONWIDGET_H

#include <QImage>
#include <QWidget>

#include <span>

#include "displays/IQWordFormats.h"
#include "displays/vectdiag/VectDiagCore.h"

namespace prog {

class TConstellationWidget : public QWidget {
    Q_OBJECT

public:
    explicit TConstellationWidget(QWidget* parent = nullptr);

    // A picture of this geometry: the black square with a small cross at the centre and the
    // circle (the picture of a window just sized), when the side changed; nothing otherwise.
    void SetGeometry(const TVectGeometry& geometry);
    const TVectGeometry& Geometry() const { return geometry_; }
    // Draws one frame of `points` into the back buffer and asks for a repaint.
    void DrawFrame(std::span<const TIQSample> points);
    // Draws a frame into `image` (W x W, RGB32) without a widget: the same picture DrawFrame makes.
    static void DrawFrameInto(QImage& image, const TVectGeometry& geometry, std::span<const TIQSample> points);

    const QImage& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TVectGeometry geometry_;
    QImage picture_;
};

}  // namespace prog

#endif

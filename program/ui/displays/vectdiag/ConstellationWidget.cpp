/*
 * Keeps the constellation in a W x W RGB32 back buffer and paints that buffer on every paint
 * event. SetGeometry rebuilds the buffer only when the side changes, giving a resting picture with
 * a small centre cross. DrawFrameInto draws a full frame into any image: full-width axes, the
 * circle and one white pixel for each point. DrawFrame runs it on the widget's own buffer and then
 * asks for a repaint.
 */
#include "displays/vectdiag/ConstellationWidget.h"

#include <QPainter>

namespace prog {

namespace {
const QColor kGrey(128, 128, 128);

void DrawCircle(QPainter& p, const TVectGeometry& g) {
    p.setBrush(Qt::NoBrush);
    // QRect built from two points includes both corners, so the -1 makes the bounding square run
    // from CirclX0 to CirclX1 - 1 on both axes.
    p.drawEllipse(QRect(QPoint(g.CirclX0, g.CirclX0), QPoint(g.CirclX1 - 1, g.CirclX1 - 1)));
}
}  // namespace

TConstellationWidget::TConstellationWidget(QWidget* parent) : QWidget(parent) {
    // paintEvent fills its whole rect itself, so Qt is told not to erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A one-pixel geometry gives picture_ a non-null image before the first resize.
    SetGeometry(TVectGeometry::ForSide(1));
}

void TConstellationWidget::SetGeometry(const TVectGeometry& geometry) {
    // With a picture in place and the same side, nothing is redrawn, so the last frame survives a
    // resize that does not change W.
    if (!picture_.isNull() && geometry.W == geometry_.W) return;
    geometry_ = geometry;
    picture_ = QImage(geometry.W, geometry.W, QImage::Format_RGB32);
    picture_.fill(Qt::black);
    QPainter p(&picture_);
    p.setPen(QPen(kGrey, 1));
    const int c = geometry.Center;
    p.drawLine(c - 5, c, c + 5, c);
    p.drawLine(c, c - 5, c, c + 5);
    DrawCircle(p, geometry);
    p.end();
    update();
}

void TConstellationWidget::DrawFrameInto(QImage& image, const TVectGeometry& g, std::span<const TIQSample> points) {
    // The image is reallocated only when its size or format differs, so a reused image keeps its
    // memory from frame to frame.
    if (image.width() != g.W || image.height() != g.W || image.format() != QImage::Format_RGB32)
        image = QImage(g.W, g.W, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        p.setPen(QPen(kGrey, 1));
        p.drawLine(0, g.Center, g.W - 1, g.Center);
        p.drawLine(g.Center, 0, g.Center, g.W - 1);
        DrawCircle(p, g);
    }
    const int w = g.W;
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (const TIQSample& s : points) {
        const int x = g.PixelX(s.I);
        const int y = g.PixelY(s.Q);
        // Points that map outside the square are skipped. For example, with W = 200, x = 200 or y
        // = -1 is dropped.
        if (x < 0 || y < 0 || x >= w || y >= w) continue;
        // Row y starts at bits + y * stride, and stride may exceed 4 * W. 0xFFFFFFFF is opaque
        // white in RGB32.
        reinterpret_cast<QRgb*>(bits + y * stride)[x] = 0xFFFFFFFFu;
    }
}

void TConstellationWidget::DrawFrame(std::span<const TIQSample> points) {
    DrawFrameInto(picture_, geometry_, points);
    update();
}

void TConstellationWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The widget may be larger than the picture, and with an opaque paint event the area outside
    // it would be left unpainted.
    p.fillRect(rect(), Qt::black);
    p.drawImage(0, 0, picture_);
}

}  // namespace prog

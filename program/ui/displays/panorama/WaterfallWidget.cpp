/*
 * Paints the panorama's waterfall. Each paint fills the background, blackens a plot rectangle
 * inside fixed margins, and blits the ring's rows into it through a transform that turns image
 * rows into plot columns. It then draws the frequency axis and, only when a ring is set, the
 * colour bar with its level labels. The setters only store their value and ask for a repaint, so
 * the ring, the band and the labels may be set in any order. PaintRows' count is kept for
 * PaintedRows().
 */
#include "displays/panorama/WaterfallWidget.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace prog {

namespace {
// Margins in pixels around the plot; the minimum size set in the constructor leaves at least 40 by
// 40 pixels of plot inside them.
constexpr int kLeft = 64;    // vertical axis and its label
constexpr int kRight = 58;   // level scale
constexpr int kTop = 20;   // the level scale's label above it
constexpr int kBottom = 8;
constexpr int kScaleWidth = 14;
constexpr int kTicks = 5;

// Fixed decimals through snprintf, e.g. Number(1450.5, 3) gives "1450.500"; text longer than the
// 48-byte buffer is cut off.
QString Number(double v, int decimals) {
    std::array<char, 48> text{};
    std::snprintf(text.data(), text.size(), "%.*f", decimals, v);
    return QString::fromLatin1(text.data());
}
}  // namespace

TWaterfallWidget::TWaterfallWidget(QWidget* parent) : QWidget(parent) {
    // paintEvent fills every pixel itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(kLeft + kRight + 40, kTop + kBottom + 40);
    setFocusPolicy(Qt::StrongFocus);
}

void TWaterfallWidget::SetRing(const TWaterfallRing* ring) {
    ring_ = ring;
    update();
}

void TWaterfallWidget::SetBand(double lowMHz, double highMHz) {
    low_ = lowMHz;
    high_ = highMHz;
    update();
}

void TWaterfallWidget::SetLabels(const QString& axis, const QString& levels) {
    axis_ = axis;
    levels_ = levels;
    update();
}

void TWaterfallWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    // The plot keeps at least 1 by 1 pixel even when the widget is smaller than its margins, so
    // the scale factors in PaintRows stay positive and finite.
    const QRect plot(kLeft, kTop, std::max(1, width() - kLeft - kRight), std::max(1, height() - kTop - kBottom));
    p.fillRect(plot, Qt::black);
    paintedRows_ = PaintRows(p, plot);
    p.setPen(palette().windowText().color());
    PaintAxis(p, plot);
    if (ring_ != nullptr) PaintScale(p, plot);
}

uint64_t TWaterfallWidget::PaintRows(QPainter& p, const QRect& plot) const {
    // Until the ring has received a row, nothing is drawn and the count is 0.
    if (ring_ == nullptr || ring_->Added() == 0) return 0;
    // The ring's memory as an image, without a copy.
    const QImage image(reinterpret_cast<const uchar*>(ring_->Pixels().data()), static_cast<int>(ring_->Width()),
                       static_cast<int>(ring_->Rows()), static_cast<qsizetype>(ring_->BytesPerLine()),
                       QImage::Format_RGB32);
    const double rows = static_cast<double>(ring_->Rows());
    // E.g. a ring of 500 rows in a plot 1000 pixels wide makes each row 2 pixels wide; a ring 1024
    // points wide in a plot 512 high gives 0.5 pixel per point.
    const double sx = plot.width() / rows;                                   // per row, to the right
    const double sy = plot.height() / static_cast<double>(ring_->Width());   // per pixel, upwards
    // (column u, time t) -> (left + t sx, bottom - u sy): the row is a column of the plot.
    const QTransform toPlot(0, -sy, sx, 0, plot.left(), plot.top() + plot.height());
    p.save();
    p.setClipRect(plot);
    p.setTransform(toPlot);
    const auto stretches = ring_->TimeOrder();
    const size_t kept = stretches[0].Lines + stretches[1].Lines;
    // A ring that is not full starts right of the left edge by its unfilled rows, e.g. 500 rows
    // with 120 kept start at t = 380, so the newest ends at t = 500, the right edge.
    double t = rows - static_cast<double>(kept);  // the newest row at the right edge
    uint64_t painted = 0;
    for (const auto& stretch : stretches) {
        if (stretch.Lines == 0) continue;
        const QRectF target(0, t, static_cast<double>(ring_->Width()), static_cast<double>(stretch.Lines));
        const QRectF source(0, static_cast<double>(stretch.First), static_cast<double>(ring_->Width()),
                            static_cast<double>(stretch.Lines));
        // Target and source are both in image units; the transform does all the scaling, and the
        // clip keeps the picture inside the plot.
        p.drawImage(target, image, source);
        t += static_cast<double>(stretch.Lines);
        painted += stretch.Lines;
    }
    // Drops the clip and transform before the axis and scale are drawn in widget pixels.
    p.restore();
    return painted;
}

void TWaterfallWidget::PaintAxis(QPainter& p, const QRect& plot) const {
    p.drawRect(plot.adjusted(0, 0, -1, -1));
    const QFontMetrics fm = p.fontMetrics();
    for (int i = 0; i <= kTicks; ++i) {
        // Tick i counts up from the bottom; using height − 1 puts the top tick on the plot's last
        // pixel row, e.g. a height of 201 gives a tick every 40 pixels.
        const int y = plot.bottom() - i * (plot.height() - 1) / kTicks;
        p.drawLine(plot.left() - 4, y, plot.left(), y);
        // E.g. a band from 1450 to 1460 labels tick 2 as 1454.000.
        const QString text = Number(low_ + (high_ - low_) * i / kTicks, 3);
        p.drawText(QRect(0, y - fm.height() / 2, kLeft - 6, fm.height()), Qt::AlignRight | Qt::AlignVCenter, text);
    }
    p.save();
    // Rotating about a point in the left margin at the plot's mid-height makes the text, centred
    // on that point, read from bottom to top.
    p.translate(fm.height() / 2 + 1, plot.center().y());
    p.rotate(-90);
    p.drawText(QRect(-plot.height() / 2, -fm.height() / 2, plot.height(), fm.height()), Qt::AlignCenter, axis_);
    p.restore();
}

void TWaterfallWidget::PaintScale(QPainter& p, const QRect& plot) const {
    const TLevelScale scale = ring_->Scale();
    const QFontMetrics fm = p.fontMetrics();
    const QRect bar(plot.right() + 8, plot.top(), kScaleWidth, plot.height());
    const QPen text = p.pen();
    for (int y = 0; y < bar.height(); ++y) {
        // t runs from 1 at the top to 0 at the bottom, so the highest level's colour is at the
        // top.
        const float t = 1.0f - static_cast<float>(y) / static_cast<float>(std::max(1, bar.height() - 1));
        p.setPen(QColor::fromRgb(ScaleColour(t)));
        p.drawLine(bar.left(), bar.top() + y, bar.right(), bar.top() + y);
    }
    // Back to the text pen saved before the colour bar changed it.
    p.setPen(text);
    for (int i = 0; i <= 4; ++i) {
        const int y = bar.bottom() - i * (bar.height() - 1) / 4;
        // Five labels at quarter steps, e.g. Low −100 and High −20 give −100, −80, −60, −40 and
        // −20, with no decimals.
        const double level = scale.Low + (scale.High - scale.Low) * i / 4;
        p.drawText(QRect(bar.right() + 3, y - fm.height() / 2, kRight - kScaleWidth - 10, fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, Number(level, 0));
    }
    p.drawText(QRect(bar.left() - 4, 0, kRight, kTop - 8), Qt::AlignLeft | Qt::AlignVCenter, levels_);
}

}  // namespace prog

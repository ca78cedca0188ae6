/*
 * Ticks a QTimer every kFrameMs and paints through Guarded only when FrameReady has set the
 * pending flag since the last paint.
 */
#include "displays/DisplayFrameClock.h"

#include "base/SystemDialogs.h"

namespace prog {

TDisplayFrameClock::TDisplayFrameClock(QObject* parent, std::function<void()> paint)
    : QObject(parent), timer_(this), paint_(std::move(paint)) {
    timer_.setObjectName(QStringLiteral("FrameClock"));
    timer_.setInterval(kFrameMs);
    connect(&timer_, &QTimer::timeout, this, [this] { PaintNow(); });
}

void TDisplayFrameClock::Start() { timer_.start(); }

void TDisplayFrameClock::Stop() { timer_.stop(); }

void TDisplayFrameClock::PaintNow() {
    if (!pending_) return;
    // Cleared before painting, so a FrameReady that comes during the paint waits for the next
    // tick.
    pending_ = false;
    ++painted_;
    if (paint_) Guarded(paint_);
}

}  // namespace prog

// The frame clock of a signal display: the display processes buffers as they come and keeps its
// newest frame; every 40 ms the clock paints it, once, if a new frame came since the last paint.
// So the redraw rate never follows the buffer rate. GUI thread.
#ifndef PROGRAM_UI_DISPLAYFRAMECLOCK_H
#define PROGRAM_UI_DISPLAYFRAMECLOCK_H

#include <QObject>
#include <QTimer>

#include <functional>

namespace prog {

class TDisplayFrameClock : public QObject {
    Q_OBJECT

public:
    static constexpr int kFrameMs = 40;

    // `paint` draws the newest frame; it runs on the clock's ticks (and PaintNow) only.
    TDisplayFrameClock(QObject* parent, std::function<void()> paint);

    void Start();
    // Stops the ticks; a frame not painted yet stays pending.
    void Stop();
    bool Running() const { return timer_.isActive(); }
    // A new frame is ready for the next tick.
    void FrameReady() { pending_ = true; }
    bool Pending() const { return pending_; }
    // Paints the pending frame at once (a tick does the same).
    void PaintNow();
    // Frames painted so far.
    uint64_t Painted() const { return painted_; }

private:
    QTimer timer_;
    std::function<void()> paint_;
    bool pending_ = false;
    uint64_t painted_ = 0;
};

}  // namespace prog

#endif

// The GUI-thread poster over the Qt event loop: a task posted from any thread runs on the
// application's thread, after the tasks posted before it. Without an application, after Close,
// or once the poster is gone, a task is destroyed unrun (also one queued before that moment).
#ifndef PROGRAM_UI_QTGUIPOSTER_H
#define PROGRAM_UI_QTGUIPOSTER_H

#include <atomic>
#include <memory>

#include "base/GuiPoster.h"

namespace prog {

class TQtGuiPoster final : public TGuiPoster {
public:
    TQtGuiPoster();
    ~TQtGuiPoster() override;
    TQtGuiPoster(const TQtGuiPoster&) = delete;
    TQtGuiPoster& operator=(const TQtGuiPoster&) = delete;

    void Post(std::function<void()> task) override;
    // Drops the queued tasks unrun, and every task posted later. Any thread.
    void Close();

private:
    // Shared with the queued tasks, which may outlive the poster.
    std::shared_ptr<std::atomic<bool>> closed_;
};

}  // namespace prog

#endif

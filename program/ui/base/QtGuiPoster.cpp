/*
 * Posts each task as a queued call on the application object, so it runs on that object's thread
 * in posting order.
 */
#include "base/QtGuiPoster.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace prog {

TQtGuiPoster::TQtGuiPoster() : closed_(std::make_shared<std::atomic<bool>>(false)) {}

TQtGuiPoster::~TQtGuiPoster() { Close(); }

void TQtGuiPoster::Close() { closed_->store(true, std::memory_order_release); }

void TQtGuiPoster::Post(std::function<void()> task) {
    if (closed_->load(std::memory_order_acquire)) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    QMetaObject::invokeMethod(
        app,
        [closed = closed_, task = std::move(task)] {
            // Checked again at run time, so a Close after posting still drops the task.
            if (!closed->load(std::memory_order_acquire)) task();
        },
        Qt::QueuedConnection);
}

}  // namespace prog

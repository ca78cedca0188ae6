// What a display window does when the capture refused its opening (the box is shown already).
#ifndef PROGRAM_UI_DISPLAYREFUSAL_H
#define PROGRAM_UI_DISPLAYREFUSAL_H

#include <QMetaObject>
#include <QWidget>

namespace prog {

// Closes `window` once its show is over: hidden from inside its own show event, the native
// window would be shown after all. The close finds nothing open and gives nothing back.
inline void CloseRefused(QWidget& window) { QMetaObject::invokeMethod(&window, &QWidget::close, Qt::QueuedConnection); }

}  // namespace prog

#endif

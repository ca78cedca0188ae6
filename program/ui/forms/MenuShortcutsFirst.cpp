/*
 * Lets the window's menu shortcuts win over editing keys: in each line edit, spin box and combo
 * box found when the object is built, a ShortcutOverride whose key matches an enabled action's
 * shortcut exactly is stopped, so the widget does not claim the key. Widgets added later are not
 * watched.
 */
#include "forms/MenuShortcutsFirst.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QWidget>

namespace prog {

TMenuShortcutsFirst::TMenuShortcutsFirst(QWidget& window) : QObject(&window), window_(window) {
    for (QLineEdit* edit : window.findChildren<QLineEdit*>()) edit->installEventFilter(this);
    for (QAbstractSpinBox* spin : window.findChildren<QAbstractSpinBox*>()) spin->installEventFilter(this);
    for (QComboBox* list : window.findChildren<QComboBox*>()) list->installEventFilter(this);
}

bool TMenuShortcutsFirst::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride) return QObject::eventFilter(watched, event);
    const auto& key = static_cast<const QKeyEvent&>(*event);
    const QKeySequence pressed(key.keyCombination());
    // Every override scans all of the window's actions; a partial match of a multi-key shortcut is
    // not stopped.
    for (const QAction* action : window_.findChildren<QAction*>()) {
        if (!action->isEnabled()) continue;
        for (const QKeySequence& shortcut : action->shortcuts()) {
            // Left unaccepted, the override lets the shortcut map run the menu's action.
            if (shortcut.matches(pressed) == QKeySequence::ExactMatch) return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace prog

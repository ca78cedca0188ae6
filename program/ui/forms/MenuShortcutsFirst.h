// Lets a window's menu shortcuts win over a field's own key bindings: Ctrl+A in a line edit of
// the main window saves the decoder configuration rather than selecting the edit's text. Watches
// every line edit, spin box and list box of the window.
#ifndef PROGRAM_UI_MENUSHORTCUTSFIRST_H
#define PROGRAM_UI_MENUSHORTCUTSFIRST_H

#include <QObject>

class QWidget;

namespace prog {

class TMenuShortcutsFirst final : public QObject {
public:
    // Watches the editing controls `window` holds now; the window owns this object.
    explicit TMenuShortcutsFirst(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
};

}  // namespace prog

#endif

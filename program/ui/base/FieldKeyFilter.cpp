#include "base/FieldKeyFilter.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <utility>

namespace prog {

TFieldKeyFilter::TFieldKeyFilter(QObject* parent, TRule rule, std::function<void()> refused, int typingLimit)
    : QObject(parent), rule_(std::move(rule)), refused_(std::move(refused)), typingLimit_(typingLimit) {}

void TFieldKeyFilter::Watch(QLineEdit* edit) { edit->installEventFilter(this); }

bool TFieldKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit) return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    const bool command = (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    const std::u32string code = key.text().toStdU32String();
    const std::optional<char32_t> ch = JudgedChar(code, command);
    if (!ch) return false;
    switch (rule_(*ch)) {
    case TFieldChar::Take:
        return !TypingRoom(static_cast<int>(edit->text().size()), static_cast<int>(edit->selectedText().size()),
                           typingLimit_);
    case TFieldChar::Drop:
        return true;
    case TFieldChar::Refuse:
        if (refused_) refused_();
        return true;
    }
    return true;
}

}  // namespace prog

#include "base/FieldKeyFilter.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <utility>

namespace prog {

std::optional<char32_t> JudgedKeyChar(const QKeyEvent& key) {
    const bool command = (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    return JudgedChar(key.text().toStdU32String(), command);
}

TFieldKeyFilter::TFieldKeyFilter(QObject* parent, TRule rule, std::function<void()> refused, int typingLimit)
    : QObject(parent), rule_(std::move(rule)), refused_(std::move(refused)), typingLimit_(typingLimit) {}

void TFieldKeyFilter::Watch(QLineEdit* edit) {
    edit->installEventFilter(this);
    if (typingLimit_ <= 0) return;
    const auto [field, added] = fields_.emplace(edit, TWatched{TTypingRoom(typingLimit_), false});
    if (!added) return;  // watched already
    field->second.Room.Set(static_cast<int>(edit->text().size()));
    // QLineEdit reports an edit of the operator's (typed, deleted, pasted, undone) as edited just
    // before it reports the change; a change without it is the program's (setText, clear).
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { fields_.at(edit).Edited = true; });
    connect(edit, &QLineEdit::textChanged, this, [this, edit](const QString& text) {
        TWatched& field = fields_.at(edit);
        if (field.Edited)
            field.Room.Held(static_cast<int>(text.size()));
        else
            field.Room.Set(static_cast<int>(text.size()));
        field.Edited = false;
    });
    connect(edit, &QObject::destroyed, this, [this](QObject* gone) { fields_.erase(gone); });
}

TTypingRoom& TFieldKeyFilter::Room(const QLineEdit& edit) {
    TTypingRoom& room = fields_.at(&edit).Room;
    // setText of the text already shown reports no change, but it clears the edit's modified flag.
    if (!edit.isModified()) room.Set(static_cast<int>(edit.text().size()));
    return room;
}

bool TFieldKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit) return false;
    const std::optional<char32_t> ch = JudgedKeyChar(static_cast<const QKeyEvent&>(*event));
    // Brought up to date before any key acts: a Backspace right after the program set the text
    // must find the room that text gives.
    TTypingRoom* room = typingLimit_ > 0 ? &Room(*edit) : nullptr;
    if (!ch) return false;
    switch (rule_(*ch)) {
    case TKeyVerdict::Take:
        return room && !room->Takes(static_cast<int>(edit->text().size()), static_cast<int>(edit->selectedText().size()));
    case TKeyVerdict::Drop:
        return true;
    case TKeyVerdict::Refuse:
        if (refused_) refused_();
        return true;
    }
    return true;
}

}  // namespace prog

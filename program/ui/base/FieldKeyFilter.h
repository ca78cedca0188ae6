// The key filter every number and hex field of the program installs, and the one place that acts
// on a field rule's verdict (TKeyVerdict): it lets every editing key and shortcut through to the
// line edit and drops only the printable characters the field cannot hold (base/FieldKeys.h),
// showing the field's message for those its rule refuses. A field with a
// typing limit keeps its TTypingRoom: a text the program sets (setText, clear) starts it
// afresh, every edit of the operator's counts as held.
#ifndef PROGRAM_UI_FIELDKEYFILTER_H
#define PROGRAM_UI_FIELDKEYFILTER_H

#include <QObject>

#include <functional>
#include <optional>
#include <unordered_map>

#include "base/FieldKeys.h"

class QKeyEvent;
class QLineEdit;

namespace prog {

// The character a key press types for a key rule to judge (JudgedChar of its text, Ctrl, Alt
// and Meta making it a shortcut), or nullopt for a key that is the widget's own.
std::optional<char32_t> JudgedKeyChar(const QKeyEvent& key);

class TFieldKeyFilter final : public QObject {
public:
    using TRule = std::function<TKeyVerdict(char32_t)>;

    // `rule` judges one printable character (a core unit's key rule); `refused` shows the field's
    // message (it runs inside the key event, after the character was dropped); empty: a refused
    // character is dropped without a message. `typingLimit` 0: no limit.
    TFieldKeyFilter(QObject* parent, TRule rule, std::function<void()> refused, int typingLimit = 0);

    // Filters the keys of `edit` from now on (one filter may serve several edits, each with a
    // room of its own).
    void Watch(QLineEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TWatched {
        TTypingRoom Room;
        bool Edited;  // the change under way is the operator's
    };
    // The edit's room brought up to date: a text the operator has not modified is the program's.
    TTypingRoom& Room(const QLineEdit& edit);

    TRule rule_;
    std::function<void()> refused_;
    int typingLimit_;
    std::unordered_map<const QObject*, TWatched> fields_;
};

}  // namespace prog

#endif

// Which key presses a number or hex field judges at all. A field refuses only the printable
// characters it cannot hold; every other key (Backspace, Delete, Tab, Backtab, Escape, Enter,
// arrows, Home, End) and every shortcut (Ctrl+A, C, V, X, Z, Y and the like) does what it does in
// any line edit. A pasted text is not judged here: the field reads it on Enter like a typed one.
//
// Pure functions, callable from any thread.
#ifndef PROGRAM_CORE_FIELDKEYS_H
#define PROGRAM_CORE_FIELDKEYS_H

#include <optional>
#include <string_view>

namespace prog {

// A code point a field may judge: not a control character (C0, DEL, C1), not a surrogate.
bool IsPrintableChar(char32_t ch);

// The character a key press types for the field to judge, or nullopt when the key is the edit's
// own (no text, a control character such as Delete's 0x7F or Ctrl+A's 0x01, or a key held with
// Ctrl, Alt or Meta, which is a shortcut whatever text it carries). `text` is the key's text as
// code points; a press that types more than one character is judged by its first.
std::optional<char32_t> JudgedChar(std::u32string_view text, bool commandModifier);

// What a field does with a printable character.
enum class TFieldChar {
    Take,    // the edit inserts it
    Drop,    // silently dropped (a sign the field ignores)
    Refuse,  // dropped, and the field's message is shown
};

// A field's typing limit: a printable character is inserted only while the text, less the
// selection it replaces, is shorter than `limit` (0: no limit). The limit binds typing only: a
// value set by the program or pasted is shown whole and read whole on Enter.
bool TypingRoom(int textLength, int selectedLength, int limit);

}  // namespace prog

#endif

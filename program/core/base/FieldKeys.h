// Which key presses a number or hex field judges at all, and the one verdict every field's key
// rule gives (TKeyVerdict). A field refuses only the printable characters it cannot hold; every
// other key (Backspace, Delete, Tab, Backtab, Escape, Enter, arrows, Home, End) and every shortcut
// (Ctrl+A, C, V, X, Z, Y and the like) does what it does in any line edit. A pasted text is not
// judged here: the field reads it on Enter like a typed one.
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

// What a field does with a character: the result of every field's key rule. The window's key
// filter (ui/base/FieldKeyFilter.h) is the one place that acts on it.
enum class TKeyVerdict {
    Take,    // the edit inserts it (or, for an editing key, does what it does)
    Drop,    // silently dropped (a sign the field ignores)
    Refuse,  // dropped, and the field's message is shown (a field without one drops it silently)
};

// '0'..'9' only (no other script's digits).
constexpr bool IsDigitChar(char32_t ch) noexcept { return ch >= U'0' && ch <= U'9'; }
// '0'..'9', 'A'..'F' and 'a'..'f' only.
constexpr bool IsHexDigitChar(char32_t ch) noexcept {
    return IsDigitChar(ch) || (ch >= U'A' && ch <= U'F') || (ch >= U'a' && ch <= U'f');
}

// A field's typing limit, one per field. The limit binds typing only, and only where typing
// would make the text longer than anything the field has held since the program last set it:
// a typed character is refused for length when the text it makes would be longer than the limit,
// than the longest text the field has held since the program set it (that text included), and
// than the text it holds now. So a value shown whole past the limit (a 24-bit polynomial's six
// hex digits in a field that types five) can be edited in place: typing over a selection never
// lengthens the text, and what Backspace or Delete took can be typed again. A pasted text counts
// as held; a value the program sets counts from scratch, so a shorter one brings the limit back.
class TTypingRoom {
public:
    // `limit`: the most characters typing alone makes; 0: no limit.
    explicit TTypingRoom(int limit = 0) noexcept : limit_(limit) {}

    // The program set the text, `length` characters long: what the field held before is forgotten.
    void Set(int length) noexcept { held_ = length; }
    // An edit of the operator's (typed, deleted, pasted) left the text `length` characters long.
    void Held(int length) noexcept;
    // Whether a character typed into a text of `textLength` characters, with `selectedLength` of
    // them selected (the character replaces them), may go in.
    bool Takes(int textLength, int selectedLength) const noexcept;

private:
    int limit_;
    int held_ = 0;
};

}  // namespace prog

#endif

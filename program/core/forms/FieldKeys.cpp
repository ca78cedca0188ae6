/*
 * Decides which key presses a field judges and whether there is room to type. Printable means not
 * C0, DEL, C1 or a surrogate.
 */
#include "forms/FieldKeys.h"

namespace prog {

bool IsPrintableChar(char32_t ch) {
    if (ch < 0x20 || ch == 0x7F) return false;
    if (ch >= 0x80 && ch < 0xA0) return false;
    if (ch >= 0xD800 && ch < 0xE000) return false;
    return ch <= 0x10FFFF;
}

std::optional<char32_t> JudgedChar(std::u32string_view text, bool commandModifier) {
    if (commandModifier || text.empty()) return std::nullopt;
    if (!IsPrintableChar(text.front())) return std::nullopt;
    return text.front();
}

bool TypingRoom(int textLength, int selectedLength, int limit) {
    if (limit <= 0) return true;
    // Example: limit 5, text of 5 with 2 selected gives 3 < 5, so a typed character may replace
    // the selection.
    return textLength - selectedLength < limit;
}

}  // namespace prog

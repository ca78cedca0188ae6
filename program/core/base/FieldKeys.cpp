/*
 * Judges typed characters for the number and hex fields and keeps each field's typing room.
 */
#include "base/FieldKeys.h"

#include <algorithm>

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

// Keeps the longest length since the last Set.
void TTypingRoom::Held(int length) noexcept { held_ = std::max(held_, length); }

bool TTypingRoom::Takes(int textLength, int selectedLength) const noexcept {
    if (limit_ <= 0) return true;
    const int length = std::max(textLength, 0);
    // Example: limit 5, six digits held, one of them selected: after is 6, within max(5,6,6), so
    // it is taken. With nothing selected, after is 7 and it is refused.
    const int after = length - std::clamp(selectedLength, 0, length) + 1;
    // Never longer than the text is now: a replaced selection fits whatever was held.
    return after <= std::max({limit_, held_, length});
}

}  // namespace prog

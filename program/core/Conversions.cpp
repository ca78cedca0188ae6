/*
 * Parses decimal int32 text strictly, allowing one optional sign followed only by digits. StrToInt
 * throws EConvertError with the text, cut to 100 characters, where TryStrToInt gives nothing.
 */
#include "Conversions.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

namespace prog {

std::optional<int32_t> TryStrToInt(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);  // from_chars takes '-' only
    // After one '+' is removed, nothing left ("+") or a second '+' ("++5") fails.
    if (digits.empty() || digits.front() == '+') return std::nullopt;
    if (digits.front() == '-' && (digits.size() == 1 || digits[1] < '0' || digits[1] > '9')) return std::nullopt;
    // "+-5" fails here; the stripped '+' would otherwise let from_chars read -5.
    if (text.front() == '+' && digits.front() == '-') return std::nullopt;
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 10);
    // Trailing characters ("12a") or a value outside int32 ("2147483648") fail.
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

int32_t StrToInt(std::string_view text) {
    if (const auto value = TryStrToInt(text)) return *value;
    char message[160];
    std::snprintf(message, sizeof message, "'%.*s' is not a valid integer value",
                  static_cast<int>(std::min<std::size_t>(text.size(), 100)), text.data());
    throw EConvertError(message);
}

}  // namespace prog

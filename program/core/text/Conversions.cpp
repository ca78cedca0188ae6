/*
 * Parses a whole text as a base-10 int32. TryStrToInt yields nullopt on any rejection, and
 * StrToInt turns that into EConvertError quoting at most the first 100 characters.
 */
#include "text/Conversions.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

namespace prog {

std::optional<int32_t> TryStrToInt(std::string_view text) {
    std::string_view digits = text;
    // from_chars takes a '-' but no '+'.
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') digits.remove_prefix(1);
    int32_t value = 0;
    const char* const last = digits.data() + digits.size();
    const auto [end, ec] = std::from_chars(digits.data(), last, value, 10);
    if (digits.empty() || ec != std::errc{} || end != last) return std::nullopt;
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

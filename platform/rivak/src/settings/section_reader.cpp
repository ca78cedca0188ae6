/*
 * Parses integers and finite numbers from trimmed text and reads checked values out of one
 * section. Each SectionReader call gives nullopt both for an absent key and for a bad one; only a
 * bad one goes through bad(), which keeps the first failure's message in the shared reason and
 * clears ok().
 */
#include "settings/section_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace rivak {

// The sign comes first, then an optional 0x: '-0x1F' gives -31, while '+5', '--5' and a bare '0x'
// fail, the last because from_chars stops at the 'x'. Magnitudes past INT64_MAX fail as out of
// range.
std::optional<int64_t> parse_int(std::string_view text) {
    text = zport::trim_blanks(text);
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

std::optional<double> parse_double(std::string_view text) {
    text = zport::trim_blanks(text);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reads 'inf' and 'nan', so isfinite is what rejects them; a leading '+' is refused
    // by from_chars itself.
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> SectionReader::number(std::string_view key, double lo, double hi, const char* what) {
    const auto text = section_.get(key);
    if (!text) return std::nullopt;
    const auto value = parse_double(*text);
    if (!value || *value < lo || *value > hi) return bad(key, what, *text), std::nullopt;
    return value;
}

std::optional<std::vector<double>> SectionReader::list(std::string_view key, size_t count, double lo,
                                                       double hi, const char* what) {
    const auto text = section_.get(key);
    if (!text) return std::nullopt;
    std::vector<double> values;
    std::string_view rest = *text;
    while (true) {
        const size_t comma = rest.find(',');
        // Each comma-separated piece is parsed alone, so an empty piece, such as one left by a
        // trailing comma, fails the whole list.
        const auto value = parse_double(rest.substr(0, comma));
        if (!value || *value < lo || *value > hi) return bad(key, what, *text), std::nullopt;
        values.push_back(*value);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    // The count is checked only once every piece is valid; the message shows the whole text.
    if (values.size() != count) return bad(key, what, *text), std::nullopt;
    return values;
}

void SectionReader::bad(std::string_view key, const char* what, std::string_view value) {
    if (!ok_) return;  // the first problem is the one reported
    ok_ = false;
    char text[256];
    // The value is cut to 120 characters so the message fits in 256 bytes.
    std::snprintf(text, sizeof text, "[%s]: invalid %.*s (%s) '%.*s'", section_.name().c_str(),
                  static_cast<int>(key.size()), key.data(), what,
                  static_cast<int>(std::min<size_t>(value.size(), 120)), value.data());
    reason_ = text;
}

}  // namespace rivak

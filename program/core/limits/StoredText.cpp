#include "limits/StoredText.h"

#include <cstddef>
#include <cstdio>

namespace prog {

namespace {

// Length of the well-formed UTF-8 sequence at s[i] and its code point; 0 for a malformed,
// overlong, surrogate or cut-off one.
std::size_t Sequence(std::string_view s, std::size_t i, char32_t* cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t length = 0;
    char32_t value = 0, min = 0;
    if (b0 < 0x80) length = 1, value = b0;
    else if ((b0 & 0xE0) == 0xC0) length = 2, value = b0 & 0x1Fu, min = 0x80;
    else if ((b0 & 0xF0) == 0xE0) length = 3, value = b0 & 0x0Fu, min = 0x800;
    else if ((b0 & 0xF8) == 0xF0) length = 4, value = b0 & 0x07u, min = 0x10000;
    else return 0;
    if (i + length > s.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        value = (value << 6) | (b & 0x3Fu);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *cp = value;
    return length;
}

bool Kept(char32_t cp) { return cp >= 0x20 && !(cp >= 0x7F && cp <= 0x9F) && cp != 0xFFFD; }

}  // namespace

std::string StorableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t length = Sequence(text, i, &cp);
        if (length == 0) {
            ++i;
            continue;
        }
        if (Kept(cp)) out.append(text.substr(i, length));
        i += length;
    }
    const std::size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

bool IsStorableText(std::string_view text) { return StorableText(text) == text; }

std::string ShownText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto code = [&](std::string_view bytes) {
        for (const char c : bytes) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += hex;
        }
    };
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t length = Sequence(text, i, &cp);
        if (length == 0) {
            code(text.substr(i, 1));
            ++i;
            continue;
        }
        // U+FFFD is shown: it is what the operator's editor shows for those bytes too.
        if (Kept(cp) || cp == 0xFFFD) out.append(text.substr(i, length));
        else code(text.substr(i, length));
        i += length;
    }
    return out;
}

}  // namespace prog

/*
 * Walks a text one UTF-8 sequence at a time: StorableText keeps only well-formed characters that
 * pass Kept and trims spaces, while ShownText keeps the same characters plus U+FFFD and writes
 * every other byte as a \xNN code.
 */
#include "limits/StoredText.h"

#include <cstddef>
#include <cstdio>

#include "zport/utf8.hpp"

namespace prog {

namespace {

// Refuses U+0000..U+001F, U+007F..U+009F and U+FFFD; any other code point passes.
bool Kept(char32_t cp) { return cp >= 0x20 && !(cp >= 0x7F && cp <= 0x9F) && cp != zport::replacement_character; }

}  // namespace

std::string StorableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::string_view rest = text; !rest.empty();) {
        const zport::utf8_char c = zport::decode_utf8_char(rest);
        if (c.well_formed && Kept(c.code_point)) out.append(rest.substr(0, c.length));
        rest.remove_prefix(c.length);
    }
    // Only U+0020 is trimmed; an empty text or one of spaces alone gives an empty result.
    const std::size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// A text is storable exactly when cleaning it changes nothing.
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
    for (std::string_view rest = text; !rest.empty();) {
        const zport::utf8_char c = zport::decode_utf8_char(rest);
        const std::string_view bytes = rest.substr(0, c.length);
        // U+FFFD is shown: it is what the operator's editor shows for those bytes too.
        if (c.well_formed && (Kept(c.code_point) || c.code_point == zport::replacement_character)) out.append(bytes);
        else code(bytes);
        rest.remove_prefix(c.length);
    }
    return out;
}

}  // namespace prog

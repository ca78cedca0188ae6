// UTF-8 and UTF-16 text: the one codec every component uses, so that all of them take the same
// bytes for the same characters and treat broken input the same way.
//
// Malformed input: each malformed sequence becomes one U+FFFD (the replacement character) and
// decoding goes on with the byte after it. A malformed sequence is the longest start of a
// well-formed sequence that the next byte (or the end of the input) breaks off, and at least one
// byte. So a character cut short counts once, and each stray byte once. Malformed are: a
// continuation byte (0x80..0xBF) where a character should begin; the bytes 0xC0, 0xC1 and
// 0xF5..0xFF, which begin no character; a sequence cut short by the end or by a byte that does not
// continue it; an overlong form (a code point in more bytes than it needs); a surrogate
// (U+D800..U+DFFF); a value above U+10FFFF. In UTF-16 an unpaired surrogate is one malformed unit
// (one U+FFFD), and an odd last byte is no unit: it is dropped.
//
// The decoders can report where they replaced something, so that a caller can tell a U+FFFD
// that stood in the input from one that stands for broken bytes.
//
// Everything here is a pure function of its arguments: safe from any thread.
#ifndef ZPORT_UTF8_HPP
#define ZPORT_UTF8_HPP

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zport {

/** U+FFFD, which stands for every malformed sequence. */
inline constexpr char32_t replacement_character = 0xFFFD;

/** True for a Unicode scalar value: up to U+10FFFF and no surrogate. */
constexpr bool is_scalar_value(char32_t cp) noexcept { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

/** One character taken from the start of a UTF-8 text. */
struct utf8_char {
    char32_t code_point;  // U+FFFD when malformed
    std::size_t length;   // bytes taken: 1..4, at least 1
    bool well_formed;     // false: the bytes taken are one malformed sequence
};

/**
 * Decodes the character at the start of `in`, which must not be empty. A malformed sequence
 * gives U+FFFD, well_formed false and its length as the header above defines it.
 */
constexpr utf8_char decode_utf8_char(std::string_view in) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(in[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length = 0;
    char32_t cp = 0;
    // The second byte's range excludes overlong forms, surrogates and values above U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {replacement_character, 1, false};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char lo = i == 1 ? low : 0x80;
        const unsigned char hi = i == 1 ? high : 0xBF;
        if (i >= in.size() || byte(i) < lo || byte(i) > hi) return {replacement_character, i, false};
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    return {cp, length, true};
}

/** True when all of `in` is well-formed UTF-8 (the empty text is). */
constexpr bool is_valid_utf8(std::string_view in) noexcept {
    while (!in.empty()) {
        const utf8_char c = decode_utf8_char(in);
        if (!c.well_formed) return false;
        in.remove_prefix(c.length);
    }
    return true;
}

/**
 * Writes the UTF-8 bytes of `cp` to the start of `out` and returns how many (1..4). A value that
 * is no scalar value (a surrogate, above U+10FFFF) is written as U+FFFD.
 */
constexpr std::size_t encode_utf8(char32_t cp, std::array<char, 4>& out) noexcept {
    if (!is_scalar_value(cp)) cp = replacement_character;
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

/** Appends the UTF-8 bytes of `cp` (U+FFFD for a value that is no scalar value). */
inline void append_utf8(std::string& out, char32_t cp) {
    std::array<char, 4> bytes{};
    out.append(bytes.data(), encode_utf8(cp, bytes));
}

/**
 * `in` as well-formed UTF-8: each malformed sequence replaced by U+FFFD, everything else as it
 * was. When `replaced` is given, it receives (appended, in order) the byte offset in the result of
 * each U+FFFD that stands for a malformed sequence; none added means nothing was replaced.
 */
inline std::string clean_utf8(std::string_view in, std::vector<std::size_t>* replaced = nullptr) {
    std::string out;
    out.reserve(in.size());
    while (!in.empty()) {
        const utf8_char c = decode_utf8_char(in);
        if (c.well_formed) {
            out.append(in.substr(0, c.length));
        } else {
            if (replaced != nullptr) replaced->push_back(out.size());
            append_utf8(out, replacement_character);
        }
        in.remove_prefix(c.length);
    }
    return out;
}

/**
 * UTF-16 bytes (no byte-order mark; little- or big-endian) as UTF-8. Each unpaired surrogate
 * becomes U+FFFD, reported in `replaced` as clean_utf8 does; an odd last byte is dropped.
 */
inline std::string utf16_to_utf8(std::string_view bytes, bool big_endian, std::vector<std::size_t>* replaced = nullptr) {
    std::string out;
    out.reserve(bytes.size() / 2);
    const std::size_t units = bytes.size() / 2;
    const auto unit = [&](std::size_t k) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[2 * k]);
        const auto b = static_cast<unsigned char>(bytes[2 * k + 1]);
        return big_endian ? (char32_t(a) << 8) | b : (char32_t(b) << 8) | a;
    };
    for (std::size_t k = 0; k < units; ++k) {
        const char32_t u = unit(k);
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            const char32_t low = unit(k + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++k;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF && replaced != nullptr) replaced->push_back(out.size());
        append_utf8(out, u);  // a lone surrogate is written as U+FFFD
    }
    return out;
}

/**
 * UTF-8 as UTF-16 bytes (no byte-order mark), characters outside the basic plane as surrogate
 * pairs; each malformed sequence becomes U+FFFD.
 */
inline std::string utf8_to_utf16(std::string_view utf8, bool big_endian) {
    std::string out;
    out.reserve(utf8.size() * 2);
    const auto put = [&](char32_t u) {
        const auto hi = static_cast<char>((u >> 8) & 0xFF);
        const auto lo = static_cast<char>(u & 0xFF);
        out += big_endian ? hi : lo;
        out += big_endian ? lo : hi;
    };
    while (!utf8.empty()) {
        const utf8_char c = decode_utf8_char(utf8);
        utf8.remove_prefix(c.length);
        if (c.code_point >= 0x10000) {
            put(0xD800 + ((c.code_point - 0x10000) >> 10));
            put(0xDC00 + ((c.code_point - 0x10000) & 0x3FF));
        } else {
            put(c.code_point);
        }
    }
    return out;
}

}  // namespace zport

#endif

// C++ text helpers: the code page 1251 conversions of zport.h (the UTF-8 codec of utf8.hpp with
// them), names compared without regard to case, and the trims of blanks. Header only; pure
// functions, callable from any thread.
#ifndef ZPORT_TEXT_HPP
#define ZPORT_TEXT_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zport/utf8.hpp"
#include "zport/zport.h"

namespace zport {

namespace detail {
// Both directions take NUL-terminated input: a view is copied so that it need not be terminated
// (and stops at an embedded NUL, as the C function would).
template <class Convert>
std::string convert_text(std::string_view in, Convert convert) {
    const std::string source(in);
    const std::size_t needed = convert(source.c_str(), nullptr, 0);
    std::string out(needed, '\0');
    // data() has room for size() + 1 bytes, the terminating NUL included.
    convert(source.c_str(), out.data(), out.size() + 1);
    return out;
}
}  // namespace detail

/** 'A'..'Z' as 'a'..'z'; every other byte as it stands, whatever the C locale. */
constexpr char ascii_lower(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

/** The text with its Latin capitals lowered (ascii_lower on each byte). */
// The 64-bit FNV-1a hash of the bytes: a short, stable name for a text that may hold characters
// no file name should (a session text, a device path).
inline uint64_t fnv1a_64(std::string_view text) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

inline std::string ascii_lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

/**
 * Whether a and b are the same name with the Latin letters taken without case: "HELP.HTML" is
 * "Help.html"; any other byte (digits, signs, the bytes of a UTF-8 or CP1251 text) compares as it
 * stands, so "Справка" is only "Справка". Names in settings and board files, registry keys,
 * library and file names compare so.
 */
constexpr bool ascii_iequal(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

/** Whether text ends with suffix, compared as ascii_iequal does. */
constexpr bool ascii_iends_with(std::string_view text, std::string_view suffix) noexcept {
    return text.size() >= suffix.size() && ascii_iequal(text.substr(text.size() - suffix.size()), suffix);
}

/** Whether text starts with prefix, compared as ascii_iequal does. */
constexpr bool ascii_istarts_with(std::string_view text, std::string_view prefix) noexcept {
    return text.size() >= prefix.size() && ascii_iequal(text.substr(0, prefix.size()), prefix);
}

namespace detail {
template <class Blank>
constexpr std::string_view trim_if(std::string_view text, Blank blank) noexcept {
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}
}  // namespace detail

/** The text without the spaces and tabs around it (a value typed or written into a field). */
constexpr std::string_view trim_blanks(std::string_view text) noexcept {
    return detail::trim_if(text, [](char c) { return c == ' ' || c == '\t'; });
}

/**
 * A line of a text file without the spaces, tabs and carriage returns around it: files written on
 * Windows end their lines in CR LF, and a line split at LF keeps the CR.
 */
constexpr std::string_view trim_line(std::string_view text) noexcept {
    return detail::trim_if(text, [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

/** CP1251 bytes to UTF-8 (0x98, which the code page lacks, becomes U+FFFD). */
inline std::string cp1251_to_utf8(std::string_view cp1251) {
    return detail::convert_text(cp1251, zp_cp1251_to_utf8);
}

/** UTF-8 to CP1251 bytes; characters the code page lacks and invalid input become '?'. */
inline std::string utf8_to_cp1251(std::string_view utf8) {
    return detail::convert_text(utf8, zp_utf8_to_cp1251);
}

}  // namespace zport

#endif

// ASCII-only case folding: names in the registry, interface classes and Windows library names
// compare case-insensitively, but only for ASCII letters (other bytes compare as they are).
#ifndef ZPORT_SRC_ASCII_H
#define ZPORT_SRC_ASCII_H

#include <string>
#include <string_view>

namespace zport::detail {

constexpr char ascii_lower(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string ascii_lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

inline bool ascii_iequal(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

inline bool ascii_iends_with(std::string_view text, std::string_view suffix) noexcept {
    return text.size() >= suffix.size() &&
           ascii_iequal(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace zport::detail

#endif

// C++ helpers over the code page 1251 conversions of zport.h (the UTF-8 codec of utf8.hpp with them).
#ifndef ZPORT_TEXT_HPP
#define ZPORT_TEXT_HPP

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

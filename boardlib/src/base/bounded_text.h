// Bounded formatting into the library's fixed 256-byte texts.
#ifndef ZANDO_BOUNDED_TEXT_H
#define ZANDO_BOUNDED_TEXT_H

#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace zando {

inline constexpr std::size_t kTextSize = 256;
using Text = char[kTextSize];

// Formats into out (always NUL-terminated; a longer text is cut).
__attribute__((format(printf, 3, 0))) inline void vformat_text(char* out, std::size_t size,
                                                              const char* fmt, va_list args) {
    if (size == 0) return;
    if (std::vsnprintf(out, size, fmt, args) < 0) out[0] = '\0';
}

template <std::size_t N>
__attribute__((format(printf, 2, 3))) inline void format_text(char (&out)[N], const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vformat_text(out, N, fmt, args);
    va_end(args);
}

}  // namespace zando

#endif

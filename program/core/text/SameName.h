// Names that compare without regard to case: file names the program looks for in a folder it does
// not name itself (its help document) and section names of the settings files, which Windows
// tools write in any case.
//
// Pure functions, callable from any thread.
#ifndef PROGRAM_CORE_SAMENAME_H
#define PROGRAM_CORE_SAMENAME_H

#include <cstddef>
#include <string_view>

namespace prog {

// Whether `a` and `b` are the same name with the Latin letters 'A'..'Z' taken as 'a'..'z'. Every
// other byte (digits, signs, the bytes of a UTF-8 text) compares as it stands, whatever the C
// locale: "HELP.HTML" is "Help.html", "Справка" only "Справка".
constexpr bool SameName(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace prog

#endif

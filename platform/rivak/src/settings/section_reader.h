// Reading the values of one board's section of the board description file: trimmed text,
// integers (decimal or 0x hex, optional '-'), finite numbers, and a checked reader that reports
// the first bad key of the section.
#ifndef RIVAK_SECTION_READER_H
#define RIVAK_SECTION_READER_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rivak/ini_file.h"
#include "zport/text.hpp"

namespace rivak {

// Decimal, or hexadecimal after "0x"; a leading '-' for negative numbers.
std::optional<int64_t> parse_int(std::string_view text);
// A finite decimal number.
std::optional<double> parse_double(std::string_view text);

// Reads checked values of one section. An absent key gives nothing; a bad one gives nothing too
// and makes ok() false, with "[section]: invalid key (what) 'value'" in the reason.
class SectionReader {
public:
    SectionReader(const IniSection& section, std::string& reason) : section_(section), reason_(reason) {}

    bool ok() const { return ok_; }

    // An integer key within [lo, hi].
    template <class Int>
    std::optional<Int> integer(std::string_view key, int64_t lo, int64_t hi, const char* what) {
        const auto text = section_.get(key);
        if (!text) return std::nullopt;
        const auto value = parse_int(*text);
        if (!value || *value < lo || *value > hi) return bad(key, what, *text), std::nullopt;
        return static_cast<Int>(*value);
    }

    std::optional<bool> flag(std::string_view key) {
        const auto value = integer<int>(key, 0, 1, "0 or 1");
        return value ? std::optional<bool>(*value != 0) : std::nullopt;
    }

    std::optional<double> number(std::string_view key, double lo, double hi, const char* what);

    // A comma list of exactly `count` numbers within [lo, hi].
    std::optional<std::vector<double>> list(std::string_view key, size_t count, double lo, double hi,
                                            const char* what);

    template <class Enum, size_t N>
    std::optional<Enum> choice(std::string_view key, const std::pair<const char*, Enum> (&names)[N],
                               const char* what) {
        const auto text = section_.get(key);
        if (!text) return std::nullopt;
        for (const auto& [name, value] : names)
            if (zport::ascii_iequal(zport::trim_blanks(*text), name)) return value;
        return bad(key, what, *text), std::nullopt;
    }

    // A key of a form of its own: parse(text) gives the value or nullopt.
    template <class Parse>
    auto parsed(std::string_view key, Parse parse, const char* what) -> decltype(parse(std::string_view{})) {
        const auto text = section_.get(key);
        if (!text) return std::nullopt;
        auto value = parse(*text);
        if (!value) bad(key, what, *text);
        return value;
    }

private:
    void bad(std::string_view key, const char* what, std::string_view value);

    const IniSection& section_;
    std::string& reason_;
    bool ok_ = true;
};

}  // namespace rivak

#endif

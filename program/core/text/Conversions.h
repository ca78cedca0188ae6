// Text-to-number conversion with the program's error: a text that is no number raises
// EConvertError with the usual "'x' is not a valid integer value".
#ifndef PROGRAM_CORE_CONVERSIONS_H
#define PROGRAM_CORE_CONVERSIONS_H

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace prog {

class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A decimal integer: an optional sign and at least one digit, nothing else, within int32.
std::optional<int32_t> TryStrToInt(std::string_view text);
// As TryStrToInt; a text that is no such number raises EConvertError.
int32_t StrToInt(std::string_view text);

}  // namespace prog

#endif

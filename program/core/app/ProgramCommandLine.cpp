/*
 * Matches the first parameter as a device number and the second as a model text. Number is filled
 * whenever the first parameter is an integer, even out of range. Valid needs both parameters to
 * pass.
 */
#include "app/ProgramCommandLine.h"

#include <string_view>

#include "text/Conversions.h"

namespace prog {

namespace {

struct TModelText {
    std::string_view text;
    uint8_t model;
};

// In the order they are tried: E texts, then M1, then M; Latin and Cyrillic letters.
constexpr TModelText kModelTexts[] = {
    {"E", 18},  {"e", 18},  {"Е", 18},  {"е", 18},
    {"M1", 19}, {"m1", 19}, {"М1", 19}, {"м1", 19},
    {"M", 16},  {"m", 16},  {"М", 16},  {"м", 16},
};

}  // namespace

TCommandLine ParseCommandLine(std::span<const std::string> params) {
    TCommandLine line;
    bool numberValid = false;
    if (!params.empty()) {
        if (const auto number = TryStrToInt(params[0])) {
            // For example, "7" and "255" pass, while "11" is stored in Number but leaves the line
            // invalid.
            numberValid = (*number >= 0 && *number <= 10) || *number == 255;
            line.Number = *number;
        }
    }
    // With a single parameter, Valid stays false even when Number was filled.
    if (params.size() < 2) return line;
    for (const TModelText& m : kModelTexts) {
        // Only the whole parameter matches, so "M2" or " M" matches nothing and Model stays 0.
        if (params[1] == m.text) {
            line.Model = m.model;
            break;
        }
    }
    line.Valid = numberValid && line.Model != 0;
    return line;
}

}  // namespace prog

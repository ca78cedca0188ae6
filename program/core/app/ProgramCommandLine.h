// The program's command line: a device number and a model letter.
#ifndef PROGRAM_CORE_PROGRAMCOMMANDLINE_H
#define PROGRAM_CORE_PROGRAMCOMMANDLINE_H

#include <cstdint>
#include <span>
#include <string>

namespace prog {

struct TCommandLine {
    bool Valid = false;  // both parameters valid
    int32_t Number = 0;  // device number: 0..10 or 255 when valid
    uint8_t Model = 0;   // model code, 0 when none matched
};

// params: the parameters after the program name, UTF-8. The number is a decimal 0..10 or 255;
// the model one of "E", "e", "Е", "е" (18), "M1", "m1", "М1", "м1" (19), "M", "m", "М", "м" (16),
// Latin or Cyrillic. Anything else, or fewer than two parameters, makes the line invalid.
TCommandLine ParseCommandLine(std::span<const std::string> params);

}  // namespace prog

#endif

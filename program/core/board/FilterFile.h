// The demodulator's filter files: a text of decimal real numbers (a decimal point) separated by
// blanks or line ends, one per tap, in Firmware/Filter/ of the program folder.
#ifndef PROGRAM_CORE_FILTERFILE_H
#define PROGRAM_CORE_FILTERFILE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace prog {

inline constexpr std::size_t kFilterTaps = 64;

// File name of filter choice 0..9 ("ibsd_8.dat" ... "wded_8.dat"); empty for another value.
std::string_view FilterFileName(uint8_t choice);

// The coefficient field of a tap word: rounded(x x 2048), ties to even, low 16 bits.
uint16_t FilterTapCoefficient(double x);

// The first kFilterTaps numbers of the file (what follows them is not read). Nothing when the
// file cannot be opened or read (only a regular file is: a FIFO, a device or a folder is refused
// at once), holds fewer numbers, or a text among them is no finite number.
std::optional<std::array<double, kFilterTaps>> ReadFilterFile(const std::string& path);

}  // namespace prog

#endif

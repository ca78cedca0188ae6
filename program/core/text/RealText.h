// Real numbers as the operator reads and types them: text with the locale's decimal separator
// (DecimalSep), read and written the same way in every window and in the settings files.
//
// Reading (TryStrToFloat): after optional blanks (spaces, tabs), an optional sign '+' or '-',
// decimal digits with at most one decimal separator and at least one digit on either side of it
// ("5", "5,", ",5"), then an optional exponent 'E' or 'e' with an optional sign and at least one
// digit, then optional blanks and nothing else. The separator may be the locale's DecimalSep or
// either of '.' and ',' (so "0,1" and "0.1" both read as 0.1 whatever the locale); a text with two
// separators, thousands separators, hexadecimal, "nan", "inf" or any other trailing character is
// no number. A value beyond the double range ("1e999") is no number; one too small for it
// ("1e-400") reads as zero of its sign. The C locale plays no part.
//
// Writing (FloatToStr, FloatToStrF): the value is rounded to `precision` significant digits
// (half to even on the exact binary value); d1 d2 ... are those digits without trailing zeros and
// X the decimal exponent of the first one (value = d1.d2... x 10^X).
//  - General: fixed notation when -5 < X < precision: "1000000", "0,1", "0,0001",
//    "123456789012345"; otherwise d1[,d2...]E<X>, the exponent with '-' when negative, no '+', and
//    at least `digits` (0..4) exponent digits: 1e-5 -> "1E-5", 1.5e20 -> "1,5E20",
//    1e15 -> "1E15". Zero is "0" (also negative zero). FloatToStr is General with 15 digits and
//    no minimum exponent width: the shortest text that reads back to the value whenever 15
//    digits suffice for that, and the value rounded to 15 digits otherwise (0.1 + 0.2 -> "0,3").
//  - Exponent: all `precision` digits kept, then 'E', the exponent's sign always, and at least
//    `digits` (0..4) exponent digits: 1.23e-5 with 3 and 2 -> "1,23E-05"; zero "0,00E+00".
//  - Fixed: exactly `digits` (0..18) decimals; the value is rounded to `precision` significant
//    digits or `digits` decimals, whichever keeps fewer, and digits past the precision print as
//    0 (123456789.12345 with 9 and 4 -> "123456789,0000"). A value with more than `precision`
//    integer digits is written in the General form instead (1.5e10 with 9 and 4 -> "1,5E10").
//  - Shortest (ShortestFloatToStr, ShortestSingleToStr): the General text of the fewest digits
//    that reads back (TryStrToFloat, then for a single the nearest single) to the very same
//    value, fixed notation as FloatToStr's (-5 < X < 15): 0.1 -> "0,1" for a double and for the
//    single nearest 0.1 alike, 1000000 -> "1000000", 0.1 + 0.2 -> "0,30000000000000004",
//    1e-5 -> "1E-5". The settings files write reals so, so that a value saved loads back as it was.
// Precision is held to 1..17. A text that rounds to zero has no minus sign ("0,00", "0").
// Not-a-number and infinities are written "NAN", "INF" and "-INF", which read back as no number.
//
// A DecimalSep that is a digit, a sign, 'E'/'e', a blank or a control character is unusable and
// '.' takes its place. All functions are pure and may be called from any thread; the overloads
// without a separator read the program-wide DecimalSep, which only the GUI thread sets at start.
#ifndef PROGRAM_CORE_REALTEXT_H
#define PROGRAM_CORE_REALTEXT_H

#include <optional>
#include <string>
#include <string_view>

namespace prog {

enum class TFloatFormat { General, Exponent, Fixed };


// The separator the texts are written with for `decimalSep`: decimalSep itself, or '.' where it
// is unusable (see above).
char32_t WrittenSeparator(char16_t decimalSep);

// The value of a UTF-8 text as described above, or nullopt when it is no finite number.
std::optional<double> TryStrToFloat(std::string_view text, char16_t decimalSep);
std::optional<double> TryStrToFloat(std::string_view text);  // with DecimalSep

// General text with 15 significant digits (see above), UTF-8.
std::string FloatToStr(double value, char16_t decimalSep);
std::string FloatToStr(double value);  // with DecimalSep

// The shortest text that reads back to the same double, or the same single (see above).
std::string ShortestFloatToStr(double value, char16_t decimalSep);
std::string ShortestSingleToStr(float value, char16_t decimalSep);
std::string ShortestSingleToStr(float value);  // with DecimalSep

// The value in the given form; `digits` is the minimum exponent width for General and Exponent
// (held to 0..4) and the number of decimals for Fixed (held to 0..18).
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits, char16_t decimalSep);
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits);  // with DecimalSep

}  // namespace prog

#endif

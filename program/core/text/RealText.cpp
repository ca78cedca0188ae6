/*
 * Formats doubles and floats as text and parses text back, using a chosen decimal separator
 * character. ToDecimal gets rounded significant digits and an exponent from to_chars in scientific
 * form. GeneralLayout, ExponentFormText and FixedText then lay those digits out, and FloatToStrF
 * picks among them by format after clamping precision to 1..17. TryStrToFloat rebuilds the text
 * into a form from_chars reads. ShortestText raises the precision until the General text parses
 * back to the same value.
 */
#include "text/RealText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <system_error>

#include "base/ProgramGlobals.h"
#include "zport/text.hpp"
#include "zport/utf8.hpp"

namespace prog {

// A separator that would clash with a number's own characters (digit, sign, 'e', blank, control
// character, lone UTF-16 surrogate) is written as '.', which TryStrToFloat always accepts.
char32_t WrittenSeparator(char16_t sep) {
    const bool unusable = sep < 0x20 || sep == 0x7F || (sep >= u'0' && sep <= u'9') || sep == u'+' ||
                          sep == u'-' || sep == u'e' || sep == u'E' || sep == u' ' ||
                          (sep >= 0xD800 && sep <= 0xDFFF);
    return unusable ? U'.' : char32_t{sep};
}

namespace {

// The separator as UTF-8.
std::string SeparatorText(char16_t sep) {
    std::string out;
    zport::append_utf8(out, WrittenSeparator(sep));
    return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits of a finite value rounded to `precision` significant digits, and the exponent
// of the first digit. Zero gives "0" and exponent 0.
struct TDecimal {
    std::string Digits;  // exactly `precision` digits, no sign
    int Exponent = 0;
    bool Negative = false;
};

TDecimal ToDecimal(double value, int precision) {
    TDecimal d;
    d.Negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    // d.ddddde+XXX: at most 1 + 1 + 16 + 5 characters.
    std::array<char, 64> buf{};
    const auto [end, ec] =
        std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, std::chars_format::scientific, precision - 1);
    // A failed conversion yields all zeros with exponent 0, which the layouts print as zero.
    if (ec != std::errc{}) return {std::string(static_cast<std::size_t>(precision), '0'), 0, false};
    const std::string_view text(buf.data(), static_cast<std::size_t>(end - buf.data()));
    const std::size_t e = text.find('e');
    // Keeps the digits before 'e' and skips the '.' that to_chars writes when precision > 1.
    for (const char c : text.substr(0, e))
        if (IsDigit(c)) d.Digits += c;
    std::string_view exponent = text.substr(e + 1);
    // from_chars takes no '+', so "+03" is cut to "03" and read as 3.
    if (!exponent.empty() && exponent.front() == '+') exponent.remove_prefix(1);
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), d.Exponent);
    // -0.0 has its sign bit set; clearing it keeps zero from printing as "-0".
    if (magnitude == 0) d.Negative = false;
    return d;
}

std::string TrimZeros(std::string digits) {
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return digits;
}

std::string ExponentText(int exponent, int width, bool plus) {
    char text[16];
    const char* sign = exponent < 0 ? "-" : (plus ? "+" : "");
    // The width pads the exponent with zeros: exponent 5 with width 2 and plus gives "E+05", while
    // width 0 without plus gives "E5".
    std::snprintf(text, sizeof text, "E%s%0*d", sign, width, std::abs(exponent));
    return text;
}

// d1[,d2...] followed by the exponent.
std::string ScientificText(const TDecimal& d, const std::string& digits, const std::string& sep, int width,
                           bool plus) {
    std::string out = d.Negative ? "-" : "";
    out += digits.front();
    // Example: digits "123", exponent 3, separator "," and width 0 give "1,23E3".
    if (digits.size() > 1) out += sep + digits.substr(1);
    return out + ExponentText(d.Exponent, width, plus);
}

// The General layout of d's digits: fixed notation when -5 < exponent < fixedBelow.
std::string GeneralLayout(const TDecimal& d, int fixedBelow, int width, const std::string& sep) {
    const std::string digits = TrimZeros(d.Digits);
    if (digits == "0") return "0";
    // With fixedBelow 15, 1e15 becomes "1E15" and 0.00001 (exponent -5) becomes "1E-5", while
    // 0.0001 stays fixed.
    if (d.Exponent >= fixedBelow || d.Exponent <= -5) return ScientificText(d, digits, sep, width, false);
    std::string out = d.Negative ? "-" : "";
    if (d.Exponent < 0) {
        // Exponent -3 with digits "25" gives two zeros after the separator: "0.0025".
        out += "0" + sep + std::string(static_cast<std::size_t>(-d.Exponent - 1), '0') + digits;
    } else {
        const auto intCount = static_cast<std::size_t>(d.Exponent) + 1;
        // Exponent 2 means three integer digits: digits "12" become "120", and digits "12345"
        // become "123.45".
        if (digits.size() <= intCount) {
            out += digits + std::string(intCount - digits.size(), '0');
        } else {
            out += digits.substr(0, intCount) + sep + digits.substr(intCount);
        }
    }
    return out;
}

std::string GeneralText(double value, int precision, int width, const std::string& sep) {
    // The precision doubles as the exponent at which fixed notation gives way to scientific.
    return GeneralLayout(ToDecimal(value, precision), precision, width, sep);
}

// The fewest significant digits whose General text reads back to `value` as a T.
template <class T>
std::string ShortestText(T value, char16_t decimalSep) {
    const auto wide = static_cast<double>(value);
    // NaN and infinities take FloatToStrF's "NAN", "INF" and "-INF".
    if (!std::isfinite(wide)) return FloatToStrF(wide, TFloatFormat::General, 15, 0, decimalSep);
    const std::string sep = SeparatorText(decimalSep);
    std::string text;
    // A double always round-trips by 17 digits. For a float the comparison is made after
    // narrowing, so 0.1f stops at precision 1 with "0.1".
    for (int precision = 1; precision <= 17; ++precision) {
        // Fixed notation up to the same exponent as FloatToStr's, so that 1000000 stays 1000000.
        text = GeneralLayout(ToDecimal(wide, precision), 15, 0, sep);
        const auto back = TryStrToFloat(text, decimalSep);
        if (back && static_cast<T>(*back) == value) break;
    }
    return text;
}

std::string ExponentFormText(double value, int precision, int width, const std::string& sep) {
    TDecimal d = ToDecimal(value, precision);
    // A value whose digits are all zeros drops its sign.
    if (d.Digits.find_first_not_of('0') == std::string::npos) d.Negative = false;
    // Trailing zeros are kept and the exponent is always signed: 1234.56 at precision 4 with width
    // 2 gives "1.235E+03".
    return ScientificText(d, d.Digits, sep, width, true);
}

std::string FixedText(double value, int precision, int decimals, const std::string& sep) {
    const TDecimal d = ToDecimal(value, precision);
    const int intCount = d.Exponent + 1;
    // More integer digits than the precision allows goes to General: 12345 at precision 3 gives
    // "1.23E4".
    if (intCount > precision) return GeneralText(value, precision, 0, sep);
    std::string body;  // digits with '.' as separator
    // Example: 3.14159 at precision 3 with 4 decimals has digits "314", which are placed as "3.14"
    // and padded to "3.1400".
    if (intCount + decimals >= precision) {
        // The precision rounds first: place its digits and pad the decimals with zeros.
        std::string digits = d.Digits;
        // A value below 1 is given leading zeros first: 0.00123 at precision 2 has digits "12" and
        // intCount -2, giving "00012" and then "0.0012".
        if (intCount <= 0) {
            digits = std::string(static_cast<std::size_t>(1 - intCount), '0') + digits;
            body = digits.substr(0, 1) + "." + digits.substr(1);
        } else {
            body = digits.substr(0, static_cast<std::size_t>(intCount)) + "." +
                   digits.substr(static_cast<std::size_t>(intCount));
        }
        const std::size_t point = body.find('.');
        const std::size_t have = body.size() - point - 1;
        const auto want = static_cast<std::size_t>(decimals);
        if (have < want) body += std::string(want - have, '0');
        else body.resize(point + 1 + want);  // only zeros past the precision's digits
    } else {
        // The decimals round first: the exact value rounded at `decimals` places.
        std::array<char, 400> buf{};
        const auto [end, ec] =
            std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value), std::chars_format::fixed, decimals);
        if (ec != std::errc{}) return GeneralText(value, precision, 0, sep);
        body.assign(buf.data(), end);
    }
    // With 0 decimals the first branch leaves a trailing '.' ("123."), which is dropped here.
    if (!body.empty() && body.back() == '.') body.pop_back();
    // A value that rounds to all zeros prints without '-': -0.001 with 2 decimals gives "0.00".
    const bool zero = body.find_first_not_of("0.") == std::string::npos;
    std::string out = (d.Negative && !zero) ? "-" : "";
    // The layout works with '.' only; the chosen separator is substituted last.
    for (const char c : body) {
        if (c == '.') out += sep;
        else out += c;
    }
    return out;
}

// Parses a run of decimal digits of an exponent, saturating far beyond any double's range.
int64_t SaturatedExponent(std::string_view digits) {
    int64_t value = 0;
    // The cap lies far beyond any double's exponent, so a huge exponent text cannot overflow
    // int64, and its sum with leadExponent still has the right sign.
    for (const char c : digits) value = std::min<int64_t>(value * 10 + (c - '0'), 1'000'000'000);
    return value;
}

}  // namespace

std::optional<double> TryStrToFloat(std::string_view text, char16_t decimalSep) {
    text = zport::trim_blanks(text);
    const std::string localSep = SeparatorText(decimalSep);

    std::string plain;  // what from_chars reads: '-', digits, '.', 'e', exponent
    plain.reserve(text.size());
    std::size_t i = 0;
    bool negative = false;
    // '+' is dropped because from_chars refuses it, while '-' is kept in the copy.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        if (negative) plain += '-';
        ++i;
    }
    int intDigits = 0, fracDigits = 0;
    bool haveSep = false;
    // Exponent of the first non-zero digit, for telling an underflow from an overflow.
    std::optional<int64_t> leadExponent;
    while (i < text.size()) {
        const char c = text[i];
        if (IsDigit(c)) {
            if (haveSep) {
                ++fracDigits;
                // Example: in "0.005" the first non-zero digit is the third after the separator,
                // so leadExponent is -3.
                if (!leadExponent && c != '0') leadExponent = -fracDigits;
            } else {
                ++intDigits;
            }
            plain += c;
            ++i;
            continue;
        }
        std::size_t sepLength = 0;
        // '.' and ',' always count as separators besides the local one. A second separator stops
        // the scan, and the trailing-text check then rejects it, so "1.2.3" fails.
        if (c == '.' || c == ',') sepLength = 1;
        else if (text.substr(i).starts_with(localSep)) sepLength = localSep.size();
        if (sepLength == 0 || haveSep) break;
        haveSep = true;
        plain += '.';
        i += sepLength;
    }
    // A sign or separator with no digit, such as "-" or ".", is no number.
    if (intDigits + fracDigits == 0) return std::nullopt;
    if (!leadExponent) {
        // The first non-zero digit, if any, lies in the integer part.
        const std::string_view digits = std::string_view(plain).substr(negative ? 1 : 0);
        const std::size_t first = digits.find_first_not_of('0');
        // Leading zeros are skipped: "0012.5" has its first non-zero digit at index 2 of 4 integer
        // digits, so leadExponent is 1. An all-zero mantissa leaves it empty.
        if (first != std::string_view::npos && first < static_cast<std::size_t>(intDigits))
            leadExponent = intDigits - 1 - static_cast<int64_t>(first);
    }
    int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        bool expNegative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            expNegative = text[i] == '-';
            plain += text[i];
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i])) plain += text[i++];
        // An 'e' without digits, as in "1e" or "1e+", is refused.
        if (i == start) return std::nullopt;
        exponent = SaturatedExponent(text.substr(start, i - start)) * (expNegative ? -1 : 1);
    }
    // Any character left after the number makes the whole text invalid.
    if (i != text.size()) return std::nullopt;

    double value = 0;
    const char* const last = plain.data() + plain.size();
    const auto [end, ec] = std::from_chars(plain.data(), last, value, std::chars_format::general);
    if (end != last) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Too small for a double reads as zero; too large is no number.
        if (leadExponent && *leadExponent + exponent < 0) return negative ? -0.0 : 0.0;
        return std::nullopt;
    }
    if (ec != std::errc{} || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Uses the program-wide DecimalSep.
std::optional<double> TryStrToFloat(std::string_view text) { return TryStrToFloat(text, DecimalSep); }

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits, char16_t decimalSep) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    // Precision is clamped to 1..17. The digits argument is clamped to an exponent width of 0..4
    // for General and Exponent, and to 0..18 decimals for Fixed.
    precision = std::clamp(precision, 1, 17);
    const std::string sep = SeparatorText(decimalSep);
    switch (format) {
        case TFloatFormat::General:
            return GeneralText(value, precision, std::clamp(digits, 0, 4), sep);
        case TFloatFormat::Exponent:
            return ExponentFormText(value, precision, std::clamp(digits, 0, 4), sep);
        case TFloatFormat::Fixed:
            return FixedText(value, precision, std::clamp(digits, 0, 18), sep);
    }
    // A format value outside the enum falls back to General.
    return GeneralText(value, precision, 0, sep);
}

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
    return FloatToStrF(value, format, precision, digits, DecimalSep);
}

std::string FloatToStr(double value, char16_t decimalSep) {
    return FloatToStrF(value, TFloatFormat::General, 15, 0, decimalSep);
}

std::string FloatToStr(double value) { return FloatToStr(value, DecimalSep); }

std::string ShortestFloatToStr(double value, char16_t decimalSep) { return ShortestText(value, decimalSep); }
// The round-trip is checked as a float, which often needs fewer digits than the same value checked
// as a double.
std::string ShortestSingleToStr(float value, char16_t decimalSep) { return ShortestText(value, decimalSep); }
std::string ShortestSingleToStr(float value) { return ShortestSingleToStr(value, DecimalSep); }

}  // namespace prog

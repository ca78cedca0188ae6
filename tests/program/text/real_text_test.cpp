// Real numbers read from and written to text with the locale's decimal separator.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "text/RealText.h"
#include "base/ProgramGlobals.h"

using prog::FloatToStr;
using prog::FloatToStrF;
using prog::TFloatFormat;
using prog::TryStrToFloat;

namespace {

struct ReadCase {
    const char* text;
    double expected;
};

// Every case is read with both separators, because the reader accepts '.' and ',' whatever
// separator it is given. Blanks and tabs around the number are skipped, and a separator may lack
// digits on either side.
TEST(ProgramRealText, ReadsEitherSeparatorExponentsAndBlanks) {
    const ReadCase cases[] = {
        {"0,1", 0.1},        {"0.1", 0.1},          {"1E-5", 1e-5},        {"1e-5", 1e-5},
        {"1,5E20", 1.5e20},  {"-2,5e+3", -2500},    {"+7", 7},             {"  12 ", 12},
        {"\t3,5\t", 3.5},    {"5,", 5},             {",5", 0.5},           {"1000000", 1e6},
        {"007.50", 7.5},     {"0e99999", 0},        {"1e-400", 0},         {"0,0000001e-320", 0},
        {"4e-320", 4e-320},  {"1,7976931348623157e308", std::numeric_limits<double>::max()},
        {"-0", 0},
    };
    for (const char16_t sep : {u',', u'.'}) {
        for (const ReadCase& c : cases) {
            // The result is an optional, empty when the text is refused.
            const auto value = TryStrToFloat(c.text, sep);
            ASSERT_TRUE(value.has_value()) << c.text << " with '" << char(sep) << "'";
            // Exact equality means "0,1" must round to the same double as the literal 0.1.
            // Underflow to zero is accepted, not refused, and -0 passes because -0 == 0.
            EXPECT_EQ(*value, c.expected) << c.text;
        }
    }
    // A value too small for a double keeps its sign.
    EXPECT_TRUE(std::signbit(*TryStrToFloat("-1e-400", u',')));
}

// Refused inputs include lone signs or separators, two separators (mixed or not), grouping marks,
// incomplete or fractional exponents, and the nan and inf spellings. Overflow past the largest
// double, hex forms, trailing characters, inner blanks, doubled signs, and non-ASCII digits or
// spaces are refused too.
TEST(ProgramRealText, RefusesWhatIsNoFiniteDecimalNumber) {
    const char* const refused[] = {
        "",      " ",      ",",       ".",      "-",        "+",        "1,2,3",   "1.000,5", "1,000.5",
        "1e",    "1e+",    "e5",      "E",      "nan",      "NaN",      "inf",     "-inf",    "infinity",
        "1e999", "-1e999", "0x1F",    "0x1p3",  "1,5x",     "1 5",      "--1",     "+-1",     "1e5.5",
        "1,5E",  "1e 5",   "- 1",     "1_000",  "\xEF\xBC\x91",  // a full-width digit one
        "1\xC2\xA0" "5",  // digits around a no-break space
    };
    for (const char* text : refused) {
        EXPECT_FALSE(TryStrToFloat(text, u',').has_value()) << '"' << text << '"';
        EXPECT_FALSE(TryStrToFloat(text, u'.').has_value()) << '"' << text << '"';
    }
}

TEST(ProgramRealText, SeparatorOtherThanPointOrCommaAndUnusableOnes) {
    // An Arabic decimal separator (U+066B) is read and written, and '.' and ',' still read.
    EXPECT_EQ(TryStrToFloat("1\xD9\xAB" "5", u'\u066B'), 1.5);
    EXPECT_EQ(TryStrToFloat("1.5", u'\u066B'), 1.5);
    EXPECT_EQ(TryStrToFloat("1,5", u'\u066B'), 1.5);
    // Mixing the given separator with '.' in one number counts as two separators and is refused.
    EXPECT_FALSE(TryStrToFloat("1\xD9\xAB" "5.5", u'\u066B').has_value());
    EXPECT_EQ(FloatToStr(1.5, u'\u066B'), "1\xD9\xAB" "5");
    // A separator that would clash with a number's own characters falls back to '.'.
    for (const char16_t bad : {u'\0', u'5', u'-', u'E', u'e', u' '}) {
        // The rejected separators are digits, signs, exponent letters, a blank or zero, which
        // would make the written text ambiguous.
        EXPECT_EQ(FloatToStr(2.25, bad), "2.25");
        EXPECT_EQ(TryStrToFloat("2.25", bad), 2.25);
    }
}

TEST(ProgramRealText, UsesTheProgramsDecimalSeparatorByDefault) {
    // Saved and restored around the test. With EXPECT only, the restore line always runs.
    const char16_t saved = prog::DecimalSep;
    prog::DecimalSep = u',';
    // The overloads without a separator read prog::DecimalSep at call time, so changing it affects
    // the very next call.
    EXPECT_EQ(FloatToStr(0.1), "0,1");
    EXPECT_EQ(TryStrToFloat("0,25"), 0.25);
    EXPECT_EQ(TryStrToFloat("0.25"), 0.25);
    EXPECT_EQ(FloatToStrF(1.23e-5, TFloatFormat::Exponent, 3, 2), "1,23E-05");
    prog::DecimalSep = u'.';
    EXPECT_EQ(FloatToStr(0.1), "0.1");
    EXPECT_EQ(TryStrToFloat("0,25"), 0.25);
    prog::DecimalSep = saved;
}

struct WriteCase {
    double value;
    const char* comma;
};

// From these cases: at most 15 significant digits, no trailing zeros, and exponent form below 1e-4
// and from 1e15 up (checked after rounding). The exponent has no plus sign and no leading zeros.
// -0 is written without its sign, and NaN and infinities come out as NAN and INF, which the reader
// refuses.
TEST(ProgramRealText, GeneralTextAsTheProgramWritesIt) {
    const WriteCase cases[] = {
        {1000000, "1000000"},
        {1000, "1000"},
        {0.1, "0,1"},
        {11.4, "11,4"},
        {-2.5, "-2,5"},
        {0, "0"},
        {-0.0, "0"},
        {1e-5, "1E-5"},  // the smallest step the carrier edit allows
        {1.5e-5, "1,5E-5"},
        {0.0001, "0,0001"},
        {0.00012, "0,00012"},
        {1.5e20, "1,5E20"},
        {1e15, "1E15"},
        {123456789012345, "123456789012345"},
        {999999999999999.9, "1E15"},  // rounding to 15 digits moves the exponent
        {1e100, "1E100"},
        {-3.25e-7, "-3,25E-7"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {2.0 / 3, "0,666666666666667"},
        {std::numeric_limits<double>::max(), "1,79769313486232E308"},
        {std::numeric_limits<double>::denorm_min(), "4,94065645841247E-324"},
        {std::nan(""), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const WriteCase& c : cases) {
        EXPECT_EQ(FloatToStr(c.value, u','), c.comma) << c.value;
        // The point variant is made by swapping commas, which works because no expected text holds
        // a comma other than the separator.
        std::string point = c.comma;
        for (char& ch : point)
            if (ch == ',') ch = '.';
        EXPECT_EQ(FloatToStr(c.value, u'.'), point) << c.value;
    }
    for (const char* written : {"NAN", "INF", "-INF"}) EXPECT_FALSE(TryStrToFloat(written, u',').has_value());
}

TEST(ProgramRealText, GeneralTextReadsBackToTheSameValue) {
    // Values with up to 15 significant digits come back exactly; others come back within the
    // 15th digit and then stay put.
    const double exact[] = {1000000, 0.1, 1e-5, 950000.125, 2150000, 11.4, 5200, 0.00001, 72, 123456.789012345,
                            -1e-300, 4032, 3.14159265358979};
    for (const char16_t sep : {u',', u'.'}) {
        for (const double v : exact) EXPECT_EQ(TryStrToFloat(FloatToStr(v, sep), sep), v) << v;
    }
    // A fixed seed makes each failing draw reproducible on the same standard library.
    std::mt19937_64 random(20261214);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    // Exponents down to -320 reach subnormal doubles, where fewer significant bits are left.
    std::uniform_int_distribution<int> exponent(-320, 300);
    for (int k = 0; k < 2000; ++k) {
        const double v = mantissa(random) * std::pow(10.0, exponent(random)) * (k % 2 ? -1 : 1);
        const std::string text = FloatToStr(v, u',');
        const auto back = TryStrToFloat(text, u',');
        ASSERT_TRUE(back.has_value()) << text;
        // The relative bound of about the 15th digit only holds for normal values, so subnormals
        // are checked by the stable-text test alone.
        if (std::fabs(v) >= std::numeric_limits<double>::min()) {
            EXPECT_LE(std::fabs(*back - v), std::fabs(v) * 5e-15) << text;
        }
        // Writing the read-back value gives the same text again, so the text is stable after one
        // round trip.
        EXPECT_EQ(FloatToStr(*back, u','), text);
    }
}

// The settings files' reals: the fewest digits that read back to the very value of the field's
// type, laid out as FloatToStr lays them out.
TEST(ProgramRealText, ShortestTextReadsBackToTheSameDoubleOrSingle) {
    struct TCase {
        double value;
        const char* asDouble;
        const char* asSingle;  // the single nearest the value
    };
    // For example, 0.1+0.2 needs 17 digits as a double but rounds to 0,3 as a single. 16777217 has
    // no float and becomes 16777216. 5e-324 underflows to 0 as a float. 123456789012345 as a
    // single is written in full, because exponent form starts only at 1e15.
    const TCase cases[] = {
        {0.1, "0,1", "0,1"},
        {1000000, "1000000", "1000000"},
        {-3.7, "-3,7", "-3,7"},
        {0.1 + 0.2, "0,30000000000000004", "0,3"},
        {1e-5, "1E-5", "1E-5"},
        {950000.125, "950000,125", "950000,1"},
        {1234567.891, "1234567,891", "1234567,9"},
        {1.0 / 3, "0,3333333333333333", "0,33333334"},
        {16777217, "16777217", "16777216"},
        {3e38, "3E38", "3E38"},
        {1e15, "1E15", "1E15"},
        {123456789012345, "123456789012345", "123456790000000"},
        {-0.0, "0", "0"},
        {5e-324, "5E-324", "0"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(prog::ShortestFloatToStr(c.value, u','), c.asDouble) << c.value;
        EXPECT_EQ(prog::ShortestSingleToStr(static_cast<float>(c.value), u','), c.asSingle) << c.value;
        // The double text must read back exactly. The single text is read as a double and then
        // narrowed, and must land on the same float.
        EXPECT_EQ(TryStrToFloat(c.asDouble, u','), c.value) << c.asDouble;
        EXPECT_EQ(static_cast<float>(*TryStrToFloat(c.asSingle, u',')), static_cast<float>(c.value)) << c.asSingle;
    }
    std::mt19937_64 random(20261215);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    // Exponents -40..38 span the float range, float subnormals included, while every draw stays
    // within the double range.
    std::uniform_int_distribution<int> exponent(-40, 38);
    for (int k = 0; k < 4000; ++k) {
        const double v = mantissa(random) * std::pow(10.0, exponent(random)) * (k % 2 ? -1 : 1);
        const std::string wide = prog::ShortestFloatToStr(v, u'.');
        // Comparing the optional with a double is true only when the optional holds that value, so
        // a refused text fails too.
        ASSERT_EQ(TryStrToFloat(wide, u'.'), v) << wide;
        // A single holds up to about 3.4e38: the larger values of the draw are doubles only.
        if (std::fabs(v) > std::numeric_limits<float>::max()) continue;
        const auto single = static_cast<float>(v);
        const std::string narrow = prog::ShortestSingleToStr(single, u'.');
        const std::optional<double> read = TryStrToFloat(narrow, u'.');
        ASSERT_TRUE(read.has_value()) << narrow;
        ASSERT_EQ(static_cast<float>(*read), single) << narrow;
        // The shortest single text is never longer than the 15-digit general text of the same
        // value.
        EXPECT_LE(narrow.size(), FloatToStr(static_cast<double>(single), u'.').size()) << narrow;
    }
}

struct FormatCase {
    double value;
    TFloatFormat format;
    int precision, digits;
    const char* expected;
};

// In Fixed, precision caps the significant digits and digits sets the decimals. Places past the
// precision are written as zeros, so 1000123.45678 becomes 1000123,46 padded to 1000123,4600. With
// more integer digits than the precision it switches to exponent form, and a rounding carry can
// add a digit, as 99.96 becomes 100,0.
TEST(ProgramRealText, FixedAndExponentForms) {
    const FormatCase cases[] = {
        // Measured frequencies: 4 decimals, at most 9 significant digits.
        {123456789.12345, TFloatFormat::Fixed, 9, 4, "123456789,0000"},
        {1000123.45678, TFloatFormat::Fixed, 9, 4, "1000123,4600"},
        {1012.3456789, TFloatFormat::Fixed, 9, 4, "1012,3457"},
        {1.5e10, TFloatFormat::Fixed, 9, 4, "1,5E10"},  // more integer digits than the precision
        // The simulator's produced clock: 4 significant digits, 5 decimals.
        {998.2175, TFloatFormat::Fixed, 4, 5, "998,20000"},
        // Marker values: 11 significant digits, 6 decimals.
        {1234.5678, TFloatFormat::Fixed, 11, 6, "1234,567800"},
        {1000012.3456789, TFloatFormat::Fixed, 11, 6, "1000012,345700"},
        {0.00012346, TFloatFormat::Fixed, 4, 8, "0,00012350"},
        {12.3456, TFloatFormat::Fixed, 9, 0, "12"},
        {-12.75, TFloatFormat::Fixed, 4, 1, "-12,8"},
        {-0.001, TFloatFormat::Fixed, 15, 2, "0,00"},
        {0, TFloatFormat::Fixed, 4, 1, "0,0"},
        {99.96, TFloatFormat::Fixed, 4, 1, "100,0"},
        // Decoder error rate: 3 significant digits, exponent of at least 2 digits with its sign.
        {1.23e-5, TFloatFormat::Exponent, 3, 2, "1,23E-05"},
        {1.23456e-5, TFloatFormat::Exponent, 3, 2, "1,23E-05"},
        {1e-5, TFloatFormat::Exponent, 3, 2, "1,00E-05"},
        {9.999e-6, TFloatFormat::Exponent, 3, 2, "1,00E-05"},
        {-4.56e7, TFloatFormat::Exponent, 3, 2, "-4,56E+07"},
        {0, TFloatFormat::Exponent, 3, 2, "0,00E+00"},
        {0.5, TFloatFormat::Exponent, 3, 2, "5,00E-01"},
        {2e-123, TFloatFormat::Exponent, 3, 2, "2,00E-123"},
        {1.5, TFloatFormat::Exponent, 1, 0, "2E+0"},
        // General with a minimum exponent width; precisions are held to 1..17.
        {1e-5, TFloatFormat::General, 15, 2, "1E-05"},
        {15, TFloatFormat::General, 1, 0, "2E1"},
        {0.1, TFloatFormat::General, 40, 0, "0,10000000000000001"},
        {0.1, TFloatFormat::General, 0, 0, "0,1"},
        {std::nan(""), TFloatFormat::Fixed, 9, 4, "NAN"},
    };
    // In Exponent, digits is the minimum exponent width with its sign always shown, and
    // three-digit exponents stay whole. General's precision is held to 1..17, so 40 acts as 17 and
    // 0 as 1.
    for (const FormatCase& c : cases)
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, u','), c.expected)
            << c.value << " " << int(c.format) << " " << c.precision << " " << c.digits;
}

}  // namespace

// The program's command line: device number and model letter.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "text/Conversions.h"
#include "app/ProgramCommandLine.h"

using prog::ParseCommandLine;

namespace {

// number and model are only compared when valid is true.
struct LineCase {
    const char* name;
    std::vector<std::string> params;
    bool valid;
    int32_t number;
    // Model codes as the cases expect them: 18 for E, 19 for M1, 16 for M, whether the letters are
    // Latin or Cyrillic and in either case.
    uint8_t model;
};

// Makes gtest print just the case name in failure messages instead of the struct's raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// Test names come from the name field, so within a suite each must be unique and made of letters,
// digits and underscores, as gtest requires.
std::string CaseName(const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; }

class ProgramCommandLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProgramCommandLine, ParsesNumberAndModel) {
    const LineCase& c = GetParam();
    // The first parameter is the device number and the second the model text. The
    // ExtraParameterIgnored case shows that a third parameter is ignored.
    const prog::TCommandLine line = ParseCommandLine(c.params);
    EXPECT_EQ(line.Valid, c.valid);
    // When the line is invalid, Number and Model are left unchecked, so these tests set no values
    // for them on failure.
    if (c.valid) {
        EXPECT_EQ(line.Number, c.number);
        EXPECT_EQ(line.Model, c.model);
    }
}

// Every model text, Latin and Cyrillic, in both cases.
INSTANTIATE_TEST_SUITE_P(ModelTexts, ProgramCommandLine,
                         ::testing::Values(LineCase{"Latin_E", {"0", "E"}, true, 0, 18}, LineCase{"Latin_e", {"1", "e"}, true, 1, 18},
                                           LineCase{"Cyrillic_E", {"2", "Е"}, true, 2, 18}, LineCase{"Cyrillic_e", {"3", "е"}, true, 3, 18},
                                           LineCase{"Latin_M1", {"4", "M1"}, true, 4, 19}, LineCase{"Latin_m1", {"5", "m1"}, true, 5, 19},
                                           LineCase{"Cyrillic_M1", {"6", "М1"}, true, 6, 19}, LineCase{"Cyrillic_m1", {"3", "м1"}, true, 3, 19},
                                           LineCase{"Latin_M", {"7", "M"}, true, 7, 16}, LineCase{"Latin_m", {"8", "m"}, true, 8, 16},
                                           LineCase{"Cyrillic_M", {"9", "М"}, true, 9, 16}, LineCase{"Cyrillic_m", {"10", "м"}, true, 10, 16},
                                           LineCase{"Number255", {"255", "E"}, true, 255, 18},
                                           LineCase{"ExtraParameterIgnored", {"0", "M", "extra"}, true, 0, 16}),
                         CaseName);

// From these cases, the numbers 0 to 10 and 255 are accepted, while 11, 254, 256 and -1 are
// refused. The model must match one of the texts exactly, with no blank, extra letter or digit.
// The number must be plain decimal with no blanks or trailing letters, and a number too big for
// the type is refused rather than wrapped.
INSTANTIATE_TEST_SUITE_P(BadInput, ProgramCommandLine,
                         ::testing::Values(LineCase{"Nothing", {}, false, 0, 0}, LineCase{"NumberAlone", {"3"}, false, 0, 0},
                                           LineCase{"Number11", {"11", "E"}, false, 0, 0}, LineCase{"Negative", {"-1", "E"}, false, 0, 0},
                                           LineCase{"Number254", {"254", "E"}, false, 0, 0}, LineCase{"Number256", {"256", "E"}, false, 0, 0},
                                           LineCase{"UnknownModel", {"3", "X"}, false, 0, 0}, LineCase{"DoubledModel", {"3", "ee"}, false, 0, 0},
                                           LineCase{"ModelAndDigit", {"3", "E1"}, false, 0, 0}, LineCase{"BlankBeforeModel", {"3", " E"}, false, 0, 0},
                                           LineCase{"EmptyModel", {"3", ""}, false, 0, 0}, LineCase{"EmptyNumber", {"", "E"}, false, 0, 0},
                                           LineCase{"NumberNotDecimal", {"x", "E"}, false, 0, 0}, LineCase{"TrailingLetter", {"3x", "E"}, false, 0, 0},
                                           LineCase{"BlankBeforeNumber", {" 3", "E"}, false, 0, 0},
                                           LineCase{"NumberOverflows", {"99999999999", "E"}, false, 0, 0},
                                           LineCase{"SwappedParameters", {"E", "3"}, false, 0, 0}),
                         CaseName);

}  // namespace

namespace {

// TryStrToInt returns an optional. It accepts leading zeros and one sign, and takes the full int32
// range down to INT32_MIN. It refuses empty text, a lone or doubled sign, 2147483648, blanks on
// either side, hex, and non-digits.
TEST(ProgramConversions, DecimalIntegersOnly) {
    EXPECT_EQ(prog::TryStrToInt("0018230003"), 18230003);
    EXPECT_EQ(prog::TryStrToInt("-0000000001"), -1);
    EXPECT_EQ(prog::TryStrToInt("+7"), 7);
    EXPECT_EQ(prog::TryStrToInt("-2147483648"), INT32_MIN);
    for (const char* bad : {"", "+", "-", "+-1", "++1", "2147483648", "1 ", " 1", "0x10", "Н/Д"})
        EXPECT_FALSE(prog::TryStrToInt(bad).has_value()) << bad;
    // Where TryStrToInt gives no value, StrToInt throws EConvertError instead.
    EXPECT_THROW(prog::StrToInt("Н/Д"), prog::EConvertError);
}

}  // namespace

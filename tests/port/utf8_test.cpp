// The UTF-8 and UTF-16 codec: every scalar value there and back, and each kind of malformed
// input replaced once per broken sequence, with the decoder telling where.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "zport/utf8.hpp"

namespace {

using zport::utf8_char;

// U+FFFD in UTF-8, three bytes: what each malformed sequence turns into.
constexpr std::string_view kFffd = "\xEF\xBF\xBD";

// Brute force over 0..0x10FFFF, skipping what is_scalar_value rejects. ASSERT stops at the first
// failing code point rather than flooding the log.
TEST(ZportUtf8, EveryScalarValueEncodesAndDecodesBack) {
    // Four bytes is the longest encoding, and the buffer is reused for each code point.
    std::array<char, 4> bytes{};
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (!zport::is_scalar_value(cp)) continue;
        const std::size_t length = zport::encode_utf8(cp, bytes);
        const std::size_t expected = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        ASSERT_EQ(length, expected) << std::hex << unsigned(cp);
        const std::string_view text(bytes.data(), length);
        const utf8_char c = zport::decode_utf8_char(text);
        ASSERT_TRUE(c.well_formed) << std::hex << unsigned(cp);
        ASSERT_EQ(c.code_point, cp);
        ASSERT_EQ(c.length, length);
        ASSERT_TRUE(zport::is_valid_utf8(text));
    }
}

struct EncodeCase {
    char32_t code_point;
    std::string_view bytes;
};

TEST(ZportUtf8, EncodesOneToFourBytesAndNoScalarValueAsTheReplacement) {
    // The values straddle each length boundary (0x7F/0x80, 0x7FF/0x800, 0xFFFF/0x10000).
    // Surrogates and values above 0x10FFFF are expected to come out as the replacement character.
    const EncodeCase cases[] = {
        {0x00, std::string_view("\0", 1)},
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x42F, "Я"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "€"},
        {0xD7FF, "\xED\x9F\xBF"},
        {0xE000, "\xEE\x80\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1D11E, "𝄞"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, kFffd},  // surrogates are no characters
        {0xDFFF, kFffd},
        {0x110000, kFffd},  // beyond Unicode
        {0xFFFFFFFF, kFffd},
    };
    for (const EncodeCase& c : cases) {
        // Starting from "<" shows that append_utf8 appends after existing text instead of
        // overwriting it.
        std::string out = "<";
        zport::append_utf8(out, c.code_point);
        EXPECT_EQ(out, "<" + std::string(c.bytes)) << std::hex << unsigned(c.code_point);
    }
}

// Input, its cleaned text (M stands for U+FFFD), and where each replacement went in the result.
struct CleanCase {
    const char* what;
    std::string_view in;
    std::string_view out;
    // Offsets count bytes of the output. For example, "a\x80\xBF" gives "aMM" with offsets 1 and
    // 4, because the first replacement takes three bytes.
    std::vector<std::size_t> replaced;
};

// Expands each 'M' into the three bytes of kFffd so the expected texts stay readable; a literal M
// therefore cannot appear in an expected output.
std::string WithMarks(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == 'M') out += kFffd;
        else out += c;
    }
    return out;
}

TEST(ZportUtf8, EachMalformedSequenceBecomesOneReplacementWhereTheDecoderSaysSo) {
    // A sequence cut short becomes one replacement however many bytes it had ("\xE2\x82" gives M).
    // An overlong form, a surrogate, a value past U+10FFFF or a lead from F5 up gives one
    // replacement per byte ("\xE0\x80\xAF" gives MMM). In "cut by a new lead", only the first E2
    // is replaced and the euro sign that follows still decodes.
    const CleanCase cases[] = {
        {"ascii", "plain", "plain", {}},
        {"two, three and four bytes", "\xC2\xA9€😀", "\xC2\xA9€😀", {}},
        {"a replacement character of the input", "a\xEF\xBF\xBD", "a\xEF\xBF\xBD", {}},
        {"lone continuation", "\x80", "M", {0}},
        {"continuations in a row", "a\x80\xBF", "aMM", {1, 4}},
        {"two bytes cut at the end", "x\xC3", "xM", {1}},
        {"three bytes cut at the end", "\xE2\x82", "M", {0}},
        {"four bytes cut at the end", "\xF0\x9F\x98", "M", {0}},
        {"cut by a letter", "\xE2\x82z\xF0\x9F\x98z", "MzMz", {0, 4}},
        {"cut by a new lead", "\xE2\xE2\x82\xAC", "M€", {0}},
        {"overlong two bytes", "\xC0\xAF", "MM", {0, 3}},
        {"overlong two bytes, C1", "\xC1\xBF", "MM", {0, 3}},
        {"overlong three bytes", "\xE0\x80\xAF", "MMM", {0, 3, 6}},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", "MMMM", {0, 3, 6, 9}},
        {"high surrogate", "\xED\xA0\x80", "MMM", {0, 3, 6}},
        {"low surrogate", "\xED\xBF\xBF", "MMM", {0, 3, 6}},
        {"above U+10FFFF after F4", "\xF4\x90\x80\x80", "MMMM", {0, 3, 6, 9}},
        {"F5 begins nothing", "\xF5\x80\x80\x80", "MMMM", {0, 3, 6, 9}},
        {"FF begins nothing", "\xFF.", "M.", {0}},
        {"mixed with text", "Я\x80я\xE2\x82", "ЯMяM", {2, 7}},
    };
    for (const CleanCase& c : cases) {
        // The 99 already in the vector checks that clean_utf8 appends offsets after existing
        // contents.
        std::vector<std::size_t> replaced = {99};  // appended to, not cleared
        EXPECT_EQ(zport::clean_utf8(c.in, &replaced), WithMarks(c.out)) << c.what;
        std::vector<std::size_t> expected = {99};
        expected.insert(expected.end(), c.replaced.begin(), c.replaced.end());
        EXPECT_EQ(replaced, expected) << c.what;
        // Input counts as valid exactly when cleaning replaced nothing.
        EXPECT_EQ(zport::is_valid_utf8(c.in), c.replaced.empty()) << c.what;
        // The overload without a report vector must clean to the same text.
        EXPECT_EQ(zport::clean_utf8(c.in), WithMarks(c.out)) << c.what << " (no report asked)";
        // The first character alone: malformed exactly when the first replacement is at 0.
        const utf8_char first = zport::decode_utf8_char(c.in);
        EXPECT_EQ(first.well_formed, c.replaced.empty() || c.replaced.front() != 0) << c.what;
    }
}

// UTF-16 units (written here as little-endian pairs), the UTF-8 result, replacement offsets.
struct WideCase {
    const char* what;
    std::u16string_view units;
    // When set, one stray byte 'Q' is appended after the units; the decoder must drop it without
    // adding a replacement.
    bool odd_byte;
    std::string_view out;
    // Offsets are in the UTF-8 output: in "low alone" the second replacement starts at 3, after
    // the first one's three bytes.
    std::vector<std::size_t> replaced;
};

// Writes each unit as two bytes in the chosen order; for example, я (0x044F) becomes 4F 04
// little-endian and 04 4F big-endian.
std::string Bytes(std::u16string_view units, bool big_endian) {
    std::string bytes;
    for (const char16_t u : units) {
        // The cast to char keeps only the low eight bits of each half.
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        bytes += big_endian ? hi : lo;
        bytes += big_endian ? lo : hi;
    }
    return bytes;
}

TEST(ZportUtf16, PairsJoinUnpairedSurrogatesAreReplacedAndAnOddByteIsDropped) {
    const WideCase cases[] = {
        {"basic plane", u"Aя€", false, "Aя€", {}},
        {"a pair", u"x\xD834\xDD1Ey", false, "x𝄞y", {}},
        {"odd last byte", u"ab", true, "ab", {}},
        {"high at the end", u"a\xD834", false, "aM", {1}},
        {"high before a letter", u"\xD834z", false, "Mz", {0}},
        {"low alone", u"\xDD1E\xDD1E", false, "MM", {0, 3}},
        {"two highs then a low", u"\xD834\xD834\xDD1E", false, "M𝄞", {0}},
    };
    // Every case runs in both byte orders and must give the same UTF-8 and the same offsets.
    for (const bool big_endian : {false, true}) {
        for (const WideCase& c : cases) {
            std::string bytes = Bytes(c.units, big_endian);
            if (c.odd_byte) bytes += 'Q';
            std::vector<std::size_t> replaced;
            EXPECT_EQ(zport::utf16_to_utf8(bytes, big_endian, &replaced), WithMarks(c.out)) << c.what;
            EXPECT_EQ(replaced, c.replaced) << c.what;
            // The round trip is only checked for well-formed cases, since a replacement cannot
            // give back the units it replaced.
            if (c.replaced.empty()) {
                // Well-formed text goes back to the same units.
                EXPECT_EQ(zport::utf8_to_utf16(c.out, big_endian), Bytes(c.units, big_endian)) << c.what;
            }
        }
    }
}

TEST(ZportUtf16, MalformedUtf8IsWrittenAsOneReplacementUnitPerSequence) {
    // The literal is split after \x82 because b is a hex digit and "\x82b" would be read as one
    // escape. A cut sequence becomes one FFFD unit, and the surrogate bytes ED A0 80 become three,
    // matching clean_utf8's count.
    EXPECT_EQ(zport::utf8_to_utf16("a\xE2\x82" "b\xED\xA0\x80", false),
              Bytes(u"a\xFFFD" u"b\xFFFD\xFFFD\xFFFD", false));
    // U+1F600 is written as the surrogate pair D83D DE00, here in big-endian byte order.
    EXPECT_EQ(zport::utf8_to_utf16("😀", true), Bytes(u"\xD83D\xDE00", true));
}

}  // namespace

// Windows-Cyrillic (code page 1251) conversions.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "zport/text.hpp"
#include "zport/zport.h"

namespace {

TEST(ZportCp1251, RussianTextRoundTrips) {
    const std::string utf8 = "Отказ открытия устройства";
    const std::string cp1251 = zport::utf8_to_cp1251(utf8);
    // The expected bytes are the code-page form of the sentence, and converting them back must
    // give the original UTF-8 exactly.
    EXPECT_EQ(cp1251,
              "\xCE\xF2\xEA\xE0\xE7 \xEE\xF2\xEA\xF0\xFB\xF2\xE8\xFF "
              "\xF3\xF1\xF2\xF0\xEE\xE9\xF1\xF2\xE2\xE0");
    EXPECT_EQ(zport::cp1251_to_utf8(cp1251), utf8);
}

TEST(ZportCp1251, EveryByteOfTheCodePageDecodesAndComesBack) {
    // The high half in order, 0x98 (no character in the code page) shown as U+FFFD.
    const std::string expected =
        "ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏђ‘’“”•–—\uFFFD™љ›њќћџ\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї°±Ііґµ¶·ё№є»јЅѕї"
        "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя";
    std::string high;
    // The counter is an int so that it can reach 0xFF and then stop; a char counter would wrap
    // around before it ever passed 0xFF.
    for (int byte = 0x80; byte <= 0xFF; ++byte) high += static_cast<char>(byte);
    const std::string utf8 = zport::cp1251_to_utf8(high);
    EXPECT_EQ(utf8, expected);
    std::string back = high;
    // Index 0x98 - 0x80 = 24 is the only position that does not round-trip: its U+FFFD has no byte
    // in the code page, so it encodes back as '?'.
    back[0x98 - 0x80] = '?';
    EXPECT_EQ(zport::utf8_to_cp1251(utf8), back);
}

TEST(ZportCp1251, UnmappableAndInvalidInputBecomesQuestionMarks) {
    // The literal is split because a hex escape takes every hex digit after it, so "\x88b" would
    // be read as one escape.
    EXPECT_EQ(zport::utf8_to_cp1251("a€b"),
              "a\x88"
              "b");
    EXPECT_EQ(zport::utf8_to_cp1251("日本"), "??");
    EXPECT_EQ(zport::utf8_to_cp1251("😀x"), "?x");
    EXPECT_EQ(zport::utf8_to_cp1251("\x80\xC0\xAFz"), "???z");  // stray and overlong bytes
    // An invalid sequence gives one '?' per byte (three here), unlike the unmappable characters
    // above, which give one per character.
    EXPECT_EQ(zport::utf8_to_cp1251("\xED\xA0\x80."), "???.");  // a surrogate
    EXPECT_EQ(zport::utf8_to_cp1251("\xE2\x82"), "?");          // cut at the end
    // A cut sequence gives a single '?', and the next lead byte then decodes as usual, so Я still
    // comes out as its own byte.
    EXPECT_EQ(zport::utf8_to_cp1251("\xE2\x82Я"), "?\xDF");     // cut before a character
}

// Capacity given, expected output, for "Яa": Я takes two UTF-8 bytes.
struct Cut {
    size_t capacity;
    const char* expected;
};

// With this overload, gtest names a failing case by its capacity instead of dumping the struct's
// raw bytes.
void PrintTo(const Cut& c, std::ostream* os) { *os << "capacity " << c.capacity; }

class ZportCp1251Truncation : public ::testing::TestWithParam<Cut> {};

TEST_P(ZportCp1251Truncation, StopsAtACharacterBoundaryAndReportsTheFullLength) {
    // The input decodes to 2 + 1 + 2 = 5 UTF-8 bytes, and that full length is returned whatever
    // the capacity. Only capacity - 1 bytes fit beside the terminator, and no character is split:
    // capacity 2 leaves one byte, too few for Я, so the output is ""; capacity 5 leaves four
    // bytes, which gives "Яa".
    const Cut c = GetParam();
    std::array<char, 8> out;
    // The '#' fill shows any write past the capacity. Eight slots keep out[6] in range for the
    // largest case.
    out.fill('#');
    EXPECT_EQ(zp_cp1251_to_utf8("\xDF"
                                "a\xDF",
                                out.data(), c.capacity),
              5u);
    EXPECT_STREQ(out.data(), c.expected);
    EXPECT_EQ(out[c.capacity], '#') << "wrote past the capacity";
}

INSTANTIATE_TEST_SUITE_P(Zport, ZportCp1251Truncation,
                         ::testing::Values(Cut{1, ""}, Cut{2, ""}, Cut{3, "Я"}, Cut{4, "Яa"},
                                           Cut{5, "Яa"}, Cut{6, "ЯaЯ"}),
                         [](const auto& info) {
                             return "capacity_" + std::to_string(info.param.capacity);
                         });

TEST(ZportCp1251, SizeQueryAndNullInput) {
    // A null buffer with zero capacity is a size query: each of the two input bytes becomes two
    // UTF-8 bytes, so the answer is 4, without the terminator.
    EXPECT_EQ(zp_cp1251_to_utf8("\xC0\xC1", nullptr, 0), 4u);
    EXPECT_EQ(zp_utf8_to_cp1251("АБ", nullptr, 0), 2u);
    char out[4] = "xyz";
    // Null input writes an empty string and returns 0.
    EXPECT_EQ(zp_utf8_to_cp1251(nullptr, out, sizeof out), 0u);
    EXPECT_STREQ(out, "");
    // The return is the full length, 3, although only the first two converted bytes fit beside the
    // terminator.
    EXPECT_EQ(zp_utf8_to_cp1251("АБВ", out, 3), 3u);
    EXPECT_STREQ(out, "\xC0\xC1");
}

}  // namespace

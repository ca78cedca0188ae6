// The IQ word formats: the format-0 marker walk (with the kind-2 and kind-5 rules) and its
// bounds, the halves of formats 1 and 2, and the copy of a hand-over's words.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <span>
#include <vector>

#include "displays/IQWordFormats.h"

namespace {

using prog::TFormat0Rules;
using prog::TIQSample;

// Word A of a sample: I in bits 16-31, `mid` in bits 8-15, the marker in bit 0.
constexpr uint32_t WordA(int16_t i, uint8_t mid = 0, bool marker = true) {
    return (static_cast<uint32_t>(static_cast<uint16_t>(i)) << 16) | (static_cast<uint32_t>(mid) << 8) | (marker ? 1u : 0u);
}

std::vector<TIQSample> Walk(const std::vector<uint32_t>& block, TFormat0Rules rules) {
    std::vector<TIQSample> out;
    const size_t n = prog::WalkFormat0(block, rules, [&](TIQSample s) { out.push_back(s); });
    EXPECT_EQ(n, out.size());
    return out;
}

TEST(DisplayFormats, Format0FieldsOverlapAndKind2TakesQFromWordB) {
    // I = 0x1234; Q = bits 8-23 = 0x34 << 8 | 0x56 = 0x3456.
    const uint32_t a = 0x12345601u;
    const uint32_t b = 0x000000F0u;  // low byte -16 as a signed byte
    EXPECT_EQ(prog::Format0Sample(a, b, false), (TIQSample{0x1234, 0x3456}));
    EXPECT_EQ(prog::Format0Sample(a, b, true), (TIQSample{0x1234, static_cast<int16_t>(0xF000)}));
    EXPECT_EQ(prog::Format0Sample(0x80000001u, 0x80, true), (TIQSample{-32768, -32768}));
}

TEST(DisplayFormats, Format0MarkerWalk) {
    struct Case {
        const char* name;
        std::vector<uint32_t> block;
        TFormat0Rules rules;
        std::vector<int16_t> is;  // I of the samples produced
    };
    const uint32_t b = 0x00000002u;  // word B, marker clear
    const std::vector<Case> cases = {
        // Five words: samples start at 0 and 2 (2 + 2 = 4 is not below 5 - 2 + ... stops).
        {"aligned", {WordA(1), b, WordA(2), b, WordA(3)}, {}, {1, 2}},
        // First word unmarked: the sample starts at word 1, taken without a second test.
        {"first word unmarked", {0x00070000u, WordA(5), b, WordA(6), b, 0}, {}, {5, 6}},
        {"second start taken untested", {0x00070000u, WordA(5, 0, false), b, WordA(6), b, 0}, {}, {5, 6}},
        {"empty", {}, {}, {}},
        {"one word", {WordA(1)}, {}, {}},
        {"two words", {WordA(1), b}, {}, {}},
        {"three words", {WordA(1), b, 0}, {}, {1}},
        // An unmarked word at n - 3 moves A to n - 2; B is the last word.
        {"unmarked at the end", {WordA(1), b, 0, WordA(9), b}, {}, {1, 9}},
        // Kind 5: bit 16 clear skips two words (I even here means bit 16 clear).
        {"kind 5 skip", {WordA(2), b, WordA(7), b, 0, 0}, {false, true}, {7}},
        {"kind 5 bit 16 set", {WordA(3), b, WordA(5), b, 0}, {false, true}, {3, 5}},
        // The skip would put A or B past the end: the walk ends inside the block.
        {"kind 5 skip past end", {WordA(1), b, 0, WordA(2), b}, {false, true}, {1}},
        {"kind 5 unmarked then skip past end", {WordA(1), b, 0, 0, WordA(2)}, {false, true}, {1}},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> is;
        for (const TIQSample& s : Walk(c.block, c.rules)) is.push_back(s.I);
        EXPECT_EQ(is, c.is) << c.name;
    }
}

TEST(DisplayFormats, Format0WalkNeverReadsPastTheBlock) {
    // Every block length and content of unmarked, bit-16-clear words: a walk over a span cut out
    // of a larger vector reads nothing past the cut (checked by ASan on the exact-size copy).
    for (size_t n = 0; n < 12; ++n) {
        for (uint32_t fill : {0u, 1u, 0x10000u, 0x10001u}) {
            std::vector<uint32_t> block(n, fill);
            for (bool kind5 : {false, true}) {
                size_t last = 0;
                prog::WalkFormat0(block, {false, kind5}, [&](TIQSample) { ++last; });
                EXPECT_LE(last * 2, n + 2) << n;
            }
        }
    }
}

TEST(DisplayFormats, ModKindRules) {
    EXPECT_TRUE(TFormat0Rules::ForModKind(2, false).QFromWordB);
    EXPECT_FALSE(TFormat0Rules::ForModKind(5, false).SkipOnBit16Clear);
    EXPECT_TRUE(TFormat0Rules::ForModKind(5, true).SkipOnBit16Clear);
    EXPECT_FALSE(TFormat0Rules::ForModKind(1, true).QFromWordB);
}

TEST(DisplayFormats, Format1ReadsEachWordsHalvesSignedAtAnyAlignment) {
    struct Case {
        uint32_t word;
        TIQSample format1;  // I low half, Q high half
    };
    const Case cases[] = {
        {0x8000FFFFu, {-1, -32768}},
        {0x7FFF0001u, {1, 32767}},
        {0x00000000u, {0, 0}},
        {0x12345678u, {0x5678, 0x1234}},
    };
    // The words one byte into the buffer: a hand-over copy need not be aligned.
    std::vector<std::byte> bytes(1 + 4 * std::size(cases) + 3);
    for (size_t k = 0; k < std::size(cases); ++k) std::memcpy(bytes.data() + 1 + 4 * k, &cases[k].word, 4);
    const std::span<const std::byte> words = std::span<const std::byte>(bytes).subspan(1);
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        EXPECT_EQ(prog::LoadWord(words, k), c.word) << k;
        EXPECT_EQ(prog::Format1Sample(c.word), c.format1) << k;
    }
}

TEST(DisplayFormats, CopyWordsKeepsTheWholeWordsAndReusesTheVector) {
    std::vector<std::byte> bytes(10);
    const uint32_t w[2] = {0x11223344u, 0xA0B0C0D0u};
    std::memcpy(bytes.data(), w, 8);
    std::vector<uint32_t> out(99, 7);
    EXPECT_EQ(prog::CopyWords(bytes, out), 2u);
    EXPECT_EQ(out, (std::vector<uint32_t>{0x11223344u, 0xA0B0C0D0u}));
    EXPECT_EQ(prog::CopyWords({}, out), 0u);
    EXPECT_TRUE(out.empty());
}

}  // namespace

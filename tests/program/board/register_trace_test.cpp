// The reader of the driver's register trace that the board tests compare against.
#include <gtest/gtest.h>

#include <cstdio>

#include "register_trace.h"

using program_test::ParseTrace;
using program_test::SummariseTrace;
using program_test::TTraceWrite;

namespace {

// A line is a number, eight hex digits of register index and eight of value, space-separated; the
// first field is the one SummariseTrace and ValuesAt select by.
TEST(RegisterTrace, ParsesTheDriversLines) {
    const auto trace = ParseTrace("0 00008040 40000006\n12 0000003C FFFFFFFF\n1 00000000 0000");
    ASSERT_TRUE(trace);
    // The last line has no line end yet: it is still being written.
    EXPECT_EQ(*trace, (std::vector<TTraceWrite>{{0, 0x8040, 0x40000006}, {12, 0x3C, 0xFFFFFFFF}}));
}

// Each bad line follows one good line, so bad reports the one-based number of the first refused
// line, 2: a short index, a non-hex digit, a non-number first field, no value, an extra field, a
// trailing space.
TEST(RegisterTrace, RefusesLinesOfAnotherForm) {
    for (const char* text : {"0 8040 40000006\n", "0 00008040 4000000g\n", "x 00008040 40000006\n",
                             "0 00008040\n", "0 00008040 40000006 1\n", "0 00008040 40000006 \n"}) {
        std::size_t bad = 0;
        EXPECT_FALSE(ParseTrace(std::string("1 00000000 00000001\n") + text, &bad)) << text;
        EXPECT_EQ(bad, 2u) << text;
    }
}

// FNV-1a over each value's bytes, low byte first, with the 32-bit offset basis and prime; the
// summary's fnv1a fields are expected to equal it.
uint32_t Fnv1a(const std::vector<uint32_t>& values) {
    uint32_t hash = 2166136261u;
    for (const uint32_t v : values)
        for (int b = 0; b < 4; ++b) {
            hash ^= (v >> (8 * b)) & 0xFF;
            hash *= 16777619u;
        }
    return hash;
}

// For the first field 0, eight writes to one port become "00000030 x8" with the hash of their
// values, and eight writes alternating 0x40/0x44 become a pair "x4" hashing all eight values; the
// write with first field 1 appears only in its own summary.
TEST(RegisterTrace, SummaryKeepsShortStretchesAndCountsRepeatingOnes) {
    std::vector<TTraceWrite> trace = {{0, 0x10, 1}, {1, 0x10, 9}, {0, 0x10, 2}, {0, 0x20, 3}};
    for (uint32_t v = 0; v < 8; ++v) trace.push_back({0, 0x30, v});  // one port
    for (uint32_t v = 0; v < 8; ++v) trace.push_back({0, v % 2 ? 0x44u : 0x40u, v});  // address and data
    trace.push_back({0, 0x10, 4});
    char lines[160];
    std::snprintf(lines, sizeof lines, "00000030 x8 fnv1a=%08X\n00000040/00000044 x4 fnv1a=%08X\n",
                  Fnv1a({0, 1, 2, 3, 4, 5, 6, 7}), Fnv1a({0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(SummariseTrace(trace, 0, 8),
              std::string("00000010 00000001\n00000010 00000002\n00000020 00000003\n") + lines + "00000010 00000004\n");
    EXPECT_EQ(SummariseTrace(trace, 1, 8), "00000010 00000009\n");
    // Too short to summarise: every write stays.
    EXPECT_EQ(SummariseTrace({{0, 0x30, 1}, {0, 0x30, 2}}, 0, 8), "00000030 00000001\n00000030 00000002\n");
}

}  // namespace

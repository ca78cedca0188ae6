// The decoder's counters as the program reads them: the error counter over its window for each
// type and DVB-RCS packet size, the SSK packet count on the virtual clock, and the SSK table.
#include <gtest/gtest.h>

#include <string>

#include "decoder_fixture.h"

namespace decoder_test {
namespace {

using rivak::DecoderInput;
using rivak::DecoderPorts;

// The board is built as a member from the test's model, and SetUp stops the test if it failed to
// open. Each test gets a fresh board.
class DecoderCounters : public ::testing::TestWithParam<ModelCase> {
protected:
    void SetUp() override { ASSERT_TRUE(t.ready()); }
    DecoderTest t{GetParam()};
};

// The count reads out low byte first at Dec+2..+4; for example, 0xABCDEF reads as EF, CD, AB. Any
// count above 0xFFFFFF reads as FF FF FF.
TEST_P(DecoderCounters, AHeldErrorCountReadsOutAsThreeBytes) {
    t.start_decoder(DecoderType::Nsk);
    const struct {
        uint32_t held;
        uint32_t b0, b1, b2;
    } cases[] = {
        {256, 0x00, 0x01, 0x00},
        {0xABCDEF, 0xEF, 0xCD, 0xAB},
        {0, 0, 0, 0},
        {0x1000000, 0xFF, 0xFF, 0xFF},   // past 24 bits: the counter stops at its top
        {0xFFFFFFFF, 0xFF, 0xFF, 0xFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        ASSERT_TRUE(DecoderPorts::set_error_count(0, c.held));
        EXPECT_EQ(t.dec(2), c.b0);
        EXPECT_EQ(t.dec(3), c.b1);
        EXPECT_EQ(t.dec(4), c.b2);
    }
    // Releasing the held count lets the input decide it again: a rate of 0.5 over NSK's 16384 bits
    // gives 8192.
    ASSERT_TRUE(DecoderPorts::set_error_count(0, std::nullopt));
    ASSERT_TRUE(DecoderPorts::hold_input(0, DecoderInput{0.5, 0.0}));
    EXPECT_EQ(t.error_count(), 8192u) << "released: the count follows the input again";
}

// n = round(BER x window): NSK and SSK count over 16384 bits, DVB-RCS over 2048 bits a byte of
// the mode word's packet size.
TEST_P(DecoderCounters, TheCountFollowsTheBitErrorRateOverTheTypesWindow) {
    // The mode byte selects the DVB-RCS window. Mode 0x00 gives 12288 / 0.5 = 24576 bits, which is
    // 12 bytes of 2048 bits. Mode 0x0B gives 188 bytes: 385024 × 1e-4 = 38.5024, which rounds to
    // 39.
    const struct {
        DecoderType type;
        uint32_t mode;
        double ber;
        uint32_t count;
    } cases[] = {
        {DecoderType::Nsk, 0, 0.01, 164},    // 163.84
        {DecoderType::Nsk, 0, 0.0, 0},
        {DecoderType::Nsk, 0x0B, 1.0, 16384},  // the mode word is DVB-RCS's only
        {DecoderType::Ssk, 0, 1e-3, 16},      // 16.384
        {DecoderType::Ssk, 0, 2.0, 16384},    // a rate past 1 is 1
        {DecoderType::DvbRcs, 0x00, 0.5, 12288},
        {DecoderType::DvbRcs, 0x01, 0.5, 16384},
        {DecoderType::DvbRcs, 0x02, 0.5, 54272},
        {DecoderType::DvbRcs, 0x03, 0.5, 56320},
        {DecoderType::DvbRcs, 0xF4, 0.5, 58368},  // rate and bit order bits do not count
        {DecoderType::DvbRcs, 0x05, 0.5, 108544},
        {DecoderType::DvbRcs, 0x06, 0.5, 110592},
        {DecoderType::DvbRcs, 0x07, 0.5, 112640},
        {DecoderType::DvbRcs, 0x08, 0.5, 217088},
        {DecoderType::DvbRcs, 0x09, 0.5, 219136},
        {DecoderType::DvbRcs, 0x0A, 0.5, 221184},
        {DecoderType::DvbRcs, 0x0B, 0.5, 192512},
        {DecoderType::DvbRcs, 0x0B, 1e-4, 39},   // 38.5024
        {DecoderType::DvbRcs, 0x0C, 0.5, 8192},  // codes past the table: 16384 bits
        {DecoderType::DvbRcs, 0x1F, 0.5, 8192},
        {DecoderType::DvbRcs, 0x108, 0.5, 217088},  // the low byte only
    };
    // The image is loaded again only when the type changes. The mode word is written for every
    // case.
    DecoderType loaded = DecoderType::None;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << static_cast<int>(c.type) << " mode 0x" << std::hex << c.mode
                                          << " ber " << c.ber);
        if (c.type != loaded) {
            t.start_decoder(c.type);
            loaded = c.type;
        }
        t.dec_out(1, c.mode);
        ASSERT_TRUE(DecoderPorts::hold_input(0, DecoderInput{c.ber, 0.0}));
        EXPECT_EQ(t.error_count(), c.count);
    }
}

// Reading the low byte fixes the count that the other two bytes show. After 0x0001FF, bytes 1 and
// 2 give 0x01 and 0x00 even though the count is now 0x020000. A fresh read through error_count
// then sees 0x020000.
TEST_P(DecoderCounters, TheLowByteReadTakesTheCountTheOtherBytesShow) {
    t.start_decoder(DecoderType::Nsk);
    ASSERT_TRUE(DecoderPorts::set_error_count(0, 0x0001FF));
    EXPECT_EQ(t.dec(2), 0xFFu);
    ASSERT_TRUE(DecoderPorts::set_error_count(0, 0x020000));  // the count moves on between the reads
    EXPECT_EQ(t.dec(3), 0x01u);
    EXPECT_EQ(t.dec(4), 0x00u);
    EXPECT_EQ(t.error_count(), 0x020000u);
}

// Writing 1 to Dec+31 holds the decoder in reset. For 5 virtual seconds at 1000 packets per
// second, nothing is counted. After release, the errors appear at once (0.25 × 16384 = 4096), and
// packets start counting from zero.
TEST_P(DecoderCounters, NothingIsCountedWhileTheDecoderIsHeldInReset) {
    t.start_decoder(DecoderType::Ssk);
    ASSERT_TRUE(DecoderPorts::hold_input(0, DecoderInput{0.25, 1000.0}));
    t.dec_out(31, 1);
    zp_sleep_ms(5000);
    EXPECT_EQ(t.error_count(), 0u);
    EXPECT_EQ(t.packet_count(), 0u);
    EXPECT_TRUE(t.state().reset_held);
    t.dec_out(31, 0);
    EXPECT_EQ(t.error_count(), 4096u);
    zp_sleep_ms(3000);
    EXPECT_EQ(t.packet_count(), 3000u) << "counted from the release";
}

// Packets since the last reset pulse at the input's packet rate, on the virtual clock; 16 bits.
TEST_P(DecoderCounters, SskPacketsGrowWithTimeAtTheRateInForceAndWrap) {
    // Counts add up at each rate in turn: 2 s × 1000 plus 1 s × 3000 gives 5000. Twenty more
    // seconds at 3000 gives 65000. One more second gives 68000, which wraps at 16 bits to 2464.
    t.start_decoder(DecoderType::Ssk);
    ASSERT_TRUE(DecoderPorts::hold_input(0, DecoderInput{0.0, 1000.0}));
    t.dec_out(31, 1);
    t.dec_out(31, 0);
    EXPECT_EQ(t.packet_count(), 0u);
    zp_sleep_ms(2000);
    ASSERT_TRUE(DecoderPorts::hold_input(0, DecoderInput{0.0, 3000.0}));  // no read at the change
    zp_sleep_ms(1000);
    EXPECT_EQ(t.packet_count(), 5000u);
    zp_sleep_ms(20000);
    EXPECT_EQ(t.packet_count(), 65000u);
    zp_sleep_ms(1000);
    EXPECT_EQ(t.packet_count(), 68000u - 65536u);
    ASSERT_TRUE(DecoderPorts::hold_input(0, DecoderInput{0.0, 0.0}));
    zp_sleep_ms(1000);
    EXPECT_EQ(t.packet_count(), 68000u - 65536u) << "no bursts: no packets";
    t.dec_out(31, 1);
    t.dec_out(31, 0);
    EXPECT_EQ(t.packet_count(), 0u) << "a reset pulse starts the count again";
    EXPECT_TRUE(t.state().held_input);
    ASSERT_TRUE(DecoderPorts::hold_input(0, std::nullopt));
    EXPECT_FALSE(t.state().held_input) << "the board's feed again";
}

// The input is held before any image is loaded and stays in force across both loads.
TEST_P(DecoderCounters, PacketsAndTheTableAreTheSskDecodersOnly) {
    ASSERT_TRUE(DecoderPorts::hold_input(0, DecoderInput{0.0, 1000.0}));
    for (DecoderType type : {DecoderType::Nsk, DecoderType::DvbRcs}) {
        SCOPED_TRACE(static_cast<int>(type));
        t.start_decoder(type);
        zp_sleep_ms(1000);
        EXPECT_EQ(t.packet_count(), 0u);
        const auto table = t.ssk_table();
        // Both fields are unsigned, so a zero sum means every entry's address and length read 0.
        for (const rivak::SskEntry& e : table) EXPECT_EQ(e.address + e.length, 0);
    }
}

// After an SSK load, the default table runs from 0x100 with length 64 up to 0x1000 with length
// 304, and both fields rise strictly from entry to entry.
TEST_P(DecoderCounters, TheSskTableReadsBackAsTheProgramWalksIt) {
    t.start_decoder(DecoderType::Ssk);
    const auto table = t.ssk_table();
    EXPECT_EQ(table[0].address, 0x100u);
    EXPECT_EQ(table[0].length, 64u);
    EXPECT_EQ(table[15].address, 0x1000u);
    EXPECT_EQ(table[15].length, 304u);
    for (uint32_t i = 1; i < rivak::kSskEntries; ++i) {
        EXPECT_GT(table[i].address, table[i - 1].address);
        EXPECT_GT(table[i].length, table[i - 1].length);
    }
    EXPECT_FALSE(t.state().ssk_table_mode) << "the walk ends in normal mode";

    // For entry 1 this gives address 0xE11E and length 0x8103. The high bytes are set, so the
    // readback exercises offsets 9 and 11.
    rivak::SskTable mine{};
    for (uint32_t i = 0; i < rivak::kSskEntries; ++i)
        mine[i] = {static_cast<uint16_t>(0xF00F ^ (i * 0x1111)), static_cast<uint16_t>(0x8001 + i * 0x0102)};
    ASSERT_TRUE(DecoderPorts::set_ssk_table(0, mine));
    const auto read = t.ssk_table();
    for (uint32_t i = 0; i < rivak::kSskEntries; ++i) {
        EXPECT_EQ(read[i].address, mine[i].address) << i;
        EXPECT_EQ(read[i].length, mine[i].length) << i;
    }
    // Only the low byte selects the entry, so 0x107 picks entry 7. Bit 7 is clear, which puts the
    // decoder in table mode.
    t.dec_out(1, 0x107);  // entry 7, garbage above the byte
    EXPECT_TRUE(t.state().ssk_table_mode);
    EXPECT_EQ(t.state().ssk_selected, 7u);
    EXPECT_EQ(t.dec(9) << 8 | t.dec(8), mine[7].address);
    t.dec_out(1, 0x80);
    EXPECT_EQ(t.dec(11) << 8 | t.dec(10), mine[7].length) << "normal mode keeps the selection";
}

INSTANTIATE_TEST_SUITE_P(Models, DecoderCounters, ::testing::ValuesIn(kModels),
                         [](const auto& info) { return std::string(info.param.model); });

}  // namespace
}  // namespace decoder_test

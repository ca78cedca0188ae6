// The program's start of each decoder type on every model: the image, its set-up writes, the
// reset pulse and the PLL check; what the block takes with no image or a new one.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "decoder_fixture.h"
#include "firmware_exports.h"
#include "rivak/firmware_image.h"

namespace decoder_test {
namespace {

using rivak::DecoderConditions;
using rivak::DecoderPorts;
namespace fw = rivak::firmware;

// Port-1 status bit that the tests treat as the decoder's lock: clear before any image and after a
// refused one, set once an accepted image runs with no PLL fault.
constexpr uint32_t kLocked = 1u << 15;
// Port-1 status bit expected set in every case, with or without an image; with no image port 1
// reads exactly this bit, which the test below calls not locked, not overheated.
constexpr uint32_t kCool = 1u << 7;

// Gives the type text used in the instantiated test names below; the return after the switch
// covers a value outside the listed enumerators.
const char* type_name(DecoderType type) {
    switch (type) {
    case DecoderType::None: return "None";
    case DecoderType::Nsk: return "NSK";
    case DecoderType::Ssk: return "SSK";
    case DecoderType::DvbRcs: return "DVB_RCS";
    case DecoderType::Unknown: return "Unknown";
    }
    return "?";
}

// Parameterised over every model in kModels crossed with the three decoder types that have their
// own set-up writes.
class DecoderStart : public ::testing::TestWithParam<std::tuple<ModelCase, DecoderType>> {};

TEST_P(DecoderStart, TheProgramsSequenceLeavesTheDecoderLockedWithItsSettings) {
    const auto& [model, type] = GetParam();
    DecoderTest t(model);
    ASSERT_TRUE(t.ready());
    // The lock must read clear before the load, so a lock seen after the restart comes from the
    // image.
    EXPECT_EQ(t.dec(1) & kLocked, 0u) << "no image yet";
    ASSERT_EQ(t.fpga_load("DEC", sample_image(model, type)), 0) << t.error();

    // Sample bytes 3, 10, 17, ... (i * 7 + 3 cut to 8 bits, so 63 gives 444 - 256 = 188); each
    // index gets its own value, so a write landing at the wrong index shows in the comparison
    // below.
    std::array<uint8_t, 64> p{};
    for (uint32_t i = 0; i < 64; ++i) p[i] = static_cast<uint8_t>(i * 7 + 3);
    switch (type) {
    case DecoderType::Nsk:
        t.nsk_parameters(p);
        t.dec_out(0, 0x103);  // ABBA and spectrum inversion, garbage above the byte
        break;
    case DecoderType::Ssk:
        t.ssk_table();
        // The expectations below show the length 0x1A2B3 kept as 0xA2B3, its low 16 bits, and the
        // address 0x4C5D kept whole.
        t.load_ssk_params(true, false, 0x1A2B3, 0x4C5D);
        break;
    case DecoderType::DvbRcs:
        // Of 0x793 the block keeps only the low byte 0x93 as its mode, as checked below.
        t.dec_out(1, 0x793);  // packet code 3, rate code 1, bit order
        t.dec_out(0, 2);
        break;
    default: break;
    }
    // restart_decoder returns the port-1 status after the program's restart; lock and the
    // always-set bit must both be on.
    const uint32_t status = t.restart_decoder();
    EXPECT_EQ(status & (kLocked | kCool), kLocked | kCool);

    const rivak::DecoderState s = t.state();
    EXPECT_EQ(s.type, type);
    EXPECT_TRUE(s.pll_locked);
    // Only models whose ModelCase sets pulses_reset get one reset pulse from the restart; the
    // others get none, and on no model is reset left held.
    EXPECT_EQ(s.reset_pulses, model.pulses_reset ? 1u : 0u);
    EXPECT_FALSE(s.reset_held);
    switch (type) {
    case DecoderType::Nsk: {
        std::array<uint8_t, 64> expected{};
        // Two 16-byte runs at 0x00 and 0x20 plus 0x38 to 0x3A keep their sample bytes and 0x3B
        // holds 1; every other index stays zero.
        for (uint32_t i : {0x00u, 0x20u})
            for (uint32_t k = i; k < i + 16; ++k) expected[k] = p[k];
        for (uint32_t k = 0x38; k <= 0x3A; ++k) expected[k] = p[k];
        expected[0x3B] = 1;
        EXPECT_EQ(s.parameter, expected) << "the low byte of each value, kept through the reset pulse";
        // 16 + 16 + 3 + 1 = 36 writes, none past the 64-byte memory, and the one write of 1 to
        // 0x3B counts as the single apply.
        EXPECT_EQ(s.parameter_writes, 36u);
        EXPECT_EQ(s.stray_parameter_writes, 0u);
        EXPECT_EQ(s.applies, 1u);
        // Of the 0x103 written to port 0 only the low byte 3 stays as control.
        EXPECT_EQ(s.control, 3u);
        EXPECT_EQ(s.window_bits, 16384u);
        break;
    }
    case DecoderType::Ssk:
        EXPECT_EQ(s.ssk_length, 0xA2B3u) << "length >> 8 written unmasked";
        EXPECT_EQ(s.ssk_address, 0x4C5Du);
        EXPECT_EQ(s.control, 1u) << "inversion, no tail";
        EXPECT_FALSE(s.ssk_table_mode);
        EXPECT_EQ(s.mode, 0x80u);
        EXPECT_EQ(s.applies, 0u) << "parameter writes mean nothing to SSK";
        EXPECT_EQ(s.window_bits, 16384u);
        break;
    case DecoderType::DvbRcs:
        EXPECT_EQ(s.mode, 0x93u);
        // 55 × 2048 = 112640 window bits, against 16384 for NSK and SSK.
        EXPECT_EQ(s.window_bits, 55u * 2048u);
        EXPECT_EQ(s.control, 2u);
        break;
    default: break;
    }
}

// Names each case "<model>_<type>", for example E_NSK, from the ModelCase's model text and
// type_name.
INSTANTIATE_TEST_SUITE_P(Models, DecoderStart,
                         ::testing::Combine(::testing::ValuesIn(kModels),
                                            ::testing::Values(DecoderType::Nsk, DecoderType::Ssk,
                                                              DecoderType::DvbRcs)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).model) + "_" +
                                    type_name(std::get<1>(info.param));
                         });

// Parameterised over models alone; each test picks its own image or fault keys.
class DecoderModels : public ::testing::TestWithParam<ModelCase> {};

TEST_P(DecoderModels, LockNeedsAnAcceptedImageAndNoPllFault) {
    // Each case builds a fresh fixture with its configuration keys: none, the PLL fault off, the
    // PLL fault on, and a DEC load that never completes; the lock shows only when the image loads
    // and the fault is off.
    const struct {
        const char* keys;
        bool loads;
        bool locked;
    } cases[] = {
        {"", true, true},
        {"Decoder.PllFault=0", true, true},
        {"Decoder.PllFault=1", true, false},
        {"FPGA.DEC.Fault=NeverDone", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        DecoderTest t(GetParam(), c.keys);
        ASSERT_TRUE(t.ready());
        EXPECT_EQ(t.fpga_load("DEC", sample_image(GetParam(), DecoderType::Nsk)) == 0, c.loads) << t.error();
        const uint32_t status = t.restart_decoder();
        EXPECT_EQ((status & kLocked) != 0, c.locked);
        // The always-set bit stays on in every case, even when no image was accepted.
        EXPECT_EQ(status & kCool, kCool) << "the overheat bit is the FPGA's own";
        EXPECT_EQ(t.state().pll_locked, c.locked);
    }
}

TEST_P(DecoderModels, APllFaultClearedLaterLetsTheLockShow) {
    DecoderTest t(GetParam(), "Decoder.PllFault=1");
    ASSERT_TRUE(t.ready());
    EXPECT_EQ(t.start_decoder(DecoderType::Ssk) & kLocked, 0u);
    DecoderConditions c = t.state().conditions;
    EXPECT_TRUE(c.pll_fault);
    c.pll_fault = false;
    // Clearing the fault on block 0 through DecoderPorts is enough: with no new load or restart
    // the next read of port 1 shows the lock.
    ASSERT_TRUE(DecoderPorts::set_conditions(0, c));
    EXPECT_EQ(t.dec(1) & kLocked, kLocked);
}

TEST_P(DecoderModels, WithoutAnImageTheBlockTakesNoWritesAndCountsNothing) {
    DecoderTest t(GetParam());
    ASSERT_TRUE(t.ready());
    // Seeds an error count of 1234 on block 0; with no image the fixture must still read 0.
    ASSERT_TRUE(DecoderPorts::set_error_count(0, 1234));
    // Writes to ports 0 to 3 and a 1 then 0 to port 31; with no image none of them may reach the
    // block, so every counter below stays zero.
    t.dec_out(0, 3);
    t.dec_out(1, 0x13);
    t.dec_out(2, 0x3B);
    t.dec_out(3, 1);
    t.dec_out(31, 1);
    t.dec_out(31, 0);
    const rivak::DecoderState s = t.state();
    EXPECT_EQ(s.type, DecoderType::None);
    EXPECT_EQ(s.control_writes + s.mode_writes + s.parameter_writes + s.applies + s.reset_pulses, 0u);
    EXPECT_EQ(t.dec(1), kCool) << "not locked, not overheated";
    EXPECT_EQ(t.error_count(), 0u);
    // Port 14 answers 45 even though no image runs.
    EXPECT_EQ(t.dec(14), 45u) << "the temperature reads all the same";
}

// Loads over a running decoder: each new image restarts the block with the type its design
// name tells; an image the FPGA refuses leaves no decoder.
TEST_P(DecoderModels, EachImageRestartsTheBlockWithItsOwnType) {
    const ModelCase& m = GetParam();
    DecoderTest t(m);
    ASSERT_TRUE(t.ready());
    const zando_test::FixtureDir dir;
    // Any model name other than "E" or "M1" gets the M bit for the images made below.
    const uint8_t model_bit = std::string_view(m.model) == "E"    ? fw::kModelE
                              : std::string_view(m.model) == "M1" ? fw::kModelM1
                                                                  : fw::kModelM;
    // A decoder image with design text that matches no type, a decoder image with other design
    // text that must still be taken as SSK, and a demodulator image the DEC load refuses.
    const std::string other = dir.image("other.bit", fw::Kind::Dec, model_bit, "x_viterbi 2");
    const std::string named_like_ssk = dir.image("ssk.bit", fw::Kind::Dec, model_bit, "HGPSPM2S custom");
    const std::string refused = dir.image("dem.bit", fw::Kind::Dem, model_bit, "d_sw_1 dem");
    // Order matters: each load goes over the block the previous one left, and the refused image
    // sits between accepted ones so the last load starts from no decoder.
    const struct {
        std::string path;
        bool loads;
        DecoderType type;
    } loads[] = {
        {sample_image(m, DecoderType::Nsk), true, DecoderType::Nsk},
        {other, true, DecoderType::Unknown},
        {sample_image(m, DecoderType::DvbRcs), true, DecoderType::DvbRcs},
        {refused, false, DecoderType::None},
        {named_like_ssk, true, DecoderType::Ssk},
    };
    for (const auto& l : loads) {
        SCOPED_TRACE(l.path);
        // Settings of the decoder before: all must go with the next image.
        t.dec_out(0, 3);
        t.dec_out(1, 0x05);
        t.dec_out(2, 0x21);
        t.dec_out(3, 0x77);
        EXPECT_EQ(t.fpga_load("DEC", l.path) == 0, l.loads) << t.error();
        const rivak::DecoderState s = t.state();
        EXPECT_EQ(s.type, l.type);
        EXPECT_EQ(s.pll_locked, l.loads);
        EXPECT_EQ((t.dec(1) & kLocked) != 0, l.loads);
        EXPECT_EQ(s.control_writes + s.mode_writes + s.parameter_writes, 0u);
        EXPECT_EQ(s.control, 0u);
        EXPECT_EQ(s.mode, 0u);
        EXPECT_EQ(s.parameter, (std::array<uint8_t, 64>{}));
    }
}

TEST_P(DecoderModels, NskIndexesPastTheMemoryAreCountedAndApplyNeedsOne) {
    DecoderTest t(GetParam());
    ASSERT_TRUE(t.ready());
    t.start_decoder(DecoderType::Nsk);
    const struct {
        uint32_t index, value;
    } writes[] = {{0x3B, 0}, {0x40, 9}, {0x3F, 0x1FF}, {0x13B, 1}, {0x3B, 0x101}, {0xFF, 1}};
    for (const auto& w : writes) {
        t.dec_out(2, w.index);
        t.dec_out(3, w.value);
    }
    const rivak::DecoderState s = t.state();
    EXPECT_EQ(s.parameter_writes, 4u) << "indexes 0x3B, 0x3F and the low bytes of 0x13B";
    EXPECT_EQ(s.stray_parameter_writes, 2u);
    EXPECT_EQ(s.parameter[0x3F], 0xFFu);
    EXPECT_EQ(s.parameter[0x3B], 1u);
    EXPECT_EQ(s.applies, 2u) << "0x3B := 1 twice (0x13B and 0x101 carry garbage above the byte)";
}

// Names each case by its model text alone.
INSTANTIATE_TEST_SUITE_P(Models, DecoderModels, ::testing::ValuesIn(kModels),
                         [](const auto& info) { return std::string(info.param.model); });

}  // namespace
}  // namespace decoder_test

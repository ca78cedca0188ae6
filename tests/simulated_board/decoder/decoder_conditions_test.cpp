// Temperature and overheat bits from the board description file and the test face, the
// registers they share with the interface module and the FPGA configuration, and the file's
// refusal of malformed keys.
#include <gtest/gtest.h>

#include <string>

#include "decoder_fixture.h"
#include "rivak/decoder_ports.h"

namespace decoder_test {
namespace {

using rivak::DecoderConditions;
using rivak::DecoderPorts;

// Register index of the FPGA control register; in() multiplies the index by 4, so this reaches
// byte address 16. On models other than E, the demodulator's overheat state shows in bit 18 of
// this register.
constexpr uint32_t kCtrlFpgaControl = 4;  // Ctrl+16

// Each helper compares the whole model string, so model_m is false for "M1" and true only for "M".
bool model_e(const ModelCase& m) { return std::string_view(m.model) == "E"; }
bool model_m(const ModelCase& m) { return std::string_view(m.model) == "M"; }

// Each flag is true when its bit reads 1, which these tests expect when the part is not
// overheated.
struct Reads {
    uint32_t temperature;
    bool decoder_cool, demodulator_cool, decoder2_cool;
};

// The temperature comes from decoder offset 14 and the decoder's bit from bit 7 of offset 1. Model
// E takes the demodulator bit from bit 1 of Aux+0; the other models take it from bit 18 of the
// control register. Only model M reads the second decoder at Dec2+1; other models report true.
Reads read_all(DecoderTest& t) {
    const ModelCase& m = t.model();
    Reads r{};
    r.temperature = t.dec(14);
    r.decoder_cool = (t.dec(1) & 0x80) != 0;
    r.demodulator_cool = model_e(m) ? (t.in(m.aux) & 2) != 0 : (t.in(kCtrlFpgaControl) & (1u << 18)) != 0;
    r.decoder2_cool = model_m(m) ? (t.in(m.dec2 + 1) & 0x80) != 0 : true;
    return r;
}

class DecoderConditionsTest : public ::testing::TestWithParam<ModelCase> {};

// Each case builds a fresh board, whose defaults are temperature 45 with every part cool. A value
// can be hex (0x5A gives 90) or padded with spaces (" 101 " gives 101).
TEST_P(DecoderConditionsTest, KeysOfTheBoardFileShowInTheRegisters) {
    const struct {
        const char* keys;
        Reads reads;
    } cases[] = {
        {"", {45, true, true, true}},
        {"Decoder.Temperature=0x5A", {90, true, true, true}},
        {"Decoder.Temperature=0\nDecoder.Overheat=1", {0, false, true, true}},
        {"Decoder.Temperature=255\nDemodulator.Overheat=1", {255, true, false, true}},
        {"Decoder2.Overheat=1", {45, true, true, false}},
        {"Decoder.Overheat=1\nDemodulator.Overheat=1\nDecoder2.Overheat=1\nDecoder.Temperature= 101 ", {101, false, false, false}},
        {"Decoder.Overheat=0\nDemodulator.Overheat=0\nDecoder2.Overheat=0", {45, true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        DecoderTest t(GetParam(), c.keys);
        ASSERT_TRUE(t.ready());
        // Both passes use the same board, so the second pass checks that loading the DVB-RCS image
        // leaves every bit as the board file set it.
        for (const bool loaded : {false, true}) {
            SCOPED_TRACE(loaded ? "with a decoder image" : "before any image");
            if (loaded) t.start_decoder(DecoderType::DvbRcs);
            const Reads r = read_all(t);
            EXPECT_EQ(r.temperature, c.reads.temperature);
            EXPECT_EQ(r.decoder_cool, c.reads.decoder_cool);
            EXPECT_EQ(r.demodulator_cool, c.reads.demodulator_cool);
            // Only model M has a second decoder FPGA to report.
            EXPECT_EQ(r.decoder2_cool, model_m(GetParam()) ? c.reads.decoder2_cool : true);
        }
    }
}

// The conditions are set on device 0 while the NSK decoder runs, and the registers follow without
// a reload. A default DecoderConditions brings back the board file's defaults: temperature 45 and
// all parts cool.
TEST_P(DecoderConditionsTest, TheTestFaceChangesThemLive) {
    DecoderTest t(GetParam());
    ASSERT_TRUE(t.ready());
    t.start_decoder(DecoderType::Nsk);
    DecoderConditions c;
    c.temperature = 77;
    c.overheat = true;
    c.demodulator_overheat = true;
    c.decoder2_overheat = true;
    ASSERT_TRUE(DecoderPorts::set_conditions(0, c));
    Reads r = read_all(t);
    EXPECT_EQ(r.temperature, 77u);
    EXPECT_FALSE(r.decoder_cool);
    EXPECT_FALSE(r.demodulator_cool);
    // On a model without a second decoder, read_all reports true even though decoder2_overheat is
    // set.
    EXPECT_EQ(r.decoder2_cool, !model_m(GetParam()));
    EXPECT_EQ(t.dec(1) & 0x8000, 0x8000u) << "still locked";
    ASSERT_TRUE(DecoderPorts::set_conditions(0, DecoderConditions{}));
    r = read_all(t);
    EXPECT_EQ(r.temperature, 45u);
    EXPECT_TRUE(r.decoder_cool && r.demodulator_cool && r.decoder2_cool);
    // Device 5 has no board, so setting its conditions fails and its state is empty.
    EXPECT_FALSE(DecoderPorts::set_conditions(5, c)) << "no such board";
    EXPECT_FALSE(DecoderPorts::state(5));
}

// The demodulator's bit shares a register: model E's Aux+0 with the convertor flag (bit 0), models
// M1 and M the FPGA control register with the flag (bit 27) and whatever the FPGA download wrote.
TEST_P(DecoderConditionsTest, TheDemodulatorBitLeavesTheConvertorFlagAlone) {
    const ModelCase& m = GetParam();
    // The convertor flag is bit 0 on model E and bit 27 elsewhere. The heat bit is bit 1 (value 2)
    // on model E and bit 18 elsewhere.
    const uint32_t flag_bit = model_e(m) ? 1u : 1u << 27;
    const uint32_t heat_bit = model_e(m) ? 2u : 1u << 18;
    const uint32_t index = model_e(m) ? m.aux : kCtrlFpgaControl;
    const struct {
        const char* keys;
        bool flag, cool;
    } cases[] = {
        {"ConvertorType=2\nDemodulator.Overheat=0", false, true},
        {"ConvertorType=2\nDemodulator.Overheat=1", false, false},
        {"ConvertorType=3\nDemodulator.Overheat=0", true, true},
        {"ConvertorType=3\nDemodulator.Overheat=1", true, false},
    };
    // In these cases ConvertorType=3 sets the flag and 2 clears it. Demodulator.Overheat=0 reads
    // as a set heat bit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        DecoderTest t(m, c.keys);
        ASSERT_TRUE(t.ready());
        for (const bool loaded : {false, true}) {
            if (loaded) t.start_decoder(DecoderType::Ssk);  // the download writes the control register
            const uint32_t value = t.in(index);
            EXPECT_EQ((value & flag_bit) != 0, c.flag) << std::hex << value;
            EXPECT_EQ((value & heat_bit) != 0, c.cool) << std::hex << value;
            // On model E, Aux+0 holds only these two bits, so everything from bit 2 upward reads
            // 0.
            if (model_e(m)) {
                EXPECT_EQ(value & ~3u, 0u) << std::hex << value;
            }
        }
        // The library's own reading of the flag gives the same convertor kind either way.
        uint8_t n = 0, kind = 0xEE;
        // The board's own build is opened a second time to call GetLConvertorType, once before the
        // demodulator bit is flipped and once after.
        zando_test::BoardLibrary lib(m.file);
        auto kind_of = lib.bind<int32_t (*)(uint8_t*, uint8_t*)>("GetLConvertorType");
        ASSERT_EQ(kind_of(&n, &kind), 0) << lib.error();
        // Starting from the board's current conditions means that only demodulator_overheat
        // changes.
        DecoderConditions flipped = t.state().conditions;
        flipped.demodulator_overheat = !flipped.demodulator_overheat;
        ASSERT_TRUE(DecoderPorts::set_conditions(0, flipped));
        uint8_t again = 0xEE;
        ASSERT_EQ(kind_of(&n, &again), 0) << lib.error();
        EXPECT_EQ(again, kind);
    }
}

// Temperatures must be 0..255 and the overheat and fault keys 0 or 1. Each refusal names the
// section, as in "[Board1]: invalid ...".
TEST_P(DecoderConditionsTest, MalformedKeysRefuseTheWholeFile) {
    const struct {
        const char* line;
        const char* reason;
    } cases[] = {
        {"Decoder.Temperature=256", "invalid Decoder.Temperature (0..255) '256'"},
        {"Decoder.Temperature=-1", "invalid Decoder.Temperature (0..255) '-1'"},
        {"Decoder.Temperature=warm", "invalid Decoder.Temperature (0..255) 'warm'"},
        {"Decoder.Temperature=", "invalid Decoder.Temperature (0..255) ''"},
        {"Decoder.Overheat=2", "invalid Decoder.Overheat (0 or 1) '2'"},
        {"Decoder.PllFault=yes", "invalid Decoder.PllFault (0 or 1) 'yes'"},
        {"Demodulator.Overheat=1.0", "invalid Demodulator.Overheat (0 or 1) '1.0'"},
        {"Decoder2.Overheat=-0x1", "invalid Decoder2.Overheat (0 or 1) '-0x1'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A good board first: the bad key in the second refuses both.
        const std::string text = one_board("E", "") + "[Board1]\nModel=" + GetParam().model + "\nSlot=4\n" + c.line + "\n";
        EXPECT_TRUE(zando_test::boards_refused(text, std::string("[Board1]: ") + c.reason));
    }
    // Key names match without regard to case, so both the lowercase and the uppercase keys take
    // effect.
    std::string reason;
    EXPECT_TRUE(describe_boards(one_board(GetParam().model, "decoder.temperature=0x00\nDECODER2.OVERHEAT=1"), &reason))
        << reason;
    EXPECT_EQ(DecoderPorts::state(0)->conditions.temperature, 0u);
    EXPECT_TRUE(DecoderPorts::state(0)->conditions.decoder2_overheat);
}

// Each instance is named by its model, so the test names end in /E, /M1 or /M.
INSTANTIATE_TEST_SUITE_P(Models, DecoderConditionsTest, ::testing::ValuesIn(kModels),
                         [](const auto& info) { return std::string(info.param.model); });

}  // namespace
}  // namespace decoder_test

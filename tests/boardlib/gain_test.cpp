// The gain chain end to end in every build: the control words as written, and the readout's
// fields and formulas for a type-2 convertor (5-bit attenuator of 2 dB steps; model M1) against
// types 3 and 4 (7 bits of 0.5 dB; models E and M), the second stage's 16 bits (E, M1) against
// 12 (M), and the gain reference (module EEPROM on E and M1, 64 on M).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "rivak/devices.h"
#include "rivak/tuning.h"
#include "tuning_exports.h"

using namespace zando_test;
using rivak::Devices;
using rivak::I2CDevice;

namespace {

class Gain : public TuneTest {
protected:
    bool coarse() const { return build().convertor == 2; }
    bool model_m() const { return build().model == std::string("M"); }
    // The gain reference in dB: the module EEPROM's default 15 tenths, or model M's 64.
    double reference() const { return model_m() ? 64.0 : 1.5; }
    int32_t first(uint32_t word) { return x.FirstGainControl(&n, &word); }
    int32_t second(uint32_t word0, uint32_t word1) {
        const uint32_t words[2] = {word0, word1};
        return x.SecondGainControl(&n, words);
    }
    TGCValues readout(bool multi = false) {
        TGCValues v{};
        v.RefValue = 77;
        EXPECT_EQ((multi ? x.GetGCValuesMulti : x.GetGCValues)(&n, &v), 0) << lib.error();
        return v;
    }
};

TEST_P(Gain, FirstWordTakesTheConvertorBitOnTypesThreeAndFour) {
    open();
    for (uint32_t word : {0x0u, 0x780C8ABCu, 0xF064B000u, 0x2000u}) {
        SCOPED_TRACE(word);
        ASSERT_EQ(first(word), 0);
        EXPECT_EQ(written_at(n, build().dem + 0), coarse() ? word : word | 0x2000u);
    }
    ASSERT_EQ(second(0x0FC01770, 0x8123), 0);
    EXPECT_EQ(written_at(n, build().dem + 80), 0x0FC01770u);
    EXPECT_EQ(written_at(n, build().dem + 72), 0x8123u);
}

struct Readout {
    const char* name;
    uint32_t first_word;  // bit 15 manual, bits 0-11 level, bits 16- the attenuator code
    int32_t att_code;
    uint32_t first_level;
    double att_db, first_db;
    double total_less_reference;  // TotalGain - R
};

// Type 2: 2 dB a code step for AttdB, 0.5 dB in TotalGain's attenuator term (31 - C).
const Readout kCoarse[] = {
    {"Code31Level4095", 0x001F8FFF, 31, 4095, 62.0, 31.0, 12.320426643848315 - 64.0},
    {"Code0Level0", 0x00008000, 0, 0, 0.0, 0.0, -23.80211241711606 + 15.5 - 64.0},  // level 0 counts as 1
    {"Automatic", 0x00000000, 5, 240, 10.0, 1.0, 13.0 - 64.0},
};
// Types 3 and 4: 0.5 dB a step, term (127 - C) x 0.5.
const Readout kFine[] = {
    {"Code127Level127", 0x007F807F, 127, 127, 63.5, 0.0, -2.7640752075564876 - 64.0},
    {"Code0Level240", 0x000080F0, 0, 240, 0.0, 1.0, 63.5 - 64.0},
    {"Code64Level4095", 0x00408FFF, 64, 4095, 32.0, 31.0, 12.320426643848315 + 31.5 - 64.0},
    {"Automatic", 0x00000000, 20, 240, 10.0, 1.0, 53.5 - 64.0},
};

TEST_P(Gain, ReadoutOfTheFirstStageAndAttenuator) {
    open();
    const uint32_t reads_b = reads_at(n, build().dem + 384);
    for (const Readout& c : coarse() ? std::vector<Readout>(std::begin(kCoarse), std::end(kCoarse))
                                     : std::vector<Readout>(std::begin(kFine), std::end(kFine))) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(first(c.first_word), 0);
        for (bool multi : {false, true}) {
            const TGCValues v = readout(multi);
            EXPECT_EQ(v.AttCode, c.att_code);
            EXPECT_EQ(v.FirstLevel, c.first_level);
            EXPECT_DOUBLE_EQ(v.AttdB, c.att_db);
            EXPECT_DOUBLE_EQ(v.FirstdB, c.first_db);
            EXPECT_NEAR(v.TotalGain, c.total_less_reference + reference(), 1e-9);
            EXPECT_EQ(v.RefValue, model_m() ? 64 : 77) << "E and M1 leave it as it was";
        }
    }
    EXPECT_GT(reads_at(n, build().dem + 384), reads_b) << "the Multi readout reads level register B";
}

TEST_P(Gain, ReadoutOfTheSecondStage) {
    open();
    const struct {
        uint32_t word1;
        uint32_t level_e, level_m;  // 16 bits (E, M1), 12 bits (M)
        double db_e, db_m;
    } cases[] = {
        {0x8000, 0, 0, 96.32959861247399, 72.24719895935549},  // level 0 counts as 1
        {0xFFFF, 65535, 4095, 0.00013253716898831272, 0.0021208374267412656},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word1);
        ASSERT_EQ(second(0, c.word1), 0);
        for (bool multi : {false, true}) {
            const TGCValues v = readout(multi);
            EXPECT_EQ(v.SecondLevel, model_m() ? c.level_m : c.level_e);
            EXPECT_NEAR(v.SeconddB, model_m() ? c.db_m : c.db_e, 1e-9);
        }
    }
    // Automatic: the level the board's loop settled at, whatever the signal puts it at.
    ASSERT_EQ(second(0, 0x0000), 0);
    const auto board = rivak::Tuning::gain(n);
    ASSERT_TRUE(board);
    const double full = model_m() ? 4096.0 : 65536.0;
    for (bool multi : {false, true}) {
        const TGCValues v = readout(multi);
        EXPECT_EQ(v.SecondLevel, board->second_level);
        EXPECT_NEAR(v.SeconddB, -20.0 * std::log10(std::max<uint32_t>(board->second_level, 1) / full), 1e-9);
    }
}

TEST_P(Gain, LevelRegistersAsTheBoardFillsThem) {
    open();
    ASSERT_EQ(first(0x00008ABC), 0);
    ASSERT_EQ(second(0, 0x8000 | 0x1238), 0);
    TPortIO a{build().dem + 24, 0}, b{build().dem + 384, 0}, own{build().dem + 28, 0};
    ASSERT_EQ(lib.devinp(&n, &a), 0);
    ASSERT_EQ(lib.devinp(&n, &b), 0);
    // The second level (0x1238 >> 3) in bits 0-11 beside the first in 16-27; models E and M1
    // also give it in 16 bits of its own.
    EXPECT_EQ(a.Value, 0x0ABC0000u | 0x247u);
    if (!model_m()) {
        ASSERT_EQ(lib.devinp(&n, &own), 0);
        EXPECT_EQ(own.Value, 0x2470u);
    }
    EXPECT_EQ(b.Value, a.Value);
}

TEST_P(Gain, AttenuatorControlProgramsNothing) {
    open();
    const uint32_t first_writes = writes_at(n, build().dem + 0), status_writes = writes_at(n, build().dem + 32);
    const int32_t code = 77;
    ASSERT_EQ(x.AttenuatorControl(&n, &code), 0);
    EXPECT_EQ(writes_at(n, build().dem + 0), first_writes);
    EXPECT_EQ(writes_at(n, build().dem + 32), status_writes);
    EXPECT_EQ(readout().AttCode, coarse() ? 5 : 20) << "the code the board reports";
}

TEST_P(Gain, UnreadableGainReferenceIsReported) {
    open();
    ASSERT_EQ(first(0x000080F0), 0);
    ASSERT_TRUE(Devices::set_present(n, I2CDevice::ModuleEeprom, false));
    TGCValues v{};
    v.TotalGain = 123.0;
    const int32_t r = x.GetGCValues(&n, &v);
    if (model_m()) {
        EXPECT_EQ(r, 0) << "model M's reference is its own";
        EXPECT_NEAR(v.TotalGain, (coarse() ? 15.5 : 63.5) - 64.0 + 64.0, 1e-9);
        return;
    }
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(std::isnan(v.TotalGain)) << "no figure without its reference";
    EXPECT_EQ(v.FirstLevel, 240u) << "the levels are read all the same";
    const std::string text = lib.error();
    EXPECT_EQ(text.rfind(prefix("GetGCValues"), 0), 0u) << text;
    EXPECT_GT(text.size(), prefix("GetGCValues").size() + 1) << "the EEPROM's reason";
    EXPECT_EQ(x.GetGCValuesMulti(&n, &v), 1);
    EXPECT_EQ(lib.error().rfind(prefix("GetGCValuesMulti"), 0), 0u);
    // Back on the bus, the readout works again.
    ASSERT_TRUE(Devices::set_present(n, I2CDevice::ModuleEeprom, true));
    EXPECT_NEAR(readout().TotalGain, (coarse() ? 15.5 : 63.5) - 64.0 + 1.5, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Builds, Gain, ::testing::ValuesIn(kTuneBuilds), build_name);

}  // namespace

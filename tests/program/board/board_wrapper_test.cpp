// The board object's register words against the simulated boards through the real library
// builds: carrier and clock tuning, filter taps, gain stages, tables, correlator and IQ control,
// the error pattern and the register access.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "board/FilterFile.h"
#include "forms/UniqueWordGrid.h"
#include "limits/MainDemodLimits.h"
#include "base/ProgramGlobals.h"
#include "board/RunUnitHWFunctions.h"
#include "text/StringsClassUnit.h"
#include "board/ZandoRegisterMap.h"
#include "board_wrapper_support.h"
#include "rivak/control.h"
#include "rivak/demodulator.h"
#include "rivak/devices.h"
#include "rivak/tuning.h"
#include "zport/zport.h"

using namespace prog;
using program_test::BoardWrapperTest;
using program_test::kModelCases;
using program_test::TModelCase;

namespace {

// Fixture run once per entry of kModelCases: the base fixture's set-up runs first and then the
// board of the case's model is opened, so each test body starts with board pointing at an open
// board of that model.
class BoardWords : public BoardWrapperTest, public ::testing::WithParamInterface<TModelCase> {
protected:
    void SetUp() override {
        BoardWrapperTest::SetUp();
        // When the base set-up has failed fatally, gtest skips the test body, and returning here
        // keeps Open from running on a fixture that was never prepared.
        if (HasFatalFailure()) return;
        Open(GetParam());
    }
};

// The tests that read the words from the register trace.
class BoardWordsTraced : public BoardWords {
protected:
    // The flag is set in the constructor because gtest builds the fixture before it calls SetUp,
    // so the base set-up already sees it when the register trace is needed.
    BoardWordsTraced() { traceRegisters = true; }
};

// ---- carrier ----

struct CarrierCase {
    // Carrier in kHz as handed to SetCarrierFreq; 1000000 is 1 GHz and 140000 is 140 MHz.
    double kHz;
    // Expected carrier NCO word, checked once as the board wrote it and once as CarrierNcoWord
    // computes it, so the two must agree.
    uint32_t word;
};

TEST_P(BoardWords, CarrierWordFollowsTheOscillatorTheLibraryLoads) {
    const CarrierCase cases[] = {
        {1000000, 0x40000006},  // L-band: LO 1140 MHz
        {140000, 0xBFFFFFFA},   // IF: the carrier itself
        {200000, 0x40000006},   // the L-band rule from 200 MHz on: LO 340 MHz
        {1005000, 0x3924924F},  // a half step goes up, as in the library: LO 1150 MHz
    };
    for (const CarrierCase& c : cases) {
        SCOPED_TRACE(c.kHz);
        // The cases run in order on one board. The lock check after the loop reads the tuning left
        // by the last case, 1005000 kHz, whose LO is 1150 MHz.
        board->SetCarrierFreq(c.kHz);
        EXPECT_EQ(Written(DemBase + reg::kCarrierNco), c.word);
        EXPECT_EQ(CarrierNcoWord(c.kHz), c.word);
    }
    zp_sleep_ms(10);  // the L synthesizer's lock time (virtual clock)
    // The library's own record of the board's tuning. After the loop it must report the LO of the
    // last case, not that of an earlier one.
    const auto tuning = rivak::Tuning::carrier(GetParam().board);
    ASSERT_TRUE(tuning);
    EXPECT_DOUBLE_EQ(tuning->lo_hz, 1150e6);
    // gtest evaluates the streamed front() only when the expectation fails, that is, only when a
    // box exists, so an empty list is never dereferenced.
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

TEST_P(BoardWords, CarrierTheLibraryRefusesWritesNoWord) {
    // A valid carrier first, so the register holds 0x40000006 and SCCarrFreq holds 1000000 before
    // any refused value is tried.
    board->SetCarrierFreq(1000000);
    const uint32_t writes = Writes(DemBase + reg::kCarrierNco);
    // NaN, a negative carrier and 3e6 kHz (3 GHz) must each be refused with one box naming
    // SetCarrierMulti and a nonzero return code.
    for (const double kHz : {std::numeric_limits<double>::quiet_NaN(), -5.0, 3e6}) {
        // Cleared for each value so that each refusal is held to exactly one box.
        dialogs.boxes.clear();
        board->SetCarrierFreq(kHz);
        ASSERT_EQ(dialogs.boxes.size(), 1u) << kHz;
        EXPECT_NE(dialogs.boxes[0].text.find("SetCarrierMulti"), std::string::npos) << dialogs.boxes[0].text;
        EXPECT_NE(board->RetValue.load(), 0);
        EXPECT_EQ(board->SCCarrFreq, 1000000.0);  // the carrier the board is on
    }
    // The write count taken before the loop must be unchanged: a refused carrier adds no write,
    // not even a repeat of the old word.
    EXPECT_EQ(Writes(DemBase + reg::kCarrierNco), writes);
    EXPECT_EQ(Written(DemBase + reg::kCarrierNco), 0x40000006u);
}

// Each model's convertor: its highest carrier is taken, anything above it is refused, writes no
// word and leaves the setting (and the measured carrier made from it) on the carrier in force.
TEST_P(BoardWords, ACarrierAboveTheConvertorIsRefusedAndNotKept) {
    // The top carrier differs by model: 2100000 kHz for M1 and 2150000 kHz for the others.
    const double top = std::string_view(GetParam().name) == "M1" ? 2100000.0 : 2150000.0;
    const auto kind = board->ConvertorKind();
    ASSERT_TRUE(kind.has_value());
    EXPECT_EQ(ConvertorCarrierTop(*kind), top);
    // The top itself is accepted, so the bound is inclusive.
    ASSERT_TRUE(board->SetCarrierFreq(top));
    EXPECT_EQ(board->SCCarrFreq, top);
    const uint32_t word = Written(DemBase + reg::kCarrierNco);
    EXPECT_EQ(word, CarrierNcoWord(top));
    const uint32_t writes = Writes(DemBase + reg::kCarrierNco);
    // 20 MHz above and 0.001 kHz (1 Hz) above the top must both be refused, so the check allows no
    // margin.
    for (const double kHz : {top + 20000.0, top + 0.001}) {
        SCOPED_TRACE(kHz);
        dialogs.boxes.clear();
        EXPECT_FALSE(board->SetCarrierFreq(kHz));
        EXPECT_EQ(board->SCCarrFreq, top);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_NE(dialogs.boxes[0].text.find("SetCarrierMulti"), std::string::npos) << dialogs.boxes[0].text;
        // Measuring after each refusal shows the measured carrier is still built from the kept
        // setting. The tolerance of one clock width in Hz covers the loop's offset.
        board->GetFreqMeasure();
        // The measured carrier is the setting plus the loop's offset, which is a small part of the clock.
        EXPECT_NEAR(board->MeasCarrFreq, top * 1000.0, board->SCClockFreq * 1000.0);
    }
    EXPECT_EQ(Writes(DemBase + reg::kCarrierNco), writes);
    EXPECT_EQ(Written(DemBase + reg::kCarrierNco), word);
}

TEST_P(BoardWords, TheSettersStoreWhatTheyTuneToTuneCarrierKeepsTheCarrier) {
    board->SetCarrierFreq(140000);
    EXPECT_EQ(board->SCCarrFreq, 140000.0);
    EXPECT_EQ(Written(DemBase + reg::kCarrierNco), 0xBFFFFFFAu);
    // TuneCarrier writes the NCO word for 1000000 kHz but leaves SCCarrFreq at 140000. Unlike
    // SetCarrierFreq, it does not store what it tunes to.
    board->TuneCarrier(1000000);
    EXPECT_EQ(board->SCCarrFreq, 140000.0);
    EXPECT_EQ(Written(DemBase + reg::kCarrierNco), 0x40000006u);
    // 5200 kHz gives Kdec 4 and KShift 0, hence decimation word 0x00003, as in the clock table
    // below.
    board->SetClockFreq(5200);
    EXPECT_EQ(board->SCClockFreq, 5200.0);
    EXPECT_EQ(Written(DemBase + reg::kDecimation), 0x00003u);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    // A refused rate is not stored: the setting stays the clock the board runs at.
    board->SetClockFreq(-1000);
    EXPECT_EQ(board->SCClockFreq, 5200.0);
    EXPECT_EQ(Written(DemBase + reg::kDecimation), 0x00003u);
}

// ---- clock ----

struct ClockCase {
    double kHz;
    // Expected Kpt, Kdec and KShift after SetClockFreq. In every case here Kdec equals 4 <<
    // KShift, for example 1024 = 4 << 8.
    uint16_t kpt, kdec, kshift;
    uint32_t decimation;  // DemBase+0x50
    // 0 marks a case whose NCO word is not checked.
    uint32_t nco;         // DemBase+0x70
};

TEST_P(BoardWords, ClockWordsAndDecimation) {
    const ClockCase cases[] = {
        {1000, 0, 16, 2, 0x2000F, 0xBABE2BE3},
        {5200, 12, 4, 0, 0x00003, 0x8F90D2A7},
        {ADCClock / 64 / 1000, 8, 8, 1, 0x10007, 0},  // exactly Fs/64: the second row
        {22.786, 0, 1024, 8, 0x803FF, 0},            // below Fs/8192: the table's pattern goes on
        {11.4, 0, 1024, 8, 0x803FF, 0xFE004DE5},     // the lowest clock the main window accepts
        {5.0, 0, 2048, 9, 0x907FF, 0},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.kHz);
        // The stored setting is set to the case too, so SetClockFreq runs with SCClockFreq already
        // equal to the rate it is asked for.
        board->SCClockFreq = c.kHz;
        board->SetClockFreq(c.kHz);
        EXPECT_EQ(board->Kpt, c.kpt);
        EXPECT_EQ(board->Kdec, c.kdec);
        EXPECT_EQ(board->KShift, c.kshift);
        EXPECT_EQ(board->Kvps, 8);
        // Every expected decimation word is KShift << 16 | (Kdec - 1). For example, KShift 2 and
        // Kdec 16 give 0x20000 | 0xF = 0x2000F.
        EXPECT_EQ(Written(DemBase + reg::kDecimation), c.decimation);
        if (c.nco != 0) {
            EXPECT_EQ(Written(DemBase + reg::kClockNco), c.nco);
        }
        // SetClockFMode rewrites the mode word. Its expected value is Kpt alone in bits 8 and up,
        // so Kpt 12 gives 0xC00 and Kpt 0 gives 0.
        board->SetClockFMode();
        EXPECT_EQ(Written(DemBase + reg::kClockMode), static_cast<uint32_t>(c.kpt) << 8);
    }
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

TEST_P(BoardWords, ClockCrossingADecimationModeRewritesTheModeWord) {
    // With SCInverse 1, every mode word below carries 0x002 in its low bits beside Kpt << 8.
    board->SCInverse = 1;
    board->SetClockFreq(1000);
    board->SetClockFMode();
    EXPECT_EQ(Written(DemBase + reg::kClockMode), 0x002u);
    // Write count after the explicit SetClockFMode. The clock changes below are held to adding
    // exactly two writes.
    const uint32_t writes = Writes(DemBase + reg::kClockMode);
    board->SetClockFreq(5200);  // Kpt 0 -> 12
    EXPECT_EQ(Written(DemBase + reg::kClockMode), 0xC02u);
    board->SetClockFreq(2000);  // Kpt 12 -> 8
    EXPECT_EQ(Written(DemBase + reg::kClockMode), 0x802u);
    board->SetClockFreq(2100);  // Kpt stays 8: no word
    // Two writes came from the Kpt changes 0 to 12 and 12 to 8, and none from 2100. SetClockFreq
    // rewrites the mode word only when Kpt changes.
    EXPECT_EQ(Writes(DemBase + reg::kClockMode), writes + 2);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

TEST_P(BoardWords, ClockThatIsNoPositiveNumberIsRefused) {
    // A valid starting clock: 1000 kHz gives Kdec 16, which the final check requires to still be
    // in force after all the refusals.
    board->SetClockFreq(1000);
    const uint32_t writes = Writes(DemBase + reg::kClockNco);
    // Zero, a negative rate, NaN and infinity must each be refused.
    for (const double kHz : {0.0, -1000.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()}) {
        dialogs.boxes.clear();
        board->SetClockFreq(kHz);
        ASSERT_EQ(dialogs.boxes.size(), 1u) << kHz;
        // rfind from position 0 returns 0 only when the box text starts with message 186, so the
        // box may append more after that message.
        EXPECT_EQ(dialogs.boxes[0].text.rfind(std::string(MessageText(kLangRussian, 186)), 0), 0u)
            << dialogs.boxes[0].text;
        EXPECT_EQ(board->SCClockFreq, 1000) << kHz;  // the clock the board runs at
    }
    // No clock NCO write for any refused rate.
    EXPECT_EQ(Writes(DemBase + reg::kClockNco), writes);
    EXPECT_EQ(board->Kdec, 16);
}

// ---- gain stages ----

struct GainCase {
    uint8_t lcType;
    // Copied to SCRRU1. The cases use 0 and 1, and 1 makes SetARU1 take HARU1 and SARU1. For
    // example, HARU1 12 (0x0C) shows in bits 16 to 23 of 0x780C8ABC.
    uint8_t manual;
    uint32_t haru1, saru1;
    // Every word SetARU1 must write, in order. LCType 1 writes two words and LCType 0 one, and the
    // last word is the one FirstGain keeps.
    std::vector<uint32_t> words;
};

TEST_P(BoardWordsTraced, FirstGainWords) {
    const GainCase cases[] = {
        {0, 0, 0, 0, {0x78010000}},
        {0, 1, 12, 0x0ABC, {0x780C8ABC}},
        {1, 0, 0, 0, {0xF00120D1, 0xF0013114}},
        {1, 1, 100, 0, {0xF064A000, 0xF064B000}},
    };
    for (const GainCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "LCType " << int(c.lcType) << " manual " << int(c.manual));
        // Starts a fresh span of the trace, so TracedValues below must return exactly this case's
        // words and nothing from earlier cases.
        trace->Mark();
        // Write count before the call; the difference must equal the number of expected words.
        const uint32_t writes = Writes(DemBase + reg::kFirstGain);
        board->LCType = c.lcType;
        board->SCRRU1 = c.manual;
        board->HARU1 = c.haru1;
        board->SARU1 = c.saru1;
        board->SetARU1();
        // FirstGain keeps the word without the convertor bit that the library adds on the
        // register.
        EXPECT_EQ(board->FirstGain, c.words.back());
        EXPECT_EQ(Writes(DemBase + reg::kFirstGain) - writes, c.words.size());
        // The library sets bit 13 itself when a type-3/4 convertor is fitted (models E and M).
        const uint32_t convertorBit = GetParam().model == kModelM1 ? 0u : 0x2000u;
        EXPECT_EQ(Written(DemBase + reg::kFirstGain), c.words.back() | convertorBit);
        std::vector<uint32_t> expected;
        for (const uint32_t w : c.words) expected.push_back(w | convertorBit);
        EXPECT_EQ(TracedValues(DemBase + reg::kFirstGain), expected);
    }
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

TEST_P(BoardWords, SecondGainWords) {
    board->SCRRU2 = 0;
    board->ARU2Spectr = true;
    // 4032 is 0xFC0 and lands in bits 16 and up of the limit word. The low half reads 0x1770
    // (6000) here with ARU2Spectr on, and 0x2EE0 (12000) below with it off.
    board->MaxARU2 = 4032;
    board->SetARU2();
    EXPECT_EQ(Written(DemBase + reg::kSecondGainLimit), 0x0FC01770u);
    EXPECT_EQ(Written(DemBase + reg::kSecondGainControl), 0u);

    board->ARU2Spectr = false;
    board->SCRRU2 = 1;
    board->HARU2 = 0x1000;  // 0x8000 has no bit in the 15-bit gain field
    board->ARU2.TimeHigh = 5;
    // TimeLow 3 and TimeHigh 5 appear as the top byte 0x35 of the control word 0x35008000.
    board->ARU2.TimeLow = 3;
    board->SetARU2();
    EXPECT_EQ(Written(DemBase + reg::kSecondGainLimit), 0x0FC02EE0u);
    EXPECT_EQ(Written(DemBase + reg::kSecondGainControl), 0x35008000u);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

TEST_P(BoardWords, GainReadoutFromTheBoardsLevels) {
    // Models other than M1 are treated as having the type-3/4 first stage, so they get LCType 1
    // and a larger manual level.
    const bool type34 = GetParam().model != kModelM1;
    board->LCType = type34 ? 1 : 0;
    board->SCRRU1 = 1;
    board->HARU1 = type34 ? 127 : 12;
    board->SARU1 = 0x0ABC;
    board->SetARU1();
    for (const uint32_t haru2 : {0u, 0x0FFFu}) {
        SCOPED_TRACE(haru2);
        board->SCRRU2 = 1;
        board->HARU2 = haru2;
        board->SetARU2();
        board->ReadARU();
        const auto gain = rivak::Tuning::gain(GetParam().board);
        ASSERT_TRUE(gain);
        if (type34) {
            EXPECT_EQ(board->ARUValue.ARU1NewYE, 127u);
            // A first level of 0 is taken as 1 so the logarithm stays finite. The expected dB is
            // -10 log10(level / 240), floored at 0; level 24 gives 10 dB.
            const double g = gain->first_level == 0 ? 1.0 : gain->first_level;
            EXPECT_NEAR(board->ARUValue.ARU1NewdB, std::max(0.0, -10 * std::log10(g / 240)), 1e-9);
        } else {
            EXPECT_EQ(board->ARUValue.ARU1OlddB, 24u);
            // The soft value is bits 7 to 11 of the library's first level.
            EXPECT_EQ(board->ARUValue.ARU1OldSoft, (gain->first_level >> 7) & 0x1F);
        }
        // Manual second gain: the level is the word's gain field, 0 read as 1.
        EXPECT_EQ(board->ARUValue.ARU2YE, haru2 == 0 ? 0u : 4095u);
        // The expected dB equals 20 log10(4096 / level). Level 1 (from 0) gives 72.2472, and level
        // 4095 gives 20 log10(4096/4095) ≈ 0.00212.
        EXPECT_NEAR(board->ARUValue.ARU2dB, haru2 == 0 ? 72.2472 : 0.00212, 1e-4);
    }
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

// ---- tables, correlator, IQ control ----

TEST_P(BoardWordsTraced, TablesFirstAndLastEntries) {
    board->UWord.Length = 64;
    board->UWord.FiOpt = 0;
    // APCH 1 enables frequency control, so WriteFreq fills a nonzero frequency table; the part
    // further down shows it all zero with APCH 0.
    board->APCH = 1;
    board->WriteAmpl();
    board->WritePhase();
    board->WriteFreq();
    // The library's tables are indexed 0 for phase, 1 for frequency and 2 for amplitude, as the
    // three references below name them.
    const auto state = rivak::Demodulator::state(GetParam().board);
    ASSERT_TRUE(state);
    const auto& phase = state->tables[0];
    const auto& freq = state->tables[1];
    const auto& ampl = state->tables[2];
    EXPECT_EQ(ampl[0], 0x2000);
    EXPECT_EQ(ampl[1], 0xFFFF);
    // Entry 1023 follows round(L × 0xF0000 / (64 × 1023)). With L 64 that is 983040 / 1023 ≈
    // 960.9, giving 961.
    EXPECT_EQ(ampl[1023], 961);
    // The board files an entry by the word's bits 16-25: i = -512 (0xE00 in bits 16-27) is 0x200.
    EXPECT_EQ(phase[0x200], 0x0200);
    EXPECT_EQ(phase[0], 0x0000);
    EXPECT_EQ(phase[0x1FF], 0x0E01);
    EXPECT_EQ(freq[0x200], 0x0FFF);
    // The last phase word carries index 0x1FF in its high half and the entry 0x0E01 in its low
    // half.
    EXPECT_EQ(Written(DemBase + reg::kPhaseTable), 0x01FF0E01u);
    // The amplitude words use the same layout: index 1023 in bits 16 and up, and the entry 961
    // below.
    EXPECT_EQ(Written(DemBase + reg::kAmplTable), (1023u << 16) + 961u);
    const std::vector<uint32_t> traced = TracedValues(DemBase + reg::kPhaseTable);
    // One write per entry, 1024 in all.
    ASSERT_EQ(traced.size(), 1024u);
    // The first word written is for i = -512: 0xE00 in bits 16 to 27 and entry 0x200 below. Entry
    // 512 of the trace is i = 0, whose word is 0.
    EXPECT_EQ(traced.front(), 0x0E000200u);
    EXPECT_EQ(traced[512], 0u);

    // Without frequency control the table is zero; a short length is raised for the formula
    // only.
    board->APCH = 0;
    board->UWord.Length = 5;
    const uint32_t writes = Writes(DemBase + reg::kFreqTable);
    board->WriteFreq();
    // All 1024 entries are still written when frequency control is off; only their values become
    // 0.
    EXPECT_EQ(Writes(DemBase + reg::kFreqTable) - writes, 1024u);
    EXPECT_EQ(Written(DemBase + reg::kFreqTable), 0u);
    EXPECT_EQ(board->UWord.Length, 5);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

TEST_P(BoardWords, CorrelatorEntriesAndPacketDelay) {
    board->UWord.Length = 64;
    board->Packet = 0;
    board->PacketDelay = 64;
    board->UWord.UWStr = "0123" + std::string(60, 'x');
    board->UWord.UWAlt = "3";  // short: the missing positions count as "x"
    board->LoadCorrelator();
    // The threshold is round((L - 1) × 1.16): 63 × 1.16 = 73.08, giving 73.
    EXPECT_EQ(board->UWord.Porog, 73);
    const auto state = rivak::Demodulator::state(GetParam().board);
    ASSERT_TRUE(state);
    const uint32_t p = 73u << 16;
    // Each entry packs Porog << 16, the position << 8 and a symbol code in the low bits. An "x"
    // position has code 0, as entries 4 and 63 show.
    EXPECT_EQ(state->correlator[0], p + (0u << 8) + 4);
    EXPECT_EQ(state->correlator[1], p + (1u << 8) + 5);
    EXPECT_EQ(state->correlator[2], p + (2u << 8) + 5);
    EXPECT_EQ(state->correlator[3], p + (3u << 8) + 5);
    EXPECT_EQ(state->correlator[4], p + (4u << 8));
    EXPECT_EQ(state->correlator[63], p + (63u << 8));
    // Entries 64 and up come from the alternate word and carry bit 14 (0x4000) beside the
    // position.
    EXPECT_EQ(state->correlator[64], p + 0x4000 + 7);  // 3 - 0 = 3: 3 + 4
    EXPECT_EQ(state->correlator[65], p + 0x4000 + (1u << 8));
    EXPECT_EQ(state->correlator[127], p + 0x4000 + (63u << 8));
    // 64 entries for the main word and 64 for the alternate one.
    EXPECT_EQ(state->correlator_writes, 128u);
    EXPECT_EQ(Written(DemBase + reg::kPacketDelay), 0x00C20200u);

    // Burst mode sets bit 24 of every entry; an empty word stops after the threshold.
    board->Packet = 1;
    board->UWord.Length = 10;
    board->UWord.UWStr = std::string(64, '0');
    board->UWord.UWAlt = std::string(64, '0');
    board->LoadCorrelator();
    const auto burst = rivak::Demodulator::state(GetParam().board);
    ASSERT_TRUE(burst);
    // Length 10 gives a threshold of round(9 × 1.16) = round(10.44) = 10. Bit 24 comes from burst
    // mode.
    EXPECT_EQ(burst->correlator[5], 0x1000000u + (10u << 16) + (5u << 8) + 4);
    board->UWord.UWAlt.clear();
    board->UWord.Length = 20;
    board->LoadCorrelator();
    // The threshold still follows the formula: round(19 × 1.16) = round(22.04) = 22.
    EXPECT_EQ(board->UWord.Porog, 22);
    EXPECT_EQ(rivak::Demodulator::state(GetParam().board)->correlator_writes, 256u);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

TEST_P(BoardWords, IQControlWord) {
    board->ControlIQ.Mode = 1;
    board->ControlIQ.Master = 1;
    board->ControlIQ.SingleMode = 0;
    board->ControlIQ.Musor = 0;
    board->ControlIQ.Format = 2;
    board->ControlIQ.Slave = 1;  // always written as 0
    // The same word is checked in three places: the board's IQCtrl copy, the register and the
    // library's demodulator state.
    board->SetIQControl();
    EXPECT_EQ(board->IQCtrl, 0x40000111u);
    EXPECT_EQ(Written(DemBase + reg::kIQControl), 0x40000111u);
    EXPECT_EQ(rivak::Demodulator::state(GetParam().board)->iq_word, 0x40000111u);
}

TEST_P(BoardWords, ModulationWord) {
    board->SCFapch = 3;
    board->SCModKind = 1;
    board->SCCarrMon = 1;
    board->SCClockFreqMon = 0;
    // The modulation word must agree between the register and the library's record of it.
    board->SetKindOFModulation();
    EXPECT_EQ(Written(DemBase + reg::kModulation), 0xCFu);
    EXPECT_EQ(rivak::Demodulator::state(GetParam().board)->modulation_word, 0xCFu);
}

// Both suites run over every model case, named by ModelCaseName.
INSTANTIATE_TEST_SUITE_P(Models, BoardWords, ::testing::ValuesIn(kModelCases), program_test::ModelCaseName);
INSTANTIATE_TEST_SUITE_P(Models, BoardWordsTraced, ::testing::ValuesIn(kModelCases), program_test::ModelCaseName);

// ---- filter files ----

class BoardFilter : public BoardWrapperTest {
protected:
    void SetUp() override {
        BoardWrapperTest::SetUp();
        if (HasFatalFailure()) return;
        // The trailing slash is needed because every path below is built by plain string
        // concatenation onto programDir_.
        programDir_ = (dir_ / "program").string() + "/";
        std::filesystem::create_directories(programDir_ + "Firmware/Filter");
        // The board is opened after the folders exist and with this program directory, so
        // LoadFilter looks for its file under it.
        Open(kModelCases[1], programDir_);
        board->SCFilter = 7;  // "nf40d_8.dat"
    }
    void WriteFilter(const std::string& text) {
        // Binary mode keeps the "\r\n" line ends exactly as written, so the parser sees both kinds
        // of line end.
        std::ofstream(programDir_ + "Firmware/Filter/nf40d_8.dat", std::ios::binary) << text;
    }
    // Reads the filter of device 1, the board every test in this fixture opens.
    std::array<uint16_t, 64> Taps() { return rivak::Demodulator::state(1)->filter; }

    std::string programDir_;
};

// Builds count numbers separated by spaces. The two in first come first; from index 2 on, each
// index divisible by 8 starts a CRLF line holding 0.25 and all the others are 0. Numbers(64) puts
// 0.25 at indices 8, 16 and so on up to 56.
std::string Numbers(std::size_t count, const char* first = "0.5 -0.5") {
    std::string text = first;
    for (std::size_t k = 2; k < count; ++k) text += (k % 8 == 0) ? "\r\n0.25" : " 0";
    return text + "\n";
}

TEST_F(BoardFilter, TapsAreTheFilesNumbersTimes2048) {
    // Only the first 64 numbers are taps; the 99 and the text after them must not change anything.
    WriteFilter(Numbers(64) + "99 trailing text is not read\n");
    board->LoadFilter();
    const auto taps = Taps();
    EXPECT_EQ(taps[0], 1024);
    // -0.5 × 2048 = -1024, stored as the 16-bit two's complement 0xFC00.
    EXPECT_EQ(taps[1], 0xFC00);
    EXPECT_EQ(taps[8], 512);
    EXPECT_EQ(taps[9], 0);
    EXPECT_EQ(rivak::Demodulator::state(1)->filter_writes, 64u);
    // The last write carries index 63 in the high half and tap 0 in the low half.
    EXPECT_EQ(Written(DemBase + reg::kFilterTap), 63u << 16);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    // 1/4096 × 2048 = 0.5 rounds to 0 and 3/4096 × 2048 = 1.5 rounds to 2, both toward the even
    // neighbour.
    EXPECT_EQ(FilterTapCoefficient(1.0 / 4096), 0);  // half a step: ties to even
    EXPECT_EQ(FilterTapCoefficient(3.0 / 4096), 2);
}

TEST_F(BoardFilter, UnusableFileIsReportedOnceAndTheTapsStay) {
    WriteFilter(Numbers(64));
    board->LoadFilter();
    // The taps of a good file, which every unusable file below must leave untouched.
    const auto before = Taps();
    const std::string path = programDir_ + "Firmware/Filter/nf40d_8.dat";
    const std::string expected = std::string(MessageText(kLangRussian, 187)) + path +
                                 std::string(MessageText(kLangRussian, 188));
    // 63 numbers, a word in place of a number, nan, 1e999 (beyond the range of a double) and an
    // empty file.
    for (const std::string& text : {Numbers(63), Numbers(64, "0.5 zero"), Numbers(64, "0.5 nan"),
                                   Numbers(64, "0.5 1e999"), std::string()}) {
        SCOPED_TRACE(text.substr(0, 20));
        dialogs.boxes.clear();
        WriteFilter(text);
        board->LoadFilter();
        EXPECT_EQ(dialogs.texts(), std::vector<std::string>{expected});
        EXPECT_EQ(Taps(), before);
        EXPECT_TRUE(dialogs.terminations.empty());
    }
    // Still 64 writes, all from the good file, so no unusable file wrote even part of the taps.
    EXPECT_EQ(rivak::Demodulator::state(1)->filter_writes, 64u);

    dialogs.boxes.clear();
    // A missing file gets a different message from an unusable one.
    std::filesystem::remove(path);
    board->LoadFilter();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Файл " + path +
                                                        " не найден! Для корректной работы программы необходимо "
                                                        "наличие данного файла!"});
}

// ---- lock flags ----

TEST(ProgramLockStatus, Thresholds) {
    struct Case {
        uint32_t word;
        uint8_t modKind;
        bool carrier, clock;
    };
    const Case cases[] = {
        {0x96000000, 0, true, false},  // carrier metric 150
        {0x95000000, 0, false, false}, // 149
        {0xFFF00000, 0, true, false},  // clock metric 0xF0 = -16: below both thresholds
        {0x00F00000, 1, false, false},
        {0x00100000, 0, false, true},  // 16: BPSK
        {0x000F0000, 0, false, false},
        {0x00040000, 1, false, true},  // 4: QPSK
        {0x00040000, 0, false, false},
        {0x00100000, 7, false, true},  // another kind takes the BPSK threshold
        {0x000F0000, 7, false, false},
    };
    for (const Case& c : cases) {
        // The carrier metric is the top byte, locked from 150 up. The clock metric is bits 16 to
        // 23 read as signed, locked from 16 for kinds 0 and 7 and from 4 for kind 1.
        const TLockFlags flags = DecodeLockStatus(c.word, c.modKind);
        EXPECT_EQ(flags.Carrier, c.carrier) << std::hex << c.word;
        EXPECT_EQ(flags.Clock, c.clock) << std::hex << c.word << " kind " << int(c.modKind);
    }
}

// ---- register access and the error pattern ----

using BoardErrors = BoardWrapperTest;

TEST_F(BoardErrors, WritePortHandsTheLibraryTheByteAddress) {
    // Turns on the register trace before the board is opened, so the write below is recorded.
    ASSERT_NO_FATAL_FAILURE(TraceRegisters());
    Open(kModelCases[0]);
    board->WritePort(DemBase + 0x10, 0x12345678);
    EXPECT_EQ(Written(DemBase + 0x10), 0x12345678u);
    const auto traced = trace->Read();
    ASSERT_FALSE(traced.empty());
    // The trace records device 0 and the byte address, which is four times the word address:
    // (0x2000 + 0x10) × 4.
    EXPECT_EQ(traced.back(), (program_test::TTraceWrite{0, (0x2000 + 0x10) * 4, 0x12345678}));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(BoardErrors, AFailingCallShowsTheLibrarysTextAndTheMethodGoesOn) {
    Open(kModelCases[1]);
    board->SCRRU2 = 1;
    board->HARU2 = 0x100;
    rivak::Control::set_fault(1, rivak::Call::Write, {1, 31, 1});  // the next write fails
    board->SetARU2();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].icon, TMsgIcon::Error);
    // The box shows the library's own error text, as LibraryText renders it.
    EXPECT_EQ(dialogs.boxes[0].text, LibraryText(Zando.GetErrorMessage()));
    EXPECT_EQ(board->RetValue.load(), 0);  // the last call succeeded...
    EXPECT_EQ(Written(DemBase + reg::kSecondGainControl), 0x8800u);  // ...and was made
    EXPECT_TRUE(dialogs.terminations.empty());
}

TEST_F(BoardErrors, ReadAfterAFailureIsZeroAndKeepsTheReadouts) {
    Open(kModelCases[1]);
    board->MeasCarrFreq = 1.5;
    board->SyncCarrFreq = true;
    board->ARUValue.ARU2dB = 7;
    board->LCType = 0;
    rivak::Control::set_fault(1, rivak::Call::Read, {1, 31, -1});
    // A failed read returns 0, and TryReadPort reports the failure as false.
    EXPECT_EQ(board->ReadPort(DemBase + reg::kLockStatus), 0u);
    EXPECT_FALSE(board->TryReadPort(DemBase + reg::kLockStatus));
    board->GetFreqMeasure();
    board->GetSyncStatus();
    // Each reader keeps its earlier readout when its read fails, instead of writing the 0 into it.
    board->ReadARU();
    EXPECT_EQ(board->MeasCarrFreq, 1.5);
    EXPECT_TRUE(board->SyncCarrFreq);
    EXPECT_EQ(board->ARUValue.ARU2dB, 7);
    EXPECT_FALSE(dialogs.boxes.empty());
    // Lifts the read fault set above.
    rivak::Control::clear_faults(1);
}

TEST_F(BoardErrors, AStormOfEqualBoxesIsShownOnceWithItsCount) {
    Open(kModelCases[2]);
    rivak::Control::set_fault(2, rivak::Call::Write, {1, 31, -1});
    // WriteAmpl writes 1024 entries and every write fails, yet only one box appears, carrying the
    // count ×1024.
    board->WriteAmpl();
    rivak::Control::clear_faults(2);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find(" (\u00D71024)"), std::string::npos) << dialogs.boxes[0].text;
}

TEST_F(BoardErrors, AnExceptionShowsMessage61AndEndsTheProgram) {
    Open(kModelCases[0]);
    LoadDeviceLibrary(7);  // every entry unbound: each call raises
    dialogs.boxes.clear();
    board->WritePort(DemBase, 1);
    // Message 61 as text, plus one termination with code 1.
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"E61 Внутренняя ошибка!"});
    EXPECT_EQ(dialogs.terminations, std::vector<int>{1});
    // Binds model E's library again, so nothing after this test runs with unbound entries.
    LoadDeviceLibrary(kModelE);
}

// A unique word shorter than 10 symbols: the correlator's threshold and the amplitude table take
// the length as set until a frequency table or a measurement raises it to 10 for every table after
// them; a length set again counts as set. The length the dialog and the files keep stays as set.
TEST_F(BoardErrors, AShortUniqueWordCountsAsTenForTheTablesOnceRaised) {
    Open(kModelCases[1]);
    board->SCClockFreq = 1000;
    board->SCCarrFreq = 140000;
    board->APCH = 1;
    board->Packet = 0;
    board->UWord.UWStr = board->UWord.UWAlt = std::string(64, '0');
    // Threshold rounded((L - 1) x 1.16); amplitude entry 1023 rounded(L x 0xF0000 / (64 x 1023)).
    auto expect = [&](int porog, int amplitude, const char* when) {
        const auto state = rivak::Demodulator::state(kModelCases[1].board);
        ASSERT_TRUE(state);
        EXPECT_EQ(board->UWord.Porog, porog) << when;
        EXPECT_EQ(state->correlator[0] >> 16 & 0xFFu, static_cast<uint32_t>(porog)) << when;
        EXPECT_EQ(state->correlator[127] >> 16 & 0xFFu, static_cast<uint32_t>(porog)) << when;
        EXPECT_EQ(state->tables[2][1023], amplitude) << when;
    };
    // Starts from the board's current settings so that only Length differs from them.
    TBurstParams params = ReadBurstParams(*board);
    params.Length = 5;
    ASSERT_TRUE(ApplyBurstParams(*board, params));
    // L 5: round(4 × 1.16) = round(4.64) = 5, and round(5 × 983040 / 65472) = round(75.07) = 75.
    expect(5, 75, "set in the dialog: the correlator before the frequency table");
    EXPECT_EQ(board->UWord.Length, 5);
    board->LoadCorrelator();  // burst mode switched
    board->WriteAmpl();
    // Raised to 10: round(9 × 1.16) = 10 and round(150.15) = 150.
    expect(10, 150, "after the frequency table");
    EXPECT_EQ(board->UWord.Length, 5) << "the dialog and the files keep the length as set";

    params.Length = 7;
    ASSERT_TRUE(ApplyBurstParams(*board, params));
    // L 7: round(6 × 1.16) = round(6.96) = 7, and round(105.1) = 105.
    expect(7, 105, "set again");
    board->GetFreqMeasure();
    board->LoadCorrelator();
    board->WriteAmpl();
    expect(10, 150, "after a measurement");
    EXPECT_EQ(board->UWord.Length, 7);

    // A length of 10 or more is never changed.
    params.Length = 12;
    ASSERT_TRUE(ApplyBurstParams(*board, params));
    board->GetFreqMeasure();
    board->LoadCorrelator();
    board->WriteAmpl();
    // L 12 is kept: round(11 × 1.16) = round(12.76) = 13, and round(180.2) = 180.
    expect(13, 180, "12 symbols");
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}
TEST_F(BoardErrors, IdentityTextsAsTheLibraryWroteThem) {
    Open(kModelCases[0]);
    EXPECT_EQ(board->GetHardwareSN(), "0018230003");
    EXPECT_EQ(board->GetModuleVerHardware(), "02");
    const TZandoHWClass::TIdentity identity = board->ReadIdentity();
    EXPECT_EQ(identity.Serial, "0018230003");
    EXPECT_EQ(identity.Version, "02");
    board->GetFPGATemp();
    EXPECT_GT(board->FPGATemp, 20.0f);
    EXPECT_TRUE(dialogs.boxes.empty());
    // With the module EEPROM absent, the serial comes back empty and one box is shown.
    rivak::Devices::set_present(0, rivak::I2CDevice::ModuleEeprom, false);
    EXPECT_EQ(board->GetHardwareSN(), "");
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

TEST_F(BoardErrors, PacketCounterIsReadAndResetAtItsRegisters) {
    Open(kModelCases[1]);
    board->ResetPacketCounter();
    // Resetting the counter writes the value 2 to its reset register.
    EXPECT_EQ(Written(DemBase + reg::kPacketReset), 2u);
    EXPECT_TRUE(board->ReadPacketCounter().has_value());
    rivak::Control::set_fault(1, rivak::Call::Read, {1, 31, 1});
    // A failed read yields no value rather than 0.
    EXPECT_FALSE(board->ReadPacketCounter().has_value());
    rivak::Control::clear_faults(1);
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

// ---- opening ----

class BoardOpening : public BoardWrapperTest {
protected:
    // Sets the model, its register bases and its library without opening a board, so each test can
    // call TZandoHWClass::Open itself.
    void Bind(uint8_t model) {
        DeviceModel = model;
        SetRegisterBases(model);
        LoadDeviceLibrary(model);
    }
};

TEST_F(BoardOpening, AnOpenedBoardComesWithItsObjectAndSlot) {
    Bind(kModelM1);
    TZandoHWClass::TOpening opening = TZandoHWClass::Open(1);
    ASSERT_NE(opening.Board, nullptr) << opening.Failure;
    EXPECT_EQ(opening.Board->DeviceNum, 1);
    EXPECT_EQ(opening.Slot, 4);  // the default model M1 board
    EXPECT_TRUE(opening.Failure.empty());
    EXPECT_EQ(rivak::Control::open_handles(1), 1u);
    // Dropping the object releases the handle, and the library's count of open handles falls to 0.
    opening.Board.reset();  // releases it
    EXPECT_EQ(rivak::Control::open_handles(1), 0u);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

TEST_F(BoardOpening, AFailingOpenMakesNoObjectAndShowsNothing) {
    Bind(kModelE);
    // The failure is returned in opening.Failure rather than shown in a box.
    rivak::Control::set_fault(0, rivak::Call::Open, {-1, 2, 1});  // the next open fails
    TZandoHWClass::TOpening opening = TZandoHWClass::Open(0);
    EXPECT_EQ(opening.Board, nullptr);
    EXPECT_EQ(opening.Failure, LibraryText(Zando.GetErrorMessage()));
    EXPECT_FALSE(opening.Failure.empty());
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    // The failed context stays in the library's table until released.
    uint8_t device = 0;
    // Releases device 0's failed context, so no open context is left in the library's table after
    // this test.
    Zando.ReleaseDeviceInstance(&device);
}

}  // namespace

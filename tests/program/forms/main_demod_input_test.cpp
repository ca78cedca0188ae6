// The demodulator controls' input rules: the numeric key filter, what a text on Enter stores in
// each working mode, the spin buttons, and the manual gain steps and modes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "forms/MainDemodInput.h"
#include "base/ProgramGlobals.h"

using namespace prog;

namespace {

// A value that holds no number, fed where the code must fall back to a limit or a default.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Names each verdict so a failed comparison prints Take, Drop or Refuse instead of a bare enum;
// "?" covers any other value.
std::string Named(TKeyVerdict v) {
    switch (v) {
        case TKeyVerdict::Take:
            return "Take";
        case TKeyVerdict::Drop:
            return "Drop";
        case TKeyVerdict::Refuse:
            return "Refuse";
    }
    return "?";
}

// The separator in effect, the typed character and the verdict it must get.
struct KeyCase {
    char16_t sep;
    char32_t ch;
    TKeyVerdict verdict;
};

// Only '0' to '9' and the separator are taken. Signs, exponent letters, blanks, other scripts'
// digits and the other separator are refused. When the separator is itself a digit, sign, blank or
// control, '.' takes its place, so '.' is taken and a '-' or blank separator is refused.
TEST(ProgramDemodInput, NumericKeyFilterTakesDigitsAndTheSeparator) {
    const KeyCase cases[] = {
        {u',', U'0', TKeyVerdict::Take},   {u',', U'9', TKeyVerdict::Take},
        {u',', U',', TKeyVerdict::Take},   {u',', U'.', TKeyVerdict::Refuse},  // the other separator
        {u',', U'-', TKeyVerdict::Refuse},   {u',', U'+', TKeyVerdict::Refuse},
        {u',', U'e', TKeyVerdict::Refuse},   {u',', U'E', TKeyVerdict::Refuse},
        {u',', U' ', TKeyVerdict::Refuse},   {u',', U'a', TKeyVerdict::Refuse},
        {u',', 0xA0, TKeyVerdict::Refuse},   {u',', U'Б', TKeyVerdict::Refuse},
        {u',', 0x0663, TKeyVerdict::Refuse},  // an Arabic-Indic digit three
        {u',', 0x1F600, TKeyVerdict::Refuse},
        {u'.', U'.', TKeyVerdict::Take},   {u'.', U',', TKeyVerdict::Refuse},
        {u'.', U'5', TKeyVerdict::Take},
        // A separator above code 255 is still the separator.
        {u'\u066B', 0x066B, TKeyVerdict::Take}, {u'\u066B', U'.', TKeyVerdict::Refuse},
        // A separator that cannot serve counts as '.', the way numbers are read and written.
        {u'-', U'.', TKeyVerdict::Take},   {u'-', U'-', TKeyVerdict::Refuse},
        {u'5', U'.', TKeyVerdict::Take},   {u' ', U' ', TKeyVerdict::Refuse},
        {u'\t', U'.', TKeyVerdict::Take},
    };
    // The failure message gives both characters as code points.
    for (const KeyCase& c : cases)
        EXPECT_EQ(Named(FilterNumericKey(c.ch, c.sep)), Named(c.verdict))
            << "character " << static_cast<uint32_t>(c.ch) << " with separator " << static_cast<uint32_t>(c.sep);
}

// A text entered, the working mode, the value that must be stored, and the message that must come
// back (none for {}). Last is whether Refresh must be set, false where the edit keeps the text as
// typed.
struct EnterCase {
    const char* text;
    uint8_t mode;
    double value;
    std::optional<TMsg> message;  // none: {}
    bool refresh;
};

// Besides the three fields, every stored value must be finite and have no sign bit. So no case,
// not even a rejected one, may store NaN, infinity or -0.
void ExpectEntered(const TEnteredValue& got, const EnterCase& c, const char* what) {
    EXPECT_EQ(got.Value, c.value) << what << " \"" << c.text << "\" mode " << int(c.mode);
    EXPECT_EQ(got.Message, c.message) << what << " \"" << c.text << "\" mode " << int(c.mode);
    EXPECT_EQ(got.Refresh, c.refresh) << what << " \"" << c.text << "\" mode " << int(c.mode);
    EXPECT_TRUE(std::isfinite(got.Value) && !std::signbit(got.Value)) << what << " \"" << c.text << "\"";
}

// Mode 0 holds the carrier to 950000..2150000 kHz, mode 1 to 104000..176000 and mode 2 to
// 47000..93000; other modes only keep it from going negative. Text that is no number gives
// kMsgInadmissible and 70000, which is then held to the mode: 950000 in mode 0, 104000 in mode 1,
// 70000 itself in mode 2. A number out of range is held to the nearer limit with no message.
TEST(ProgramDemodInput, CarrierOnEnterIsHeldToTheWorkingModeAndDefaultsOnNoNumber) {
    // Either separator reads on Enter, as do surrounding blanks and an exponent. Empty text, two
    // separators, inf, nan, an overflowing 1e999, hex, inner blanks, a unit and words count as no
    // number.
    const EnterCase cases[] = {
        // No number: kMsgInadmissible and 70000 kHz, then held to the mode.
        {"", 2, 70000, kMsgInadmissible, true},
        {"1,2,3", 2, 70000, kMsgInadmissible, true},
        {"", 0, 950000, kMsgInadmissible, true},
        {"", 1, 104000, kMsgInadmissible, true},
        {"inf", 0, 950000, kMsgInadmissible, true},
        {"-inf", 2, 70000, kMsgInadmissible, true},
        {"nan", 2, 70000, kMsgInadmissible, true},
        {"1e999", 0, 950000, kMsgInadmissible, true},
        {"0x10", 2, 70000, kMsgInadmissible, true},
        {"1 000 000", 0, 950000, kMsgInadmissible, true},
        {"1000000kHz", 0, 950000, kMsgInadmissible, true},
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", 2, 70000, kMsgInadmissible, true},  // pasted words
        // Within the limits: stored as read, the edit keeps its text.
        {"1000000", 0, 1000000, {}, false},
        {"1000000,5", 0, 1000000.5, {}, false},
        {"1000000.5", 0, 1000000.5, {}, false},  // pasted with the other separator
        {" 1005000 ", 0, 1005000, {}, false},
        {"1e6", 0, 1000000, {}, false},
        {"950000", 0, 950000, {}, false},
        {"2150000", 0, 2150000, {}, false},
        {"140000", 1, 140000, {}, false},
        {"70000", 2, 70000, {}, false},
        // Out of range: held to the limit, no message.
        {"3000000", 0, 2150000, {}, true},
        {"949999,9", 0, 950000, {}, true},
        {"-1000000", 0, 950000, {}, true},
        {"0", 0, 950000, {}, true},
        {"176000,001", 1, 176000, {}, true},
        {"100", 1, 104000, {}, true},
        {"93000,1", 2, 93000, {}, true},
        {"46999", 2, 47000, {}, true},
        {"1e300", 2, 93000, {}, true},
        // A mode without limits: never negative, otherwise as typed.
        {"5", 3, 5, {}, false},
        {"1e300", 255, 1e300, {}, false},
        {"-5", 3, 0, {}, true},
        {"-0", 3, 0, {}, true},
        {"", 3, 70000, kMsgInadmissible, true},
    };
    // The separator is passed in, so the global DecimalSep does not matter here.
    for (const EnterCase& c : cases) ExpectEntered(CarrierOnEnter(c.text, c.mode, u','), c, "carrier");
}

// The clock is held to 11.4..5200 and the step to 0.00001..1000. With no number, the clock gets
// 1000 and the step 0.1, both with the same message as the carrier.
TEST(ProgramDemodInput, ClockAndStepOnEnter) {
    // "5" is below 11.4, so 11.4 is stored with Refresh set, while "256,5" is within the limits
    // and stored as read.
    const EnterCase clock[] = {
        {"1000", 0, 1000, {}, false},       {"11,4", 0, 11.4, {}, false},   {"5200", 0, 5200, {}, false},
        {"5", 0, 11.4, {}, true},           {"-3", 0, 11.4, {}, true},      {"6000", 0, 5200, {}, true},
        {"", 0, 1000, kMsgInadmissible, true}, {"inf", 0, 1000, kMsgInadmissible, true},
        {"2..5", 0, 1000, kMsgInadmissible, true}, {"256,5", 0, 256.5, {}, false},
    };
    for (const EnterCase& c : clock) ExpectEntered(ClockOnEnter(c.text, u','), c, "clock");
    // A step of 0, a negative one or 1e-9 all become the least step, 0.00001.
    const EnterCase step[] = {
        {"0,1", 0, 0.1, {}, false},  {"0", 0, 0.00001, {}, true},  {"-1", 0, 0.00001, {}, true},
        {"2000", 0, 1000, {}, true}, {"1000", 0, 1000, {}, false}, {"", 0, 0.1, kMsgInadmissible, true},
        {"1e-9", 0, 0.00001, {}, true}, {"abc", 0, 0.1, kMsgInadmissible, true},
    };
    for (const EnterCase& c : step) ExpectEntered(StepOnEnter(c.text, u','), c, "step");
}

// The overloads without a separator argument read the global DecimalSep. It is saved first and put
// back at the end, and only EXPECTs run in between, so the restore is always reached.
TEST(ProgramDemodInput, OverloadsWithoutASeparatorUseTheProgramSeparator) {
    const char16_t saved = DecimalSep;
    DecimalSep = u',';
    EXPECT_EQ(FilterNumericKey(U','), TKeyVerdict::Take);
    EXPECT_EQ(FilterNumericKey(U'.'), TKeyVerdict::Refuse);
    EXPECT_EQ(CarrierOnEnter("1000000,25", 0).Value, 1000000.25);
    EXPECT_EQ(ClockOnEnter("12,5").Value, 12.5);
    EXPECT_EQ(StepOnEnter("0,5").Value, 0.5);
    DecimalSep = u'.';
    EXPECT_EQ(FilterNumericKey(U'.'), TKeyVerdict::Take);
    EXPECT_EQ(FilterNumericKey(U','), TKeyVerdict::Refuse);
    DecimalSep = saved;
}

// A spin from value by step in a direction; mode matters only for the carrier.
struct SpinCase {
    double value;
    double step;
    uint8_t mode;  // carrier only
    TSpin direction;
    double expected;
};

// The step is first held to 0.00001..1000, so 1e9 moves by 1000, -5 by 0.00001, and a step with no
// number by 0.1. The carrier then moves and is held to the mode's limits: 2149999.5 + 1 stops at
// 2150000, and 70000 in mode 1 comes up to 104000. A value with no number gives the mode's lower
// limit, and mode 7 only stops at 0.
TEST(ProgramDemodInput, CarrierSpinStaysWithinTheModeWhateverTheStep) {
    const SpinCase cases[] = {
        {1000000, 1000, 0, TSpin::Up, 1001000},
        {1000000, 1000, 0, TSpin::Down, 999000},
        {950000, 1, 0, TSpin::Down, 950000},
        {2150000, 1, 0, TSpin::Up, 2150000},
        {2149999.5, 1, 0, TSpin::Up, 2150000},
        {70000, 0.1, 1, TSpin::Up, 104000},  // a carrier of another mode is brought in
        {3000000, 0.1, 0, TSpin::Down, 2150000},
        {kNaN, 0.1, 0, TSpin::Up, 950000},
        {kNaN, 0.1, 2, TSpin::Down, 47000},
        // A step read from a file outside its limits moves by the nearest limit.
        {1000000, 1e9, 0, TSpin::Up, 1001000},
        {1000000, -5, 0, TSpin::Up, 1000000.00001},
        {1000000, kNaN, 0, TSpin::Up, 1000000.1},
        // A mode without limits: never below 0.
        {0.05, 0.1, 7, TSpin::Down, 0},
        {10, 0.5, 7, TSpin::Up, 10.5},
        {kNaN, 0.5, 7, TSpin::Up, 0},
    };
    // Compared within a few units in the last place, since sums like 1000000 + 0.00001 are not
    // exact.
    for (const SpinCase& c : cases)
        EXPECT_DOUBLE_EQ(CarrierSpin(c.value, c.step, c.mode, c.direction), c.expected)
            << c.value << (c.direction == TSpin::Up ? " up " : " down ") << c.step << " mode " << int(c.mode);
}

TEST(ProgramDemodInput, ClockSpinDownStopsAt100AndUpAt5200) {
    const SpinCase cases[] = {
        {50, 0.1, 0, TSpin::Down, 100},  // typed 50 kHz jumps to the spin's lower bound
        {100.05, 0.1, 0, TSpin::Down, 100},
        {1000, 0.1, 0, TSpin::Down, 999.9},
        {1000, 0.1, 0, TSpin::Up, 1000.1},
        {5199.95, 0.1, 0, TSpin::Up, 5200},
        {50, 0.1, 0, TSpin::Up, 50.1},  // up keeps a typed low clock
        {5, 0.1, 0, TSpin::Up, 11.4},   // from a configuration file below the edit's limit
        {9000, 0.1, 0, TSpin::Down, 5200},
        {kNaN, 0.1, 0, TSpin::Down, 100},
        {kNaN, 0.1, 0, TSpin::Up, 100},
        {1000, 0, 0, TSpin::Down, 999.99999},
        {1000, 5000, 0, TSpin::Down, 100},
    };
    // ClockSpin takes no mode, so the cases' mode field is unused.
    for (const SpinCase& c : cases)
        EXPECT_DOUBLE_EQ(ClockSpin(c.value, c.step, c.direction), c.expected)
            << c.value << (c.direction == TSpin::Up ? " up " : " down ") << c.step;
}

// Which part is manual (HardSoft), the convertor kind, and the readout's hard dB, soft count and
// convertor code. Then the direction and the step expected, or none.
struct Gain1Case {
    uint8_t hardSoft;
    uint8_t kind;
    uint32_t olddB, oldSoft, newYE;
    TSpin direction;
    std::optional<TGain1Step> expected;
};

// Hard dB codes: 10 dB gives 4 down or 6 up; 3 dB up gives 5 / 2 rounded up = 3; 1 dB down gives
// -1, held to 0. 62 dB down gives 30, and 0xFFFFFFFF up gives a huge code, both held to 25. Kind 1
// steps the convertor code by one within 0..127, up lowering it. HardSoft 1 steps the soft count
// within 0..31 and sends it times 128, so 5 down gives 4 x 128 = 512. Kind 2 on the hard part, and
// HardSoft 2, give no step.
TEST(ProgramDemodInput, FirstGainSpinStopsAtItsEndsAndNeverWraps) {
    const Gain1Case cases[] = {
        // Discrete attenuator in 2 dB codes: (dB -/+ 2) / 2 rounded up, 0..25.
        {0, 0, 10, 0, 0, TSpin::Down, TGain1Step{false, 4}},
        {0, 0, 10, 0, 0, TSpin::Up, TGain1Step{false, 6}},
        {0, 0, 0, 0, 0, TSpin::Down, TGain1Step{false, 0}},  // not 0xFFFFFFFF
        {0, 0, 1, 0, 0, TSpin::Down, TGain1Step{false, 0}},
        {0, 0, 3, 0, 0, TSpin::Up, TGain1Step{false, 3}},
        {0, 0, 50, 0, 0, TSpin::Up, TGain1Step{false, 25}},
        {0, 0, 62, 0, 0, TSpin::Down, TGain1Step{false, 25}},
        {0, 0, 0xFFFFFFFFu, 0, 0, TSpin::Up, TGain1Step{false, 25}},
        // Convertor gain code: down raises the code, 0..127.
        {0, 1, 0, 0, 10, TSpin::Down, TGain1Step{false, 11}},
        {0, 1, 0, 0, 10, TSpin::Up, TGain1Step{false, 9}},
        {0, 1, 0, 0, 0, TSpin::Up, TGain1Step{false, 0}},
        {0, 1, 0, 0, 127, TSpin::Down, TGain1Step{false, 127}},
        // Smooth attenuator, 128 per count, count 0..31, whatever the kind.
        {1, 0, 0, 5, 0, TSpin::Down, TGain1Step{true, 512}},
        {1, 0, 0, 5, 0, TSpin::Up, TGain1Step{true, 768}},
        {1, 0, 0, 0, 0, TSpin::Down, TGain1Step{true, 0}},
        {1, 0, 0, 1, 0, TSpin::Down, TGain1Step{true, 0}},
        {1, 0, 0, 31, 0, TSpin::Up, TGain1Step{true, 31 * 128}},
        {1, 9, 0, 2, 0, TSpin::Up, TGain1Step{true, 384}},
        // Nothing to change.
        {0, 2, 10, 0, 0, TSpin::Up, std::nullopt},
        {2, 0, 10, 5, 0, TSpin::Up, std::nullopt},
    };
    for (const Gain1Case& c : cases) {
        TARUValue readout;
        readout.ARU1OlddB = c.olddB;
        readout.ARU1OldSoft = c.oldSoft;
        readout.ARU1NewYE = c.newYE;
        const auto got = Gain1Spin(c.hardSoft, c.kind, readout, c.direction);
        const std::string what = "HardSoft " + std::to_string(c.hardSoft) + " kind " + std::to_string(c.kind) +
                                 (c.direction == TSpin::Up ? " up" : " down") + " from " + std::to_string(c.olddB) +
                                 "/" + std::to_string(c.oldSoft) + "/" + std::to_string(c.newYE);
        // ASSERT ends the test at the first case whose presence differs, so the fields below are
        // only read when both hold a step.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << what;
        // No step expected and none given, so there is nothing more to check.
        if (!got) continue;
        EXPECT_EQ(got->Soft, c.expected->Soft) << what;
        EXPECT_EQ(got->Value, c.expected->Value) << what;
    }
}

// The second gain level is held to 1..50 dB before its code is taken. 1 dB gives 3651 and 50 dB
// gives 13, a higher level giving a smaller code; from 20 dB, down gives 434 and up 387. Levels
// below 1, NaN included, give the 1 dB code. 72.2, 49.5 up and infinity give the 50 dB code.
TEST(ProgramDemodInput, SecondGainSpinHoldsTheLevelTo1To50Decibels) {
    struct Case {
        double dB;
        TSpin direction;
        uint32_t haru2;
    };
    const Case cases[] = {
        {0, TSpin::Down, 3651},    {0.5, TSpin::Up, 3651},   {1.5, TSpin::Down, 3651},  // 1 dB
        {20, TSpin::Down, 434},    {20, TSpin::Up, 387},     {72.2, TSpin::Up, 13},     // 50 dB
        {49.5, TSpin::Up, 13},     {-100, TSpin::Up, 3651},  {kNaN, TSpin::Up, 3651},
        {std::numeric_limits<double>::infinity(), TSpin::Down, 13},
    };
    for (const Case& c : cases) {
        TARUValue readout;
        readout.ARU2dB = c.dB;
        EXPECT_EQ(Gain2Spin(readout, c.direction), c.haru2) << c.dB << (c.direction == TSpin::Up ? " up" : " down");
    }
}

// Switching a stage to manual starts it from the last readout; switching it off clears its manual
// values.
TEST(ProgramDemodInput, ManualGainModesStartFromTheLastReadout) {
    TARUValue readout;
    readout.ARU1OlddB = 21;
    readout.ARU1OldSoft = 5;
    readout.ARU1NewYE = 77;
    readout.ARU2YE = 1234;

    // For kind 0, HARU1 is the hard dB halved with the remainder dropped, so 21 gives 10. SARU1 is
    // the soft count times 128, so 5 gives 640.
    const auto kind0 = Gain1ModeClick(true, 0, readout);
    ASSERT_TRUE(kind0);
    EXPECT_EQ(kind0->SCRRU1, 1);
    EXPECT_EQ(kind0->HARU1, 10u);
    EXPECT_EQ(kind0->SARU1, 640u);
    EXPECT_EQ(kind0->HardSoft, kHardSoftHard);

    // Kind 1 takes the convertor code as it is and has no soft value.
    const auto kind1 = Gain1ModeClick(true, 1, readout);
    ASSERT_TRUE(kind1);
    EXPECT_EQ(kind1->SCRRU1, 1);
    EXPECT_EQ(kind1->HARU1, 77u);
    EXPECT_FALSE(kind1->SARU1);
    EXPECT_EQ(kind1->HardSoft, kHardSoftHard);

    // Switching off clears SCRRU1, HARU1, SARU1 and HardSoft for either kind.
    for (const uint8_t kind : {0, 1}) {
        const auto off = Gain1ModeClick(false, kind, readout);
        ASSERT_TRUE(off);
        EXPECT_EQ(off->SCRRU1, 0);
        EXPECT_FALSE(off->HARU1 || off->SARU1 || off->HardSoft);
    }
    // Other kinds give nothing to apply, whether on or off.
    EXPECT_FALSE(Gain1ModeClick(true, 2, readout));
    EXPECT_FALSE(Gain1ModeClick(false, 255, readout));

    // The second stage takes ARU2YE as its manual code when on and clears it when off.
    const TGain2Mode on2 = Gain2ModeClick(true, readout);
    EXPECT_EQ(on2.SCRRU2, 1);
    EXPECT_EQ(on2.HARU2, 1234u);
    const TGain2Mode off2 = Gain2ModeClick(false, readout);
    EXPECT_EQ(off2.SCRRU2, 0);
    EXPECT_FALSE(off2.HARU2);
}

// The part clicked becomes HardSoft (1 soft, 0 hard) only when SCRRU1 is 1 and the kind is 0. Kind
// 1 in manual always gives the hard part, 0. Any other SCRRU1 keeps the current value.
TEST(ProgramDemodInput, FirstGainPartIsChosenOnlyInManualModeAndKind1KeepsTheHardPart) {
    struct Case {
        bool soft;
        uint8_t scrru1, kind, current, expected;
    };
    const Case cases[] = {
        {true, 1, 0, 0, 1}, {false, 1, 0, 1, 0}, {true, 1, 1, 0, 0}, {true, 1, 1, 1, 0},
        {true, 0, 0, 0, 0}, {false, 0, 0, 1, 1}, {true, 2, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseGain1Part(c.soft, c.scrru1, c.kind, c.current), c.expected)
            << (c.soft ? "soft" : "hard") << " SCRRU1 " << int(c.scrru1) << " kind " << int(c.kind);

    // Which gain displays are emphasised: when SCRRU1 is 1, the hard or the soft first-stage one,
    // as HardSoft chooses. The second is emphasised when SCRRU2 is 1.
    struct Emphasis {
        uint8_t scrru1, hardSoft, scrru2;
        bool hard, soft, second;
    };
    const Emphasis emphases[] = {
        {0, 0, 0, false, false, false}, {1, 0, 0, true, false, false}, {1, 1, 0, false, true, false},
        {0, 1, 1, false, false, true},  {1, 0, 1, true, false, true},
    };
    for (const Emphasis& e : emphases) {
        const TGainEmphasis got = GainEmphasis(e.scrru1, e.hardSoft, e.scrru2);
        EXPECT_EQ(got.Aru1Hard, e.hard) << int(e.scrru1) << int(e.hardSoft) << int(e.scrru2);
        EXPECT_EQ(got.Aru1Soft, e.soft) << int(e.scrru1) << int(e.hardSoft) << int(e.scrru2);
        EXPECT_EQ(got.Aru2, e.second) << int(e.scrru1) << int(e.hardSoft) << int(e.scrru2);
    }
}

}  // namespace

// The library's synthesizer and convertor objects as the device context builds them, on the
// simulated board of this build's model: the L loads, the convertor's voltage look-ups at and
// beyond the edges of its grid, and the codes of the open's failures.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

#include <unistd.h>

#include "board_file.h"
#include "board_library.h"
#include "devices/i2c/i2c_bus.h"
#include "devices/i2c/sensor.h"
#include "module/device_context.h"
#include "tuning/convertor.h"
#include "tuning/synthesizer.h"
#include "rivak/board.h"
#include "rivak/control.h"
#include "rivak/devices.h"
#include "zport/zport.h"

namespace {

using rivak::Control;
using rivak::Devices;
using zando::DeviceContext;
using zando::kModelE;
using zando_test::utf8;

constexpr const char* kModel = kModelE ? "E" : "M1";

void use_board(const std::string& keys) { zando_test::use_boards(zando_test::one_board(kModel, keys)); }

// A device context of board 0, opened.
struct OpenBoard {
    explicit OpenBoard(const std::string& keys) {
        use_board(keys);
        const uint8_t n = 0;
        ctx.Open(&n);
    }
    DeviceContext ctx;
};

// ---- the L synthesizer ----

struct LLoad {
    const char* name;
    const char* keys;  // the board's convertor
    double hz;
    uint8_t type;
    int32_t result_e, result_m1;
    uint32_t n_word;          // the library's N word (types 1 to 3)
    uint32_t function_e, function_m1;  // the function word as each model sends it
};

const LLoad kLLoads[] = {
    {"OnePointFiveGigahertzType3", "ConvertorType=3", 1.5e9, 3, 0, 0, 0x1219, 0x90012, 0xD8012},
    {"BoundBelongsToTheUpperBandType2", "ConvertorType=2", 1.25e9, 2, 0, 0, 0xF15, 0x90012, 0x48012},
    {"HighestBandType3", "ConvertorType=3", 2.1e9, 3, 0, 0, 0x1A09, 0x90012, 0x168012},
    {"LowestBandType1", "ConvertorType=2", 1.0e9, 1, 0, 0, 0xC11, 0x90012, 0x12},
};

class LSynthesizer : public ::testing::TestWithParam<LLoad> {};

TEST_P(LSynthesizer, SendsTheBandsRNAndFunctionWordsAndLocks) {
    const LLoad& l = GetParam();
    OpenBoard board(l.keys);
    ASSERT_EQ(board.ctx.ErrorCode, 0) << utf8(board.ctx.ErrorText);
    zando::cSynthesizer& s = *board.ctx.pSynthesizer;
    EXPECT_EQ(s.LoadL(&l.hz, &l.type), kModelE ? l.result_e : l.result_m1) << utf8(s.ErrorText());
    EXPECT_EQ(s.LWordR, 4u);
    EXPECT_EQ(s.LWordN, l.n_word);
    EXPECT_EQ(s.LWordFunction, kModelE ? l.function_e : l.function_m1);
    EXPECT_EQ(s.LFrequency, l.hz);
    zp_sleep_ms(10);
    const auto board_l = Devices::l_synthesizer(0);
    EXPECT_EQ(board_l->r, 4u);
    EXPECT_EQ(board_l->n, l.n_word);
    EXPECT_EQ(board_l->control, kModelE ? l.function_e : l.function_m1);
    EXPECT_TRUE(board_l->locked);
    EXPECT_EQ(board_l->malformed, 0u);
}

INSTANTIATE_TEST_SUITE_P(Bands, LSynthesizer, ::testing::ValuesIn(kLLoads),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LSynthesizerType4, ProgramsTheFractionalRegisters) {
    OpenBoard board("ConvertorType=4");
    ASSERT_EQ(board.ctx.ErrorCode, 0) << utf8(board.ctx.ErrorText);
    zando::cSynthesizer& s = *board.ctx.pSynthesizer;
    const auto before = *Devices::fractional(0);
    const double hz = 1234567890.0;
    const uint8_t type = 4;
    EXPECT_EQ(s.LoadL(&hz, &type), 0);
    const auto after = *Devices::fractional(0);
    EXPECT_EQ(after.writes[5] - before.writes[5], 5u);
    EXPECT_EQ(after.value[5], 0u);
    EXPECT_EQ(after.value[3], 246u) << "Nint of twice the frequency below 1.5 GHz";
    EXPECT_EQ(after.value[4], 15327295u);
    EXPECT_EQ(after.selects, before.selects) << "a load does not select";

    const double high = 2.0e9;  // not doubled: 200 exactly
    EXPECT_EQ(s.LoadL(&high, &type), 0);
    EXPECT_EQ(Devices::fractional(0)->value[3], 200u);
    EXPECT_EQ(Devices::fractional(0)->value[4], 0u);
    zp_sleep_ms(10);
    EXPECT_TRUE(Devices::l_synthesizer(0)->locked);
}

TEST(LSynthesizerFailures, RefuseWhatCannotBeMade) {
    OpenBoard board("ConvertorType=3");
    ASSERT_EQ(board.ctx.ErrorCode, 0) << utf8(board.ctx.ErrorText);
    zando::cSynthesizer& s = *board.ctx.pSynthesizer;
    const uint32_t words = Devices::l_synthesizer(0)->words;
    const uint8_t type3 = 3;

    // N = 5: A = 5 > B = 0. Models M1 and M refuse; model E sends and the board cannot lock.
    const double low = 50e6;
    if constexpr (kModelE) {
        EXPECT_EQ(s.LoadL(&low, &type3), -4);
        EXPECT_EQ(utf8(s.ErrorText()), "Нет синхронизации L-синтезатора, 0x80000015");
    } else {
        EXPECT_EQ(s.LoadL(&low, &type3), 2);
        EXPECT_EQ(utf8(s.ErrorText()), "Ошибка загрузки L-синтезатора: недопустимый код прескалера; A = 5, B = 0");
        EXPECT_EQ(Devices::l_synthesizer(0)->words, words) << "nothing sent";
    }

    const double hz = 1.5e9;
    for (const uint8_t type : {uint8_t{0}, uint8_t{5}}) EXPECT_EQ(s.LoadL(&hz, &type), -10);

    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), -1e9, 0.0, 1e15}) {
        EXPECT_EQ(s.LoadL(&bad, &type3), 2) << bad;
        EXPECT_NE(utf8(s.ErrorText()).find("Ошибка загрузки L-синтезатора: недопустимая частота"), std::string::npos);
    }
}

// ---- the convertor's voltages ----

// Tables that make the interpolation easy to follow: type 3 and 4 point p holds 1 + p volts;
// type 2 band 1 point p holds p volts, band 2 point p holds p / 2 volts.
std::string linear_table(int points, double offset, double scale) {
    std::string text;
    for (int p = 0; p < points; ++p) text += (p ? "," : "") + std::to_string(offset + p * scale);
    return text;
}

TEST(ConvertorType3, InterpolatesOverItsGridAndBeyondBothEnds) {
    OpenBoard board("ConvertorType=3\nPreselectorMax1=2000\nPreselectorMin1=-150\nConvertorTable=" +
                    linear_table(25, 1.0, 1.0));
    ASSERT_EQ(board.ctx.ErrorCode, 0) << utf8(board.ctx.ErrorText);
    zando::cConvertor& c = *board.ctx.pConvertor;
    EXPECT_EQ(c.Type(), 3);
    struct Point {
        double mhz;
        uint8_t band;
        double volts;
    };
    const Point points[] = {
        {950, 1, 1.0},  {1000, 1, 2.0}, {1025, 1, 2.5},  {900, 1, 0.0},   // below the grid: first interval
        {2150, 1, 25.0}, {2175, 1, 25.5}, {2300, 0, 28.0},                // above: the last interval extended
        {1500, 2, 0.0},  {1500, 3, 0.0},                                  // bands it does not have
        {1500, 0, 12.0},
    };
    for (const Point& p : points) {
        const double hz = p.mhz * 1e6;
        EXPECT_NEAR(c.VoltageForBand(&hz, &p.band), p.volts, 1e-9) << p.mhz << " MHz band " << int(p.band);
    }
    const uint8_t bands[] = {0, 1, 2};
    EXPECT_EQ(c.BandMaxVoltage(&bands[0]), -1.0);
    EXPECT_EQ(c.BandMaxVoltage(&bands[1]), 20.0);
    EXPECT_EQ(c.BandMinVoltage(&bands[1]), -1.5);
    EXPECT_EQ(c.BandMaxVoltage(&bands[2]), -1.0);
    EXPECT_EQ(c.BandMinVoltage(&bands[0]), -1.0);
}

TEST(ConvertorType2, TakesTheBandSplitAt1600MHz) {
    OpenBoard board("ConvertorType=2\nConvertorTable1=" + linear_table(26, 0.0, 1.0) +
                    "\nConvertorTable2=" + linear_table(26, 0.0, 0.5));
    ASSERT_EQ(board.ctx.ErrorCode, 0) << utf8(board.ctx.ErrorText);
    zando::cConvertor& c = *board.ctx.pConvertor;
    EXPECT_EQ(c.Type(), 2);
    struct Point {
        double mhz;
        uint8_t band;
        double volts;
    };
    const Point points[] = {
        {900, 1, 0.0},   {850, 1, -1.0},   {1600, 1, 14.0},  // 1550 to the first 1600 point
        {1610, 1, 15.2}, {1610, 2, 7.6},   {2100, 2, 12.5},  // the second 1600 point to 1650
        {2150, 1, 26.0}, {2200, 2, 13.5},  {1000, 3, 0.0},
    };
    for (const Point& p : points) {
        const double hz = p.mhz * 1e6;
        EXPECT_NEAR(c.VoltageForBand(&hz, &p.band), p.volts, 1e-9) << p.mhz << " MHz band " << int(p.band);
    }
    const uint8_t band3 = 3;
    EXPECT_EQ(c.BandMaxVoltage(&band3), -1.0);
}

// ---- the bus master ----

// The statement of a death test that runs a test's body in a process of its own, which reports
// no results: runs the body with its failures collected, prints them to stderr and ends the
// process, with 0 when none failed.
[[noreturn]] void run_and_exit(const std::function<void()>& body) {
    ::testing::TestPartResultArray results;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        body();
    }
    bool passed = true;
    for (int i = 0; i < results.size(); ++i) {
        const ::testing::TestPartResult& r = results.GetTestPartResult(i);
        if (!r.failed()) continue;
        passed = false;
        std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "?", r.line_number(), r.message());
    }
    std::fprintf(stderr, "%s\n", passed ? "body passed" : "body failed");
    std::fflush(nullptr);
    std::_Exit(passed ? 0 : 1);
}

// Once per process: the body runs in a process of its own, started afresh (not forked from this
// one, where another test's bus objects may have programmed the prescaler already).
TEST(I2CBus, ProgramsThePrescalerOncePerProcessAndKeeps100kHzForZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto body = [] {
        ASSERT_FALSE(zando::i2c_prescaler_programmed()) << "the process is not a fresh one";
        OpenBoard board("");
        ASSERT_EQ(board.ctx.ErrorCode, 0) << utf8(board.ctx.ErrorText);
        EXPECT_TRUE(zando::i2c_prescaler_programmed());
        const uint32_t prescale_index = zando::kBuild.aux_base + zando::kI2COffsets.prescale / 4;
        const uint32_t writes = Control::board(0)->bus().write_count(prescale_index);
        EXPECT_EQ(writes, 1u) << "by the first of the open's bus objects";
        zando::cSensor another(board.ctx.pModule.get());
        const double zero = 0.0, fast = 400000.0;
        EXPECT_EQ(another.SetClock(&zero), 0);
        EXPECT_EQ(another.BusClock(), 100000.0);
        EXPECT_EQ(another.SetClock(&fast), 0);
        EXPECT_EQ(another.BusClock(), 400000.0);
        EXPECT_EQ(Control::board(0)->bus().write_count(prescale_index), writes) << "never again in this process";
    };
    EXPECT_EXIT(run_and_exit(body), ::testing::ExitedWithCode(0), "body passed");
}

// ---- the open's codes ----

struct OpenCode {
    const char* name;
    const char* keys;
    int32_t code;
};

class OpenCodes : public ::testing::TestWithParam<OpenCode> {};

TEST_P(OpenCodes, AreTheFailingStepsOwn) {
    OpenBoard board(GetParam().keys);
    EXPECT_EQ(board.ctx.ErrorCode, GetParam().code) << utf8(board.ctx.ErrorText);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, OpenCodes,
    ::testing::Values(OpenCode{"Opens", "", 0},
                      OpenCode{"IdentifyNoAcknowledge", "ConvertorType=3\nConvertorEeprom.Present=0", 3},
                      OpenCode{"IdentifyStuckBusy", "ConvertorType=3\nI2C.Fault=StuckBusy", 1},
                      OpenCode{"IdentifyCommandHangs", "ConvertorType=3\nI2C.Fault=CommandHangs", 2},
                      OpenCode{"Type2TableNoAcknowledge", "ConvertorType=2\nConvertorEeprom.Present=0", 3},
                      OpenCode{"LimitsNoAcknowledge", "ModuleEeprom.Present=0", 3},
                      OpenCode{"MaximumNotWritten", "PreselectorMax1=0xFFFF", -10},
                      OpenCode{"NotSupported", "InterfaceVersion=1\nConvertorFlag=0\nConvertorType=2", kModelE ? 0 : -10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenCodesModelE, SynthesizerWordsAndLock) {
    if constexpr (!kModelE) GTEST_SKIP() << "model E reads its words back";
    const std::pair<const char*, int32_t> faults[] = {
        {"RefusesR", -1}, {"RefusesControl", -2}, {"RefusesN", -3}, {"NeverLocks", -4}};
    for (const auto& [fault, code] : faults) {
        OpenBoard board(std::string("SSynth.Fault=") + fault);
        EXPECT_EQ(board.ctx.ErrorCode, code) << fault;
    }
}

}  // namespace

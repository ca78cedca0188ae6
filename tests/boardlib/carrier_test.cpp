// Carrier tuning end to end in every build on its default board (model E: convertor type 3,
// M1: type 2, M: type 4): NCO words and local oscillators, the band and input selector, the
// preselector DACs, the carrier measured and locked on the board's carriers (1000 MHz L-band,
// 70 and 140 MHz IF), and the failures of every load with a retry afterwards.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "rivak/devices.h"
#include "tuning_exports.h"

using namespace zando_test;
using rivak::Devices;
using rivak::PreselectorFault;
using rivak::SynthesizerFault;
using rivak::Tuning;

namespace {


// Comma list of count voltages first, first + step, ...
std::string voltages(int count, double first, double step) {
    std::string list;
    for (int i = 0; i < count; ++i) {
        char v[32];
        std::snprintf(v, sizeof v, "%s%.3f", i ? "," : "", first + step * i);
        list += v;
    }
    return list;
}

// Preselector tables rising by 0.5 V a grid point from 1 V (type 2's second band from 0.5 V by
// 0.2 V), limits 0.5 V to 20 V.
std::string linear_tables(uint8_t convertor) {
    const std::string limits = "PreselectorMax1=2000\nPreselectorMin1=50\nPreselectorMax2=2000\nPreselectorMin2=50\n";
    if (convertor == 2)
        return limits + "ConvertorTable1=" + voltages(26, 1.0, 0.5) + "\nConvertorTable2=" +
               voltages(26, 0.5, 0.2) + "\n";
    return limits + "ConvertorTable=" + voltages(25, 1.0, 0.5) + "\n";
}

class Carrier : public TuneTest {
protected:
    uint32_t nco() const { return written_at(n, build().dem + 8); }
    uint32_t nco_writes() const { return writes_at(n, build().dem + 8); }
    uint32_t band_writes() const { return writes_at(n, build().dem + 136); }
    uint32_t selector_writes() const { return writes_at(n, build().dem + 160); }
    // Words the L synthesizer (type 4: its fractional-N registers) has taken.
    uint32_t lo_words() {
        if (build().convertor == 4) {
            const auto f = *Devices::fractional(n);
            return f.writes[3] + f.writes[4];
        }
        return Devices::l_synthesizer(n)->words;
    }
    rivak::PreselectorState dacs() { return *Tuning::preselector(n); }
};

// ---- words, oscillators, band and input selector ----

struct Tuned {
    const char* name;
    double hz;
    uint32_t word;
    double lo;         // 0: direct IF, no oscillator
    uint32_t lo_n;     // types 2, 3: the N word the L synthesizer holds
};

const Tuned kTuned[] = {
    {"IF70", 70e6, 0x60000000, 0, 0},
    {"IF140", 140e6, 0xC0000000, 0, 0},
    {"AboveTheClock", 195e6, 0x0B6DB6DB, 0, 0},  // beyond 32 bits before the low ones are kept
    {"JustBelowLBand", 199.999e6, 0x1248CAB2, 0, 0},
    {"LBandFrom200", 200e6, 0x40000000, 340e6, 0x409},
    {"L950", 950e6, 0x40000000, 1090e6, 0xD15},
    {"L1005HalfGoesUp", 1005e6, 0x39249249, 1150e6, 0xE0D},
    {"L1500", 1500e6, 0x40000000, 1640e6, 0x1411},
    {"L2100", 2100e6, 0x40000000, 2240e6, 0x1C01},
    {"Zero", 0.0, 0, 0, 0},
};

TEST_P(Carrier, WordsOscillatorsBandAndInput) {
    open();
    const uint8_t type = build().convertor;
    settle();
    // Nothing before the first L-band tuning; a type-4 convertor runs what the open set up.
    double lo = board_carrier().lo_hz;
    EXPECT_EQ(lo, type == 4 ? 500e6 : 0.0);
    for (const Tuned& t : kTuned) {
        SCOPED_TRACE(t.name);
        const uint32_t writes = nco_writes(), bands = band_writes();
        ASSERT_EQ(tune(t.hz), 0) << lib.error();
        EXPECT_EQ(nco(), t.word);
        EXPECT_EQ(nco_writes(), writes + 1);
        settle();
        if (t.lo != 0) lo = t.lo;
        EXPECT_EQ(board_carrier().lo_hz, lo) << "the IF path keeps the oscillator";
        if (t.lo != 0 && type != 4) {
            EXPECT_EQ(Devices::l_synthesizer(n)->n, t.lo_n);
        }
        if (t.lo != 0 && type == 4) {
            // The fractional-N synthesizer doubles below 1.5 GHz.
            const auto f = *Devices::fractional(n);
            EXPECT_EQ(f.value[3], static_cast<uint32_t>(t.lo / 10e6 * (t.lo < 1.5e9 ? 2 : 1)));
            EXPECT_EQ(f.value[4], 0u);
        }
        // A two-band convertor gets its band on every tuning.
        EXPECT_EQ(band_writes(), type == 2 ? bands + 1 : 0u);
        if (type == 2) {
            EXPECT_EQ(written_at(n, build().dem + 136), t.hz < 1.6e9 ? 0u : 1u);
        }
        // A type-4 board switches its input: 1 direct IF, 0 through the convertor.
        if (type == 4) {
            EXPECT_EQ(written_at(n, build().dem + 160), t.lo != 0 ? 0u : 1u);
        }
    }
    if (type != 4) {
        EXPECT_EQ(selector_writes(), 0u);
    }
}

TEST_P(Carrier, BandBitOfTheTwoBandConvertor) {
    open();
    const struct {
        double hz;
        uint32_t band;
    } cases[] = {{1599e6, 0}, {1600e6, 1}, {1599.999999e6, 0}, {2100e6, 1}, {140e6, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        const uint32_t before = band_writes();
        ASSERT_EQ(tune(c.hz), 0) << lib.error();
        if (build().convertor == 2) {
            EXPECT_EQ(band_writes(), before + 1);
            EXPECT_EQ(written_at(n, build().dem + 136), c.band);
        } else {
            EXPECT_EQ(band_writes(), 0u) << "one band: no band register";
        }
    }
}

TEST_P(Carrier, RangeLimitsAndRefusedInput) {
    open();
    const double max = build().convertor == 2 ? 2100e6 : 2150e6;
    ASSERT_EQ(tune(max), 0) << "the maximum itself is accepted";
    settle();
    EXPECT_EQ(board_carrier().lo_hz, build().convertor == 2 ? 2240e6 : 2290e6);
    EXPECT_EQ(nco(), 0x40000000u);

    const uint32_t writes = nco_writes(), bands = band_writes(), words = lo_words();
    const auto dac = dacs();
    for (double hz : {std::nextafter(max, kInf), 2150.000001e6, 3e9, -1.0, -1e-9, kNaN, kInf, -kInf}) {
        SCOPED_TRACE(hz);
        EXPECT_EQ(tune(hz), -1);
        EXPECT_EQ(lib.error(), prefix("SetCarrier") + "Недопустимая частота: " + fixed3(hz)) << "no line end";
        EXPECT_EQ(x.SetCarrierMulti(&n, &hz), -1);
        EXPECT_EQ(lib.error(), prefix("SetCarrierMulti") + "Недопустимая частота: " + fixed3(hz));
    }
    EXPECT_EQ(nco_writes(), writes) << "nothing written";
    EXPECT_EQ(band_writes(), bands);
    EXPECT_EQ(lo_words(), words);
    EXPECT_EQ(dacs().writes_a, dac.writes_a);
    // A type-2 convertor refuses what types 3 and 4 take.
    if (build().convertor == 2) {
        const double top = 2150e6;
        EXPECT_EQ(tune(top), -1);
    }
}

// ---- the oscillator kept or reloaded, with its preselectors ----

TEST_P(Carrier, OscillatorKeptOrReloadedWithItsPreselectors) {
    open(linear_tables(build().convertor));
    const bool two = build().convertor == 2;
    ASSERT_EQ(tune(1500e6), 0) << lib.error();
    const uint32_t words = lo_words();
    auto dac = dacs();
    EXPECT_EQ(dac.writes_a, 1u);
    EXPECT_EQ(dac.code_a, two ? 1365u : 1260u);  // 7.0 V / 6.5 V between 0.5 V and 20 V
    EXPECT_EQ(dac.writes_b, two ? 1u : build().model == std::string("E") ? 1u : 0u);
    EXPECT_EQ(dac.code_b, two ? 504u : 0u);      // 2.9 V

    // 1504 MHz keeps the 1640 MHz oscillator: only the NCO word changes.
    ASSERT_EQ(tune(1504e6), 0);
    EXPECT_EQ(nco(), 0x457C57C5u);
    EXPECT_EQ(lo_words(), words);
    EXPECT_EQ(dacs().writes_a, 1u);

    // 1506 MHz moves it to 1650 MHz: synthesizer and preselectors again.
    ASSERT_EQ(tune(1506e6), 0);
    EXPECT_EQ(nco(), 0x3A83A83Bu);
    EXPECT_GT(lo_words(), words);
    dac = dacs();
    EXPECT_EQ(dac.writes_a, 2u);
    EXPECT_EQ(dac.code_a, two ? 1377u : 1272u);
    settle();
    EXPECT_EQ(board_carrier().lo_hz, 1650e6);
}

TEST_P(Carrier, TwoHundredMegahertzLoadsThePreselectorsToo) {
    open(linear_tables(build().convertor));
    ASSERT_EQ(tune(200e6), 0) << lib.error();
    auto dac = dacs();
    EXPECT_EQ(dac.writes_a, 1u) << "loaded with the 340 MHz oscillator";
    EXPECT_EQ(dac.code_a, 0u) << "a voltage below the band's minimum is held to code 0";
    // Just above keeps the oscillator, and with it the preselectors already loaded.
    ASSERT_EQ(tune(200.5e6), 0);
    EXPECT_EQ(dacs().writes_a, 1u);
    settle();
    EXPECT_EQ(board_carrier().lo_hz, 340e6);
}

TEST_P(Carrier, DacCodesHeldToTwelveBits) {
    // Every voltage above the band's maximum.
    open("PreselectorMax1=2000\nPreselectorMin1=50\nPreselectorMax2=2000\nPreselectorMin2=50\n"
         "ConvertorTable=" + voltages(25, 25.0, 0) + "\nConvertorTable1=" + voltages(26, 25.0, 0) +
         "\nConvertorTable2=" + voltages(26, 25.0, 0) + "\n");
    ASSERT_EQ(tune(1500e6), 0) << lib.error();
    const auto dac = dacs();
    EXPECT_EQ(dac.code_a, 4095u);
    if (build().convertor == 2) {
        EXPECT_EQ(dac.code_b, 4095u);
    }
    EXPECT_EQ(dac.malformed, 0u);
}

TEST_P(Carrier, EqualVoltageLimitsRefuseThePreselectorLoad) {
    const bool two = build().convertor == 2;
    // Type 2: band 2's limits equal (band 1's are checked first and are fine).
    open(two ? "PreselectorMax2=700\nPreselectorMin2=700\n" : "PreselectorMax1=500\nPreselectorMin1=500\n");
    const int32_t code = two ? 4 : 5;
    const std::string text = two ? "Ошибка загрузки преселектора 2, разница макс. и мин. напряжений нулевая (7.000, 7.000)"
                                 : "Ошибка загрузки преселектора 1, разница макс. и мин. напряжений нулевая (5.000, 5.000)";
    EXPECT_EQ(tune(1500e6), code);
    EXPECT_EQ(lib.error(), prefix("SetCarrier") + text);
    EXPECT_EQ(dacs().writes_a, 0u);
    // The next tuning of the same oscillator tries again.
    EXPECT_EQ(tune(1501e6), code);
}

TEST_P(Carrier, MultiTunesEverythingButTheNco) {
    open();
    const uint32_t writes = nco_writes();
    const double hz = 1500e6;
    ASSERT_EQ(x.SetCarrierMulti(&n, &hz), 0) << lib.error();
    EXPECT_EQ(nco_writes(), writes);
    EXPECT_EQ(dacs().writes_a, 1u);
    settle();
    EXPECT_EQ(board_carrier().lo_hz, 1640e6);
}

// ---- measurement and lock on the board's carriers ----

TEST_P(Carrier, MeasuredAndLockedOnTheBoardsCarriers) {
    open();
    EXPECT_EQ(measure(), 0.0) << "defined before any tuning";
    EXPECT_EQ(bit_status() & 1u, 0u);
    const struct {
        double tuned, measured;
        bool locked;
    } cases[] = {
        {1000.2e6, 1000e6, true},   // within the loop's reach of the 1000 MHz carrier
        {999.7e6, 1000e6, true},
        {1005.2e6, 1005e6, true},
        {1008e6, 1008e6, false},    // nothing there: the NCO reads back as set
        {950e6, 950e6, false},
        {70.1e6, 70e6, true},
        {140e6, 140e6, true},
        {100e6, 100e6, false},
        {200e6, 200e6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tuned);
        ASSERT_EQ(tune(c.tuned), 0) << lib.error();
        settle();
        EXPECT_NEAR(measure(), c.measured, 1.0);
        EXPECT_EQ(bit_status() & 1u, c.locked ? 1u : 0u);
        EXPECT_EQ(board_carrier().carrier_hz.has_value(), c.locked);
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, Carrier, ::testing::ValuesIn(kTuneBuilds), build_name);

// ---- failures of the loads, each followed by a retry ----

struct LoFault {
    const char* name;
    SynthesizerFault fault;
    int32_t code;
    const char* text;  // after "SetCarrier [0]: "
};

void PrintTo(const LoFault& f, std::ostream* os) { *os << f.name; }

class ModelELoFaults : public ::testing::TestWithParam<LoFault> {};

TEST_P(ModelELoFaults, FailTheTuningAndTheNextOneLoadsAgain) {
    use_boards(one_board("E"));
    BoardLibrary lib("zandoe.dll");
    TuningExports x(lib);
    uint8_t n = 0;
    ASSERT_EQ(lib.create(n), 0) << lib.error();
    ASSERT_TRUE(Devices::set_l_synthesizer_fault(n, GetParam().fault));
    const double hz = 1500e6;
    const uint32_t nco_writes = writes_at(n, 0x2000 * 4 + 8);
    EXPECT_EQ(x.SetCarrier(&n, &hz), GetParam().code);
    EXPECT_EQ(lib.error(), std::string("SetCarrier [0]: ") + GetParam().text) << "no line end";
    EXPECT_EQ(writes_at(n, 0x2000 * 4 + 8), nco_writes) << "no NCO word for a failed tuning";
    EXPECT_EQ(Tuning::preselector(n)->writes_a, 0u);
    double measured = -1;
    ASSERT_EQ(x.MeasureCarrier(&n, 0, &measured), 0);
    EXPECT_EQ(measured, 0.0) << "the measurement keeps to the tuning before";

    ASSERT_TRUE(Devices::set_l_synthesizer_fault(n, SynthesizerFault::None));
    ASSERT_EQ(x.SetCarrier(&n, &hz), 0) << lib.error();
    EXPECT_EQ(Devices::l_synthesizer(n)->n, 0x1411u);
    EXPECT_EQ(Tuning::preselector(n)->writes_a, 1u);
    EXPECT_EQ(Tuning::carrier(n)->lo_hz, 1640e6);
    lib.release(n);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ModelELoFaults,
    ::testing::Values(LoFault{"RefusesR", SynthesizerFault::RefusesR, -1, "REF Синтезатор не готов, 0x00000004"},
                      LoFault{"RefusesFunction", SynthesizerFault::RefusesControl, -2,
                              "FN Синтезатор не готов, 0x00090012"},
                      LoFault{"RefusesN", SynthesizerFault::RefusesN, -3, "VCO Синтезатор не готов, 0x00001411"},
                      LoFault{"NeverLocks", SynthesizerFault::NeverLocks, -4,
                              "Нет синхронизации L-синтезатора, 0x80001411"}),
    [](const auto& info) { return std::string(info.param.name); });

struct DacFault {
    const char* name;
    PreselectorFault fault;
    int32_t code;
    const char* text;
};

void PrintTo(const DacFault& f, std::ostream* os) { *os << f.name; }

class ModelEDacFaults : public ::testing::TestWithParam<DacFault> {};

TEST_P(ModelEDacFaults, FailAfterThirtyMillisecondsAndTheNextTuningLoadsAgain) {
    use_boards(one_board("E", linear_tables(3)));
    BoardLibrary lib("zandoe.dll");
    TuningExports x(lib);
    uint8_t n = 0;
    ASSERT_EQ(lib.create(n), 0) << lib.error();
    ASSERT_TRUE(Tuning::set_preselector_fault(n, GetParam().fault));
    const double hz = 1500e6;
    const double started = clock_now();
    EXPECT_EQ(x.SetCarrier(&n, &hz), GetParam().code);
    EXPECT_GE(clock_now() - started, 0.03) << "the DAC's wait runs its time-out";
    EXPECT_EQ(lib.error(), std::string("SetCarrier [0]: ") + GetParam().text);

    ASSERT_TRUE(Tuning::set_preselector_fault(n, PreselectorFault::None));
    const uint32_t words = Devices::l_synthesizer(n)->words;
    ASSERT_EQ(x.SetCarrier(&n, &hz), 0) << lib.error();
    EXPECT_EQ(Devices::l_synthesizer(n)->words, words + 3) << "the oscillator loads again";
    EXPECT_EQ(Tuning::preselector(n)->code_a, 1260u);
    lib.release(n);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ModelEDacFaults,
    ::testing::Values(DacFault{"First", PreselectorFault::NeverReady, -1,
                               "DAC isn't ready, load code (N1) 0x000084EC, timeout 30\n"},
                      DacFault{"Second", PreselectorFault::SecondNeverReady, -2,
                               "DAC isn't ready, load code (N2) 0x00000000, timeout 30\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same faults from the board description file; a DAC slower than the library's wait fails
// it too.
TEST(ModelEDacKeys, FaultsFromTheBoardDescription) {
    const struct {
        const char* keys;
        int32_t code;
    } cases[] = {{"PreselectorDac.Fault=NeverReady\n", -1},
                 {"PreselectorDac.Fault=secondneverready\n", -2},
                 {"PreselectorDac.ReadyTime=40000\n", -1},
                 {"PreselectorDac.ReadyTime=20000\n", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        use_boards(one_board("E", c.keys));
        BoardLibrary lib("zandoe.dll");
        TuningExports x(lib);
        uint8_t n = 0;
        ASSERT_EQ(lib.create(n), 0) << lib.error();
        const double hz = 1500e6;
        EXPECT_EQ(x.SetCarrier(&n, &hz), c.code) << lib.error();
        lib.release(n);
    }
}

TEST(ModelEDacKeys, MalformedKeysLoadNoBoard) {
    for (const char* keys : {"PreselectorDac.Fault=Sometimes\n", "PreselectorDac.ReadyTime=-1\n",
                             "PreselectorDac.ReadyTime=10000001\n", "PreselectorDac.ReadyTime=\n"}) {
        EXPECT_TRUE(boards_refused(one_board("E", keys), "invalid PreselectorDac.")) << keys;
    }
}

TEST(ModelM1Oscillator, DividerThePrescalerCannotMakeFailsAndOthersStillTune) {
    use_boards(one_board("M1"));
    BoardLibrary lib("zandom1.dll");
    TuningExports x(lib);
    uint8_t n = 0;
    ASSERT_EQ(lib.create(n), 0) << lib.error();
    // 250 MHz wants a 390 MHz oscillator: N = 39, A = 7 > B = 4.
    const double low = 250e6, good = 1500e6;
    EXPECT_EQ(x.SetCarrier(&n, &low), 2);
    EXPECT_EQ(lib.error(), "SetCarrier [0]: Ошибка загрузки L-синтезатора: недопустимый код прескалера; A = 7, B = 4");
    EXPECT_EQ(Devices::l_synthesizer(n)->words, 0u) << "nothing sent";
    ASSERT_EQ(x.SetCarrier(&n, &good), 0) << lib.error();
    EXPECT_EQ(Devices::l_synthesizer(n)->words, 3u);
    lib.release(n);
}

}  // namespace

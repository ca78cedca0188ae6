// The sampling-clock synthesizer through sSynthLoad: the words each model's board takes for a
// frequency, and the frequencies no divider can make.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "module_exports.h"
#include "rivak/devices.h"
#include "zport/zport.h"

namespace {

using rivak::Devices;
using rivak::SynthesizerFault;
using zando_test::BoardLibrary;
using zando_test::ModuleExports;
using zando_test::use_boards;

// One frequency case. The refused cases expect 0x400E02, the word of AdcClock, since a refusal
// must leave the word the board already held.
struct Load {
    const char* name;
    double hz;
    int32_t result;
    const char* text;  // after "sSynthLoad [n]: "; empty on success
    uint32_t n_word;   // the N word the board holds afterwards
};

using zando_test::kInf;
using zando_test::kNaN;

// The rows fit N = round(hz / 1666666.67), with B = N / 8 and A = N % 8, and word = 0x400002 | B
// << 8 | A << 2. For 100e6, N = 60, so B = 7, A = 4 and the word is 0x400712. 1e5 gives N = 0 and
// 1e12 gives N = 600000, both outside 1..65535. 20e6 gives N = 12, so B = 1 and A = 4, which the
// board's prescaler code is refused for.
const Load kLoads[] = {
    {"AdcClock", 186666666.666666, 0, "", 0x400E02},          // N = 112: B = 14, A = 0
    {"HundredMegahertz", 100e6, 0, "", 0x400712},             // N = 60: B = 7, A = 4
    {"SmallestPrescalable", 93333333.3, 0, "", 0x400702},     // N = 56: B = 7, A = 0
    {"HighestDivider", 65535 * 3333333.3333333335 / 2, 0, "", 0x5FFF1E},
    {"PrescalerCannotMake", 20e6, 1,
     "Ошибка загрузки S-синтезатора: недопустимый код прескалера; A = 4, B = 1", 0x400E02},
    {"NotANumber", kNaN, 1, "Ошибка загрузки S-синтезатора: недопустимая частота; F = nan Гц", 0x400E02},
    {"Infinite", kInf, 1, "Ошибка загрузки S-синтезатора: недопустимая частота; F = inf Гц", 0x400E02},
    {"Zero", 0.0, 1, "Ошибка загрузки S-синтезатора: недопустимая частота; F = 0 Гц", 0x400E02},
    {"Negative", -5e6, 1, "Ошибка загрузки S-синтезатора: недопустимая частота; F = -5e+06 Гц", 0x400E02},
    {"DividerRoundsToZero", 1e5, 1,
     "Ошибка загрузки S-синтезатора: делитель вне диапазона 1..65535; F = 100000 Гц, N = 0", 0x400E02},
    {"DividerTooLarge", 1e12, 1,
     "Ошибка загрузки S-синтезатора: делитель вне диапазона 1..65535; F = 1e+12 Гц, N = 600000", 0x400E02},
};

void PrintTo(const Load& l, std::ostream* os) { *os << l.name; }

struct BuildBoard {
    const char* file;
    uint8_t board;
};
// The same build and board pairs as kSignalBuilds, without register bases, since this test reads
// only the synthesizer state.
const BuildBoard kBuildBoards[] = {{"zandoe.dll", 0}, {"zandom1.dll", 1}, {"zandom.dll", 2}};

void PrintTo(const BuildBoard& b, std::ostream* os) { *os << b.file; }

class SynthLoads : public ::testing::TestWithParam<std::tuple<BuildBoard, Load>> {};

// Each build is paired with each frequency case. use_boards("") runs before the library is built,
// and the board is opened fresh for each pair.
TEST_P(SynthLoads, SendTheWordsOrRefuse) {
    const auto& [b, l] = GetParam();
    use_boards("");
    BoardLibrary lib(b.file);
    ModuleExports x(lib);
    uint8_t n = b.board;
    ASSERT_EQ(lib.create(n), 0) << lib.error();
    // Taken after create, so the words the open itself sent are not counted; a successful load
    // must add exactly 3.
    const uint32_t words_before = Devices::s_synthesizer(n)->words;
    EXPECT_EQ(x.sSynthLoad(&n, &l.hz), l.result);
    const auto s = Devices::s_synthesizer(n);
    EXPECT_EQ(s->n, l.n_word);
    if (l.result == 0) {
        EXPECT_EQ(lib.error(), "");
        EXPECT_EQ(s->words, words_before + 3);
        zp_sleep_ms(5);  // models M1 and M do not wait for the lock
        EXPECT_TRUE(Devices::s_synthesizer(n)->locked);
    } else {
        // Unlike the signal-path errors, this text has no line end.
        EXPECT_EQ(lib.error(), "sSynthLoad [" + std::to_string(n) + "]: " + l.text) << "no line end";
        EXPECT_EQ(s->words, words_before) << "nothing sent";
    }
    lib.release(n);
}

INSTANTIATE_TEST_SUITE_P(Frequencies, SynthLoads,
                         ::testing::Combine(::testing::ValuesIn(kBuildBoards), ::testing::ValuesIn(kLoads)),
                         [](const auto& info) {
                             // Test names join the file name up to its first dot with the case
                             // name, for example "zandoe_AdcClock".
                             const std::string file = std::get<0>(info.param).file;
                             return file.substr(0, file.find('.')) + "_" + std::get<1>(info.param).name;
                         });

// Model E reads each word back: not taken or no lock fails the load with the register's value.
struct WordFault {
    SynthesizerFault fault;
    const char* text;
};

void PrintTo(const WordFault& f, std::ostream* os) { *os << f.text; }

// Used only to name the fault runs; "?" covers a value outside the listed cases.
std::string fault_name(SynthesizerFault f) {
    switch (f) {
    case SynthesizerFault::None: return "None";
    case SynthesizerFault::NeverLocks: return "NeverLocks";
    case SynthesizerFault::RefusesR: return "RefusesR";
    case SynthesizerFault::RefusesControl: return "RefusesControl";
    case SynthesizerFault::RefusesN: return "RefusesN";
    }
    return "?";
}

class ModelEWordFaults : public ::testing::TestWithParam<WordFault> {};

// A 100e6 load on zandoe board 0 with the fault must return 1 and name the read-back value. For
// RefusesN that value, 0x00400712, is the N word kLoads gives for 100e6.
TEST_P(ModelEWordFaults, FailTheLoadWithTheReadBack) {
    use_boards("");
    BoardLibrary lib("zandoe.dll");
    ModuleExports x(lib);
    uint8_t n = 0;
    ASSERT_EQ(lib.create(n), 0) << lib.error();
    // The fault is set only after create succeeded, so it acts on the sSynthLoad call below.
    ASSERT_TRUE(Devices::set_s_synthesizer_fault(n, GetParam().fault));
    const double hz = 100e6;
    EXPECT_EQ(x.sSynthLoad(&n, &hz), 1);
    EXPECT_EQ(lib.error(), std::string("sSynthLoad [0]: ") + GetParam().text);
    lib.release(n);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ModelEWordFaults,
    // The lock of the open's load holds until a word is taken; it takes 3 ms to come back.
    ::testing::Values(WordFault{SynthesizerFault::RefusesR, "REF Синтезатор не готов, 0x0120000D"},
                      WordFault{SynthesizerFault::RefusesControl, "FN Синтезатор не готов, 0x00093120"},
                      WordFault{SynthesizerFault::RefusesN, "VCO Синтезатор не готов, 0x00400712"},
                      WordFault{SynthesizerFault::NeverLocks,
                                "Нет синхронизации синтезатора частоты дискретизации, 0x80400712"}),
    [](const auto& info) { return fault_name(info.param.fault); });

}  // namespace

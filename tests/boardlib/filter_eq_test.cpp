// FIR filter loads (names, shifts, coefficient conversion per width, bounds) and the equalizer
// (tap layout and read-back per build, bounds, control, error table), end to end in every build.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "rivak/signal_ports.h"
#include "signal_exports.h"

using namespace zando_test;
using rivak::SignalPorts;

namespace {

class Filter : public SignalTest {
protected:
    int32_t load(const std::string& dir, uint8_t kind, uint8_t index) {
        return x.FilterLoad(&n, dir.c_str(), &kind, &index);
    }
    // Writes <dir>/<name> and returns the coefficient port's state after loading it.
    int32_t load_text(const std::string& name, const std::string& text, uint8_t kind, uint8_t index) {
        // Gives FilterLoad's result for the fixture folder; each caller names the file to match
        // the kind and index it passes (ibsd_ for kind 0, n20d_ for 1).
        write_text_fixture(name, text);
        return load(fixture_dir(), kind, index);
    }
    // A running count of writes to the coefficient port; tests compare it before and after a load
    // rather than assume it starts at zero.
    uint32_t port_writes() { return SignalPorts::filter(n)->writes; }
    // Coefficient field width is 12 bits in model M builds and 14 in the others; it sets both the
    // expected fields and the width named in refusal texts.
    int width() const { return GetParam().model_m ? 12 : 14; }
};

TEST_P(Filter, LoadsTheFirstHalfOfTheNamedFile) {
    std::string text;
    for (int i = 0; i < 64; ++i) text += std::to_string(i / 256.0) + "\n";
    write_text_fixture("ibsd_4.dat", text);
    // The folder is joined with one separator, with or without a trailing one.
    for (const std::string& dir : {fixture_dir(), fixture_dir() + "/"}) {
        const uint32_t before = port_writes();
        ASSERT_EQ(load(dir, 0, 4), 0) << lib.error();
        const auto f = *SignalPorts::filter(n);
        EXPECT_EQ(f.writes - before, 32u);
        EXPECT_EQ(f.taps, 32u);
        EXPECT_EQ(f.shift, 0);
        // Full scale is 2^(width-1): 8192 for 14 bits, 2048 for 12. Value 8/256 gives 8/256 × 8192
        // + 0.5 = 256.5, cast down to 256.
        const double scale = 1 << (width() - 1);
        for (int i = 0; i < 32; ++i) EXPECT_EQ(f.coefficient[i], static_cast<uint16_t>(i / 256.0 * scale + 0.5)) << i;
    }
    const auto f = *SignalPorts::filter(n);
    // After the loop the register at dem+40 holds the last write: tap number 31 in the upper half,
    // its coefficient in the lower 16 bits.
    EXPECT_EQ(written_at(n, GetParam().dem + 40), (31u << 16) | f.coefficient[31]);
}

TEST_P(Filter, ShiftPerIndex) {
    // Shift rises with the index in steps: 0 for 1 through 7, 1 from 8, 2 from 16, 4 at 64, and 5
    // from 128 to 255.
    const struct {
        uint8_t index, shift;
    } cases[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {7, 0}, {8, 1}, {15, 1}, {16, 2}, {64, 4}, {128, 5}, {255, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.index));
        ASSERT_EQ(load_text("n20d_" + std::to_string(c.index) + ".dat", "0.25\n0.0\n", 1, c.index), 0) << lib.error();
        // The two values make one word. Its field is 0.25 of full scale, 2048 at 14 bits or 512 at
        // 12, and the shift sits from bit 24 up.
        EXPECT_EQ(written_at(n, GetParam().dem + 40), uint32_t{c.shift} << 24 | (width() == 14 ? 2048u : 512u));
    }
}

TEST_P(Filter, CoefficientConversionOfTheBuildsWidth) {
    // Value -> the width's field, rounded half up (negative halves toward zero).
    struct Case {
        const char* value;
        uint16_t c14, c12;
    };
    // Worked: 0.5 × 8192 = 4096 = 0x1000 and 0.5 × 2048 = 1024 = 0x400; 0.999 × 8192 = 8183.8
    // rounds to 0x1FF8, and at 12 bits 2045.95 rounds to 0x7FE.
    const Case cases[] = {
        {"0.5", 0x1000, 0x400},   {"-0.5", 0x3001, 0xC01}, {"0.25", 0x0800, 0x200},
        {"-1.0", 0x2001, 0x801},  {"-0.0001", 0, 0},       {"1.2e-1", 983, 246},
        {"0.999", 0x1FF8, 0x7FE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(load_text("n25d_8.dat", std::string(c.value) + "\n0\n", 2, 8), 0) << lib.error();
        EXPECT_EQ(written_at(n, GetParam().dem + 40), (1u << 24) | (width() == 14 ? c.c14 : c.c12));
    }
    // Values the width cannot carry are refused, never wrapped; nothing is written.
    for (const char* bad : {"1.0", "0.99995", "-1.5", "1e300", "inf", "-inf", "nan"}) {
        // 0.99995 fails only through rounding: 0.99995 × 8192 = 8191.6 rounds to 8192, and at 12
        // bits 2047.9 rounds to 2048, one past the largest positive field.
        SCOPED_TRACE(bad);
        const uint32_t before = port_writes();
        // The bad value is the file's second, and the text names it as coefficient 1, so
        // coefficients are counted from 0.
        EXPECT_EQ(load_text("n25d_8.dat", std::string("0.1\n") + bad + "\n0\n0\n", 2, 8), -2);
        EXPECT_NE(lib.error().find("FilterLoad [" + num() + "]: Коэффициент 1 файла "), std::string::npos) << lib.error();
        EXPECT_NE(lib.error().find("не помещается в " + std::to_string(width()) + " бит\n"), std::string::npos);
        EXPECT_EQ(port_writes(), before);
    }
}

TEST_P(Filter, ValueCountWithAndWithoutFinalLineEnd) {
    const struct {
        const char* text;
        uint32_t words;
    } cases[] = {
        {"0.1 0.2 0.3", 1},       // three values without a line end: one word
        {"0.1 0.2 0.3 0.4", 2},   // the last value counts without a line end too
        {"0.1\n0.2\n0.3\n0.4\n", 2},
        {"0.1", 0},               // fewer than two values: nothing written, success
        {"", 0},
        {"0.1 0.2 x 0.3 0.4", 1}, // a token that is no number ends the reading
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const uint32_t before = port_writes();
        // Success even when nothing is written: too few values or an early non-number is not an
        // error.
        EXPECT_EQ(load_text("n30d_2.dat", c.text, 3, 2), 0) << lib.error();
        EXPECT_EQ(port_writes() - before, c.words);
    }
}

TEST_P(Filter, NumbersAreReadInTheCLocaleWhateverTheProcessLocale) {
    // A locale whose decimal separator is a comma: scripts/setup generates it.
    ASSERT_NE(std::setlocale(LC_ALL, "ru_RU.UTF-8"), nullptr) << "locale ru_RU.UTF-8 missing: run scripts/setup as root";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    // Under this locale, the C library's locale-dependent parsing such as strtod would stop at the
    // '.' of 0.5; the expected 0x1000 or 0x400 shows the file is read as 0.5.
    const int32_t r = load_text("n50d_8.dat", "0.5\n0.25\n", 5, 8);
    // setlocale changes the whole process, so "C" is restored before the ASSERT on the load's
    // result; a failure there then cannot leave the comma locale to later tests.
    std::setlocale(LC_ALL, "C");
    ASSERT_EQ(r, 0) << lib.error();
    EXPECT_EQ(written_at(n, GetParam().dem + 40), (1u << 24) | (width() == 14 ? 0x1000u : 0x400u));
}

TEST_P(Filter, RefusalsWriteNothing) {
    const std::string dir = fixture_dir();
    std::string many;
    for (int i = 0; i < 33; ++i) many += "0.01\n";
    write_text_fixture("n40d_1.dat", many);  // index 1 takes 32 values
    std::string tap_limit;
    for (int i = 0; i < 513; ++i) tap_limit += "0.01\n";
    write_text_fixture("n40d_200.dat", tap_limit);  // the 8-bit tap number takes 256 words
    const std::string prefix = "FilterLoad [" + num() + "]: ";
    const struct {
        std::string dir;
        uint8_t kind, index;
        std::string text;
    } cases[] = {
        {dir, 10, 4, prefix + "Недопустимый вид фильтра 10 (допустимы 0..9)\n"},
        {dir, 0, 0, prefix + "Недопустимый индекс фильтра 0 (допустимы 1..255)\n"},
        {dir, 0, 4, prefix + "Ошибка открытия файла коэффициентов фильтра " + dir + "/ibsd_4.dat\n"},
        {dir, 4, 1, prefix + "Файл коэффициентов фильтра " + dir + "/n40d_1.dat содержит больше 32 значений\n"},
        {dir, 4, 200, prefix + "Файл коэффициентов фильтра " + dir + "/n40d_200.dat содержит больше 512 значений\n"},
        {std::string(260, 'd'), 0, 4, prefix + "Имя папки файлов фильтров длиннее 259 символов\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each refusal returns -2 with exactly its own text. The final count of zero shows that
        // none of them, nor any earlier step of this test, wrote a coefficient.
        EXPECT_EQ(load(c.dir, c.kind, c.index), -2);
        EXPECT_EQ(lib.error(), c.text);
    }
    EXPECT_EQ(port_writes(), 0u);
}

class Equalizer : public SignalTest {
protected:
    // Bits each tap value keeps: 10 in model M, 12 otherwise. expected_word packs upper above
    // lower at bit 12 or bit 14 to match.
    uint32_t tap_mask() const { return GetParam().model_m ? 0x3FF : 0xFFF; }
    uint32_t expected_word(uint16_t upper, uint16_t lower) const {
        return GetParam().model_m ? (upper & 0x3FFu) << 12 | (lower & 0x3FFu) : (upper & 0xFFFu) << 14 | (lower & 0xFFFu);
    }
};

TEST_P(Equalizer, TapLayoutAndReadBackOfTheBuild) {
    uint16_t upper[13], lower[13];
    for (int i = 0; i < 13; ++i) {
        // Worked for i = 1: upper 0xF111 and lower 0xA3C1 become 0x1113C1 in model M and 0x4443C1
        // otherwise, with the high bits dropped.
        upper[i] = static_cast<uint16_t>(0xF000 | (i * 0x111));  // more bits than either layout keeps
        lower[i] = static_cast<uint16_t>(0xA000 | (0x3C0 + i));
    }
    const TEQCoeffTable table{13, upper, lower};
    ASSERT_EQ(x.EQManualCoeffLoad(&n, &table), 0);
    const auto eq = *SignalPorts::equalizer(n);
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(eq.tap_word[i], expected_word(upper[i], lower[i])) << i;
        // Tap i is written to its own register at dem+384+4i, with the same word the port
        // recorded.
        EXPECT_EQ(written_at(n, GetParam().dem + 384 + 4 * i), eq.tap_word[i]);
    }

    uint16_t up[13] = {}, low[13] = {};
    // TapCount goes in as 0 and comes back 13: it is filled in with the stored tap count, not
    // taken as the buffers' capacity.
    TEQCoeffTable back{0, up, low};
    ASSERT_EQ(x.EQGetCoeff(&n, &back), 0);
    EXPECT_EQ(back.TapCount, 13u);
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(up[i], upper[i] & tap_mask()) << i;  // cut to the layout's bits when written
        EXPECT_EQ(low[i], lower[i] & tap_mask()) << i;
    }
}

TEST_P(Equalizer, TapCountsAreBoundedByTheEqualizer) {
    uint16_t up[13] = {}, low[13] = {};
    TEQCoeffTable back{99, up, low};
    ASSERT_EQ(x.EQGetCoeff(&n, &back), 0);
    EXPECT_EQ(back.TapCount, 13u) << "13 taps before the first load";

    uint16_t big[14] = {};
    const TEQCoeffTable too_many{14, big, big};
    // One tap over the 13 is refused with -1 before any tap is written.
    EXPECT_EQ(x.EQManualCoeffLoad(&n, &too_many), -1);
    EXPECT_EQ(lib.error(), "EQManualCoeffLoad [" + num() + "]: Число отводов 14 больше числа отводов корректора (13)\n");
    EXPECT_EQ(SignalPorts::equalizer(n)->tap_writes[0], 0u);

    const TEQCoeffTable none{0, big, big};
    // A zero-tap load succeeds; afterwards the read-back reports 0 taps and leaves the tap port
    // unread.
    ASSERT_EQ(x.EQManualCoeffLoad(&n, &none), 0);
    const auto before = *SignalPorts::equalizer(n);
    EXPECT_EQ(before.tap_writes[0], 0u) << "no tap written";
    ASSERT_EQ(x.EQGetCoeff(&n, &back), 0);
    EXPECT_EQ(back.TapCount, 0u);
    EXPECT_EQ(SignalPorts::equalizer(n)->tap_reads, before.tap_reads) << "no tap read";
}

TEST_P(Equalizer, ControlWriteAndItsFailureText) {
    const int32_t value = -5;
    ASSERT_EQ(x.EQControl(&n, &value), 0);
    EXPECT_EQ(SignalPorts::equalizer(n)->control, 0xFFFFFFFBu);
    // From here the driver refuses the next register write, so EQControl fails with 1 and the
    // control port keeps the earlier word.
    rivak::Control::set_fault(n, rivak::Call::Write, {1, 31, 1});
    const int32_t next = 7;
    EXPECT_EQ(x.EQControl(&n, &next), 1);
    char address[16];
    // The address in the text is the control register, dem+52, printed as eight upper-case hex
    // digits.
    std::snprintf(address, sizeof address, "0x%08X", GetParam().dem + 52);
    EXPECT_EQ(lib.error(), "EQControl [" + num() + "]: WritePort: register access at " + address +
                               " refused by the driver; gle = 0x0000001F\n\n");
    EXPECT_EQ(SignalPorts::equalizer(n)->control, 0xFFFFFFFBu);
}

TEST_P(Equalizer, ErrorTableWritesWholeWords) {
    // For 0, 6 and 10 bytes, only whole 4-byte words reach the table, giving 0, 1 and 2 writes; a
    // tail of 2 bytes is dropped.
    for (size_t bytes : {0u, 6u, 10u}) {
        SCOPED_TRACE(bytes);
        const std::string path = write_fixture("eq" + std::to_string(bytes), counting_bytes(bytes, 0x10));
        const uint32_t before = SignalPorts::equalizer(n)->error_table.writes;
        ASSERT_EQ(x.EQErrorTblLoad(&n, path.c_str()), 0) << lib.error();
        const auto t = SignalPorts::equalizer(n)->error_table;
        EXPECT_EQ(t.writes - before, bytes / 4);
        if (bytes >= 4) {
            EXPECT_EQ(t.words[before], 0x13121110u);
        }
        if (bytes >= 8) {
            EXPECT_EQ(t.words[before + 1], 0x17161514u);
        }
    }
    const std::string missing = fixture_dir() + "/none.dat";
    EXPECT_EQ(x.EQErrorTblLoad(&n, missing.c_str()), 1);
    EXPECT_EQ(lib.error(), "EQErrorTblLoad [" + num() + "]: Ошибка открытия файла таблицы ошибок корректора " + missing + "\n");
}

INSTANTIATE_TEST_SUITE_P(Builds, Filter, ::testing::ValuesIn(kSignalBuilds));
INSTANTIATE_TEST_SUITE_P(Builds, Equalizer, ::testing::ValuesIn(kSignalBuilds));

}  // namespace

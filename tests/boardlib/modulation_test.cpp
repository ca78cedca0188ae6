// Signal kind and code rate, the kind's table names and thresholds, the lock status and the
// packing table, end to end in every build.
#include <gtest/gtest.h>

#include <string>

#include "rivak/signal_ports.h"
#include "signal_exports.h"

using namespace zando_test;
using rivak::SignalPorts;

namespace {

// set_type passes the kind and code rate by pointer. params fills a TSignalParams and expects
// success.
class Modulation : public SignalTest {
protected:
    int32_t set_type(uint8_t modulation, uint8_t code_rate) {
        return x.SetSignalType(&n, &modulation, &code_rate);
    }
    TSignalParams params() {
        TSignalParams p{};
        EXPECT_EQ(x.GetSignalParameters(&n, &p), 0);
        return p;
    }
};

// After the open the kind is 1 with code rate 0 and table mpm_4.dat. Kind 20 is refused with
// result 1 and the kind stays. After a good 14/3, rates 9, 10 and 255 are each refused, and both
// kind and rate stay as set.
TEST_P(Modulation, KindAndCodeRateStartDefinedAndRefuseOutOfRange) {
    TSignalParams p = params();
    EXPECT_EQ(p.Modulation, 1);
    EXPECT_EQ(p.CodeRate, 0) << "the code rate starts defined";
    EXPECT_STREQ(p.RamTableFile, "mpm_4.dat");

    EXPECT_EQ(set_type(20, 0), 1);
    EXPECT_EQ(lib.error(), "SetSignalType [" + num() + "]: Неподдерживаемый вид модуляции, индекс #20\n");
    EXPECT_EQ(params().Modulation, 1) << "a bad kind changes nothing";

    ASSERT_EQ(set_type(14, 3), 0);
    // Code rate 9 has no digit row, so it is refused like 10; the good kind stays.
    for (uint8_t bad : {9, 10, 255}) {
        EXPECT_EQ(set_type(19, bad), 1);
        EXPECT_EQ(lib.error(), "SetSignalType [" + num() + "]: Неподдерживаемый тип скорости кодирования, индекс #" +
                                   std::to_string(bad) + "\n");
        p = params();
        EXPECT_EQ(p.Modulation, 19);
        EXPECT_EQ(p.CodeRate, 3);
    }
}

// For kind 15 the file digit runs one above the code rate: rate 8 gives m32apsk9 and rate 6 gives
// m32apsk7. Kind 12 reports 0xABCDEF for all three thresholds.
TEST_P(Modulation, TableNamesAndThresholdsPerKind) {
    struct Case {
        uint8_t kind, rate;
        const char *ram, *eq, *pack;
        int32_t agc2, carrier, timing;
    };
    const Case cases[] = {
        {0, 5, "mpm_2.dat", "epm_2.dat", "opm_2.dat", 158, 8, 6},
        {4, 0, "mqam_8.dat", "eqam_8.dat", "oqam_8.dat", 81, -52, 3},
        {12, 0, "-IQ-", "-IQ-", "-IQ-", 0xABCDEF, 0xABCDEF, 0xABCDEF},
        {14, 0, "m16apsk0.dat", "e16apsk0.dat", "o16apsk0.dat", 120, 0, 3},
        {15, 8, "m32apsk9.dat", "e32apsk9.dat", "o32apsk9.dat", 97, -14, 3},
        {15, 6, "m32apsk7.dat", "e32apsk7.dat", "o32apsk7.dat", 97, -14, 3},
        {16, 6, "MQAM_128.DAT", "-QAM128-", "-QAM128-", 146, -37, 3},
        {19, 2, "M8QAM_PD.DAT", "-8QAM-", "O8QAM_PD.DAT", 160, 18, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        ASSERT_EQ(set_type(c.kind, c.rate), 0);
        const TSignalParams p = params();
        EXPECT_EQ(p.Modulation, c.kind);
        EXPECT_EQ(p.CodeRate, c.rate);
        EXPECT_STREQ(p.RamTableFile, c.ram);
        EXPECT_STREQ(p.EqErrorTableFile, c.eq);
        EXPECT_STREQ(p.PackTableFile, c.pack);
        // Copies: the packed fields cannot bind to references.
        const int32_t agc2 = p.Agc2Threshold, carrier = p.CarrierThreshold, timing = p.TimingThreshold;
        EXPECT_EQ(agc2, c.agc2);
        EXPECT_EQ(carrier, c.carrier);
        EXPECT_EQ(timing, c.timing);
    }
}

// GetBitStatus sets bit 0 when the carrier level reaches the kind's carrier threshold and bit 1
// when the timing level reaches its timing threshold. Otherwise it clears them, and bits 2-31 pass
// through from the input. The levels are signed 8-bit, so -52 meets kind 4's -52, while kind 12's
// 0xABCDEF is beyond any level.
TEST_P(Modulation, BitStatusOverKindsLockLevelsAndInputWords) {
    struct Case {
        uint8_t kind;
        int8_t carrier, timing;
        uint32_t in, out;
    };
    const Case cases[] = {
        {0, 8, 6, 0, 3},                      // both exactly at their thresholds
        {0, 7, 5, 0xFFFFFFFC, 0xFFFFFFFC},    // neither; bits 2-31 kept
        {0, 127, 127, 0xFFFFFFFC, 0xFFFFFFFF},
        {0, 7, 6, 0xFFFFFFFF, 0xFFFFFFFE},    // bit 0 cleared, bit 1 set
        {4, -52, 3, 0x100, 0x103},            // level -52 (0xCC) locks kind 4 (threshold -52)
        {0, -52, 3, 0x100, 0x100},            // ... and not kind 0 (8; timing 6)
        {4, -53, 2, 3, 0},
        {12, 127, 127, 0x80000000, 0x80000000},  // 0xABCDEF never locks
        {19, 18, 3, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << int(c.kind) << " levels " << int(c.carrier) << "/"
                                          << int(c.timing));
        ASSERT_EQ(set_type(c.kind, 0), 0);
        ASSERT_TRUE(SignalPorts::set_lock_levels(n, c.carrier, c.timing));
        uint32_t word = c.in;
        EXPECT_EQ(x.GetBitStatus(&n, &word), 0);
        EXPECT_EQ(word, c.out);
    }
}

// LoadPackMode writes the file to port dem+64 as 32-bit little-endian words and drops a trailing
// partial word. Counting bytes 01 02 03 04 give 0x04030201.
TEST_P(Modulation, PackTableWritesWholeWordsOnly) {
    const uint32_t port = GetParam().dem + 64;
    struct Case {
        size_t bytes;
        std::vector<uint32_t> words;
    };
    const Case cases[] = {
        {0, {}},
        {6, {0x04030201}},  // the last 2 bytes are ignored
        {10, {0x04030201, 0x08070605}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string path = write_fixture("pack" + std::to_string(c.bytes), counting_bytes(c.bytes));
        // pack_table keeps a running write count and every word written. The words this load added
        // are the ones past before.writes.
        const auto before = *SignalPorts::pack_table(n);
        EXPECT_EQ(x.LoadPackMode(&n, path.c_str()), 0) << lib.error();
        const auto after = *SignalPorts::pack_table(n);
        ASSERT_EQ(after.writes - before.writes, c.words.size());
        EXPECT_EQ(std::vector<uint32_t>(after.words.begin() + before.writes, after.words.end()), c.words);
        // The port's write count equals the table's total, so every write to that port was a table
        // word.
        EXPECT_EQ(writes_at(n, port), after.writes);
    }
}

// A missing path and a directory both fail to open with result 1. A file of 2^20 + 4 bytes is over
// the 1048576-byte limit and gives 2. These error texts end without the newline that
// SetSignalType's texts carry, and no case wrote a word.
TEST_P(Modulation, PackTableFailuresWriteNothing) {
    const std::string dir = fixture_dir();
    const std::string missing = dir + "/missing.dat";
    EXPECT_EQ(x.LoadPackMode(&n, missing.c_str()), 1);
    EXPECT_EQ(lib.error(), "LoadPackMode [" + num() + "]: Ошибка открытия файла таблицы упаковки " + missing);
    // A directory is no table file.
    EXPECT_EQ(x.LoadPackMode(&n, dir.c_str()), 1);
    EXPECT_EQ(lib.error(), "LoadPackMode [" + num() + "]: Ошибка открытия файла таблицы упаковки " + dir);
    const std::string big = write_fixture("big.dat", std::vector<uint8_t>((1u << 20) + 4, 0x5A));
    EXPECT_EQ(x.LoadPackMode(&n, big.c_str()), 2);
    EXPECT_EQ(lib.error(), "LoadPackMode [" + num() + "]: Файл таблицы упаковки " + big + " больше 1048576 байт");
    EXPECT_EQ(SignalPorts::pack_table(n)->writes, 0u);
}

INSTANTIATE_TEST_SUITE_P(Builds, Modulation, ::testing::ValuesIn(kSignalBuilds));

}  // namespace

// The signal simulator: carrier and divider words, on/off, and its sample table, end to end in
// every build.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "rivak/signal_ports.h"
#include "signal_exports.h"

using namespace zando_test;
using rivak::SignalPorts;

namespace {

// The reference rate the simulator words are checked against. At 1e6 Hz, kFs/1e6 ≈ 186.67 gives
// the divider 187 the tests expect.
constexpr double kFs = 186666666.666666;

// Each helper copies its argument into a local and passes its address with &n, since the exports
// take pointers. state() returns a copy of the board's simulator state at that moment.
class Simulator : public SignalTest {
protected:
    int32_t carrier(double hz) { return x.SimulatorSetCarrier(&n, &hz); }
    int32_t rate(double hz) { return x.SimulatorSetTiming(&n, &hz); }
    int32_t control(int32_t on) { return x.SimulatorControl(&n, &on); }
    int32_t load(const std::string& path) { return x.SimulatorLoad(&n, path.c_str()); }
    rivak::SimulatorState state() { return *SignalPorts::simulator(n); }
};

// The cases fit word = (1 − hz/kFs)·2^28, taken modulo 2^32. 70e6 is 0.375 of kFs, so 0.625·2^28 =
// 167772160. kFs+1e6 gives a small negative product that wraps to 4293529250.
TEST_P(Simulator, CarrierWords) {
    const struct {
        double hz;
        uint32_t word;
    } cases[] = {{70e6, 167772160}, {kFs, 0}, {0.0, 268435456}, {kFs + 1e6, 4293529250u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        ASSERT_EQ(carrier(c.hz), 0);
        EXPECT_EQ(state().carrier_word, c.word);
    }
    // A carrier that is not finite returns 1, and the unchanged carrier_writes shows no word was
    // sent. Only part of the error text is matched.
    const uint32_t writes = state().carrier_writes;
    for (double bad : std::initializer_list<double>{NAN, INFINITY, -INFINITY}) {
        EXPECT_EQ(carrier(bad), 1);
        EXPECT_NE(lib.error().find("SimulatorSetCarrier [" + num() + "]: Недопустимая частота несущей имитатора"),
                  std::string::npos) << lib.error();
    }
    EXPECT_EQ(state().carrier_writes, writes);
}

// The control word keeps divider − 1 in its low 16 bits and the on flag in bit 28. So 1e6 gives
// 186 with bit 28 set, kFs gives 0, and kFs/65536 gives 0xFFFF.
TEST_P(Simulator, RateDividerSwitchesOnAndOnOffKeepsTheRest) {
    ASSERT_EQ(rate(1e6), 0);
    auto s = state();
    EXPECT_EQ(s.control, (1u << 28) | 186u);
    EXPECT_EQ(s.divider, 187u);
    EXPECT_TRUE(s.on);
    ASSERT_EQ(control(2), 0);  // only bit 0 counts
    EXPECT_EQ(state().control, 186u);
    ASSERT_EQ(control(3), 0);
    EXPECT_EQ(state().control, (1u << 28) | 186u);
    ASSERT_EQ(control(0), 0);
    // Control was just turned off, yet setting a rate sets bit 28 again.
    ASSERT_EQ(rate(kFs), 0);  // divider 1
    EXPECT_EQ(state().control, 1u << 28);
    ASSERT_EQ(rate(kFs / 65536), 0);
    EXPECT_EQ(state().control, (1u << 28) | 0xFFFFu);

    // Rates that are not positive and finite, or whose divider does not fit 1..65536, change
    // nothing.
    const uint32_t writes = state().control_writes;
    // Each case fails a different way. 1e12 makes the divider round to 0, kFs/65537 needs 65537,
    // and 1e-300 needs a far larger divider.
    for (double bad : std::initializer_list<double>{0.0, -1e6, NAN, INFINITY, 1e12, kFs / 65537, 1e-300}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(rate(bad), 1);
        EXPECT_NE(lib.error().find("SimulatorSetTiming [" + num() + "]: Недопустимая тактовая частота имитатора"),
                  std::string::npos) << lib.error();
    }
    // No control write was made, and the word still holds the last good rate.
    EXPECT_EQ(state().control_writes, writes);
    EXPECT_EQ(state().control, (1u << 28) | 0xFFFFu);
}

// Every two bytes form one little-endian 16-bit sample. An odd last byte is dropped from the
// table, so 5 bytes give 2 entries, but the recorded length stays the raw byte count.
TEST_P(Simulator, TablesCarryIndexAndSample) {
    ASSERT_EQ(rate(1e6), 0);
    const struct {
        size_t bytes;
        uint32_t entries;
    } cases[] = {{4, 2}, {5, 2}, {0, 0}, {4095, 2047}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const auto bytes = counting_bytes(c.bytes, 0x21);
        const auto before = state();
        ASSERT_EQ(load(write_fixture("sim" + std::to_string(c.bytes), bytes)), 0) << lib.error();
        EXPECT_EQ(state().table_writes - before.table_writes, c.entries);
        // The length reaches the board with the next control write.
        EXPECT_EQ(state().control_writes, before.control_writes);
        ASSERT_EQ(control(1), 0);
        auto s = state();
        EXPECT_EQ(s.length, c.bytes);
        EXPECT_EQ(s.divider, 187u);
        for (uint32_t i = 0; i < c.entries; ++i) {
            ASSERT_EQ(s.sample[i], bytes[2 * i] | bytes[2 * i + 1] << 8) << i;
        }
        if (c.entries > 0) {
            // The last sample write to GetParam().dem + 104 carries the entry index in the high 16
            // bits and the sample in the low 16.
            EXPECT_EQ(written_at(n, GetParam().dem + 104), (c.entries - 1) << 16 | s.sample[c.entries - 1]);
        }
        EXPECT_EQ(s.stray, 0u);
    }
}

// 4096 and 4097 bytes return 2 and a missing file returns 1; none of them sends a table word. A
// later control write still carries the length 4 from the last accepted table.
TEST_P(Simulator, TablesTheLengthFieldCannotCarryAreRefused) {
    ASSERT_EQ(load(write_fixture("sim4", counting_bytes(4))), 0);
    const uint32_t writes = state().table_writes;
    for (size_t size : {4096u, 4097u}) {
        const std::string path = write_fixture("simbig" + std::to_string(size), counting_bytes(size));
        EXPECT_EQ(load(path), 2);
        EXPECT_EQ(lib.error(), "SimulatorLoad [" + num() + "]: Файл имитатора " + path + " больше 4095 байт\n");
    }
    const std::string missing = fixture_dir() + "/none.sim";
    EXPECT_EQ(load(missing), 1);
    EXPECT_EQ(lib.error(), "SimulatorLoad [" + num() + "]: Ошибка открытия файла имитатора " + missing + "\n");
    EXPECT_EQ(state().table_writes, writes);
    ASSERT_EQ(control(1), 0);
    EXPECT_EQ(state().length, 4u) << "the refused tables left the length of the last good one";
}

INSTANTIATE_TEST_SUITE_P(Builds, Simulator, ::testing::ValuesIn(kSignalBuilds));

}  // namespace

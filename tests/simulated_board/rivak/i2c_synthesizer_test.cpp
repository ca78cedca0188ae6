// The serial and I2C bank of the simulated boards at register level, where the board library
// does not go: the controller's timing and disabled state, malformed serial frames, and the board
// description keys of these devices.
#include <ostream>
#include <string>

#include "rivak/devices.h"
#include "rivak_fixture.h"

namespace rivak_test {
namespace {

using rivak::Control;
using rivak::Devices;

class RivakSerialBank : public RivakTest {
protected:
    // Seconds from the counter's origin as a double, so intervals compare directly with bit times.
    static double now() { return static_cast<double>(zp_clock_counter()) / static_cast<double>(zp_clock_frequency()); }
    // Model M1's serial bank: byte address of register offset `offset`.
    static constexpr uint32_t aux(uint32_t offset) { return 0x800 * 4 + offset; }
};

// A command keeps the controller busy for its bits at the prescaler's clock: a start with its
// address byte is 10 bit times, 4 x (prescaler + 1) / 33 MHz each.
TEST_F(RivakSerialBank, CommandsTakeTheirBitsAtThePrescalersClock) {
    const int32_t h = open(1);
    for (const uint32_t prescale : {82u, 329u}) {
        SCOPED_TRACE(prescale);
        ASSERT_EQ(t.write(h, aux(96), prescale), 0);
        // Bit time in seconds: prescale 82 gives 4 × 83 / 33e6 ≈ 10.06 µs, so the 10-bit command
        // takes about 100.6 µs; prescale 329 gives 40 µs, so about 400 µs.
        const double bit = 4.0 * (prescale + 1) / 33e6;
        uint32_t status = 1;
        while (status & 1u) ASSERT_EQ(t.read(h, aux(100), &status), 0);  // the last stop
        const double start = now();
        ASSERT_EQ(t.write(h, aux(108), 0xA2), 0);  // start, module EEPROM, write
        // Polls status bit 0 until it clears, giving up after one second so a busy bit that never
        // clears cannot hang the test.
        double ready = start;
        do {
            ASSERT_EQ(t.read(h, aux(100), &status), 0);
            ready = now();
        } while ((status & 1u) != 0 && ready - start < 1.0);
        // Half a bit of tolerance absorbs the gap between one poll and the next.
        EXPECT_NEAR(ready - start, 10 * bit, 0.5 * bit);
        EXPECT_EQ(status & 0x80u, 0u) << "acknowledged";
        // The busy-wait at the top of the next round waits for this command to finish.
        ASSERT_EQ(t.write(h, aux(108), 0x300), 0);
    }
}

TEST_F(RivakSerialBank, NothingAnswersADisabledControllerOrAnAbsentAddress) {
    const int32_t h = open(1);
    uint32_t status = 0;
    ASSERT_EQ(t.write(h, aux(108), 0xB0), 0);  // nobody at 0xB0
    ASSERT_EQ(t.read(h, aux(100), &status), 0);
    while (status & 1u) ASSERT_EQ(t.read(h, aux(100), &status), 0);
    // Bit 7 is still set once the busy bit clears: no device acknowledged address 0xB0.
    EXPECT_EQ(status & 0x80u, 0x80u);

    ASSERT_EQ(t.write(h, aux(100), 0x00), 0);  // disable
    ASSERT_EQ(t.write(h, aux(108), 0xA2), 0);
    ASSERT_EQ(t.read(h, aux(100), &status), 0);
    EXPECT_EQ(status, 0x80u) << "no bus activity, no acknowledge";
    EXPECT_FALSE(Devices::i2c(1)->enabled);
}

// A serial word is 24 bits latched by a 0; anything else is not taken.
TEST_F(RivakSerialBank, SerialWordsOfAWrongLengthAreNotTaken) {
    const int32_t h = open(1);
    // Shifts the word out most significant bit first, one write to offset 0 per bit, then writes 0
    // to offset 4 to latch it.
    auto send = [&](uint32_t word, int bits) {
        for (int b = bits - 1; b >= 0; --b) ASSERT_EQ(t.write(h, aux(0), (word >> b) & 1u), 0);
        ASSERT_EQ(t.write(h, aux(4), 0), 0);
    };
    send(0x20000D, 24);
    // 23 bits: counted as malformed and not stored, so r and n below hold the two 24-bit words.
    send(0x931A0, 23);
    send(0x400E02, 24);
    auto s = Devices::s_synthesizer(1);
    EXPECT_EQ(s->words, 2u);
    EXPECT_EQ(s->malformed, 1u);
    EXPECT_EQ(s->r, 0x20000Du);
    EXPECT_EQ(s->n, 0x400E02u);
    // Checked only after a delay, so a lock that takes time would still show; without a control
    // word it must stay false.
    zp_sleep_ms(10);
    EXPECT_FALSE(Devices::s_synthesizer(1)->locked) << "no control word yet";
    // The same value sent as 24 bits is taken as the control word.
    send(0x931A0, 24);
    zp_sleep_ms(10);
    EXPECT_TRUE(Devices::s_synthesizer(1)->locked);
}

// One malformed description line and the text the refusal must contain.
struct BadKey {
    const char* line;
    const char* reason;
};

// Lets gtest print the parameter as its line in failure output.
void PrintTo(const BadKey& k, std::ostream* os) { *os << k.line; }

class RivakDeviceKeys : public RivakTest, public ::testing::WithParamInterface<BadKey> {};

TEST_P(RivakDeviceKeys, MalformedValuesLoadNoBoard) {
    // Describes a single M1 board that carries the bad line; the whole load must be refused with
    // the given reason.
    EXPECT_TRUE(zando_test::boards_refused(zando_test::one_board("M1", GetParam().line, 4), GetParam().reason));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RivakDeviceKeys,
    ::testing::Values(BadKey{"ConvertorType=5", "[Board0]: invalid ConvertorType (None, 2, 3 or 4) '5'"},
                      BadKey{"InterfaceVersion=256", "invalid InterfaceVersion (0..255) '256'"},
                      BadKey{"ModuleSerial=0x100000000", "invalid ModuleSerial"},
                      BadKey{"PreselectorMax1=-1", "invalid PreselectorMax1"},
                      BadKey{"ConvertorTable1=1,2,3", "invalid ConvertorTable1 (26 voltages 0..25.5)"},
                      BadKey{"FpgaTemperature=hot", "invalid FpgaTemperature"},
                      BadKey{"Sensor.Present=yes", "invalid Sensor.Present (0 or 1)"},
                      BadKey{"I2C.Fault=Smoke", "invalid I2C.Fault"},
                      BadKey{"SSynth.Fault=RefusesFunction", "invalid SSynth.Fault"}),
    [](const auto& info) {
        // The test name is the key before '=' with its dots removed, since gtest names take only
        // letters, digits and underscores: Sensor.Present becomes SensorPresent.
        std::string key(info.param.line, std::string_view(info.param.line).find('='));
        std::erase(key, '.');
        return key;
    });

TEST_F(RivakDeviceKeys, DescribedDevicesTakeTheirValues) {
    const std::string file = write_file(
        "boards.ini", "[Board0]\nModel=M\nSlot=9\nConvertorType=2\nPcbTemperature=55\nFpgaTemperature=47.75\n"
                      "I2C.Prescaler=0x30\n");
    ::setenv("ZANDO_SIM", file.c_str(), 1);
    // The reload reads the description just named in ZANDO_SIM, so board 0 takes its values.
    ASSERT_TRUE(Control::reload());
    const auto registers = Devices::sensor_registers(0);
    ASSERT_TRUE(registers);
    EXPECT_EQ((*registers)[0x00], 55);
    // FpgaTemperature 47.75 shows as the whole degrees, 47, in register 0x01.
    EXPECT_EQ((*registers)[0x01], 47);
    EXPECT_EQ((*registers)[0x10], 0xC0);
    EXPECT_EQ(Devices::i2c(0)->prescaler, 0x30u);
    EXPECT_TRUE(Devices::i2c(0)->enabled);
    // Only one board is described, so board 1 has no I2C controller, and set_present on it fails.
    EXPECT_FALSE(Devices::i2c(1)) << "past the last board";
    EXPECT_FALSE(Devices::set_present(1, rivak::I2CDevice::Sensor, false));

    const int32_t h = open(0);
    uint32_t value = 0;
    ASSERT_EQ(t.read(h, 0x10, &value), 0);
    EXPECT_EQ(value & (1u << 27), 0u) << "no flag for a type-2 convertor";
    ASSERT_EQ(t.read(h, 0x18, &value), 0);
    EXPECT_EQ(value >> 24, 4u) << "model M's interface version";
}

}  // namespace
}  // namespace rivak_test

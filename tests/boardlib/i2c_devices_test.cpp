// The I2C bus and what hangs on it: serial numbers and versions of the module and convertor
// EEPROMs as texts, the interface version, the temperatures, and how the bus master copes with
// devices that do not answer.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "module_exports.h"
#include "rivak/devices.h"
#include "zport/zport.h"

namespace {

using rivak::Devices;
using rivak::I2CDevice;
using zando_test::BoardLibrary;
using zando_test::ModuleExports;
using zando_test::one_board;
using zando_test::read_text;
using zando_test::use_boards;

// Names the four EEPROM text exports so that one case table and one test body can drive each of
// them. text_export and export_name map each value to its function and to its name, and the two
// switches must stay in step.
enum class Export { ModuleSerial, ModuleVersion, ConvertorSerial, ConvertorVersion };

// Picks the export's function pointer out of the loaded library wrapper. The trailing nullptr is
// reached only for a value outside the four cases.
ModuleExports::TextFn text_export(const ModuleExports& x, Export e) {
    switch (e) {
    case Export::ModuleSerial: return x.GetModuleSerialNumber;
    case Export::ModuleVersion: return x.GetModuleVersion;
    case Export::ConvertorSerial: return x.GetLConvertorSerialNumber;
    case Export::ConvertorVersion: return x.GetLConvertorVersion;
    }
    return nullptr;
}

// Gives the name that starts each export's lib.error() text, which is also the FailedReads case
// name.
const char* export_name(Export e) {
    switch (e) {
    case Export::ModuleSerial: return "GetModuleSerialNumber";
    case Export::ModuleVersion: return "GetModuleVersion";
    case Export::ConvertorSerial: return "GetLConvertorSerialNumber";
    case Export::ConvertorVersion: return "GetLConvertorVersion";
    }
    return "";
}

// One text case. It holds the board model whose build is loaded, the key lines for the one-board
// description, the export called and the exact text expected. An empty keys string leaves the
// model's defaults in place.
struct IdentityText {
    const char* name;
    const char* model;
    const char* keys;
    Export which;
    const char* text;
};

// Serials are ten digits read as signed 32-bit, with a minus sign in front. 0xFFFFFFFF is -1,
// giving "-0000000001", and 0x80000000 gives "-2147483648", which already fills the ten digits.
// Versions have at least two digits, so 2 gives "02" and 255 stays "255". The last case has no
// keys and checks model M's default convertor version.
const IdentityText kIdentityTexts[] = {
    {"SerialOne", "E", "ModuleSerial=1", Export::ModuleSerial, "0000000001"},
    {"SerialAllOnesIsSigned", "M1", "ModuleSerial=0xFFFFFFFF", Export::ModuleSerial, "-0000000001"},
    {"SerialLargestPositive", "M", "ModuleSerial=2147483647", Export::ModuleSerial, "2147483647"},
    {"SerialSmallestNegative", "E", "ModuleSerial=0x80000000", Export::ModuleSerial, "-2147483648"},
    {"VersionTwo", "M1", "ModuleVersion=2", Export::ModuleVersion, "02"},
    {"VersionLargest", "E", "ModuleVersion=255", Export::ModuleVersion, "255"},
    {"ConvertorSerial", "E", "ConvertorSerial=123456", Export::ConvertorSerial, "0000123456"},
    {"ConvertorSerialAllOnes", "M", "ConvertorSerial=0xFFFFFFFF", Export::ConvertorSerial, "-0000000001"},
    {"ConvertorVersionType3", "E", "ConvertorVersion=2", Export::ConvertorVersion, "02"},
    {"ConvertorVersionType4", "M", "", Export::ConvertorVersion, "03"},
};

// Makes gtest print a case by its name rather than as raw bytes.
void PrintTo(const IdentityText& c, std::ostream* os) { *os << c.name; }

class IdentityTexts : public ::testing::TestWithParam<IdentityText> {};

TEST_P(IdentityTexts, AreFormattedFromTheEeprom) {
    const IdentityText& c = GetParam();
    // The board description must be in place before create, so that the open sees this board and
    // its keys.
    use_boards(one_board(c.model, std::string(c.keys) + "\n"));
    BoardLibrary lib(zando_test::build_of(c.model));
    ModuleExports x(lib);
    ASSERT_EQ(lib.create(0), 0) << lib.error();
    // read_text calls the export for board 0 and returns both its result code and the text it
    // filled in.
    const auto got = read_text(text_export(x, c.which), 0);
    EXPECT_EQ(got.result, 0);
    EXPECT_EQ(got.text, c.text);
    // A successful read leaves the error text empty.
    EXPECT_EQ(lib.error(), "");
    lib.release(0);
}

INSTANTIATE_TEST_SUITE_P(Eeproms, IdentityTexts, ::testing::ValuesIn(kIdentityTexts),
                         [](const auto& info) { return std::string(info.param.name); });

// A read that fails after the open leaves the fill text in out and wraps the bus text.
struct FailedRead {
    // The device taken off the bus for this export, and the text the export leaves in its output
    // when the read fails.
    Export which;
    I2CDevice device;
    const char* fill;
};

void PrintTo(const FailedRead& f, std::ostream* os) { *os << export_name(f.which); }

class FailedReads : public ::testing::TestWithParam<FailedRead> {};

TEST_P(FailedReads, LeaveTheFillText) {
    const FailedRead& f = GetParam();
    // With an empty description the default boards apply, and board index 2 is opened with this
    // build.
    use_boards("");
    BoardLibrary lib("zandom.dll");
    ModuleExports x(lib);
    ASSERT_EQ(lib.create(2), 0) << lib.error();
    // The device is removed after create, so the open succeeds and only the later read fails.
    ASSERT_TRUE(Devices::set_present(2, f.device, false));
    const auto got = read_text(text_export(x, f.which), 2);
    EXPECT_EQ(got.result, 1);
    EXPECT_EQ(got.text, f.fill);
    // The error text is the export name, then the board index in brackets, then the bus master's
    // own message with a newline.
    EXPECT_EQ(lib.error(), std::string(export_name(f.which)) +
                               " [2]: I2CStart: нет готовности шины I2C после записи\n");
    ASSERT_TRUE(Devices::set_present(2, f.device, true));
    // With the device back, the next call succeeds. This shows that the failed result was not
    // kept.
    EXPECT_EQ(read_text(text_export(x, f.which), 2).result, 0) << "read anew on every call";
    lib.release(2);
}

INSTANTIATE_TEST_SUITE_P(Exports, FailedReads,
                         ::testing::Values(FailedRead{Export::ModuleSerial, I2CDevice::ModuleEeprom, "Н/Д"},
                                           FailedRead{Export::ModuleVersion, I2CDevice::ModuleEeprom, "n/a"},
                                           FailedRead{Export::ConvertorSerial, I2CDevice::ConvertorEeprom, "Н/Д"},
                                           FailedRead{Export::ConvertorVersion, I2CDevice::ConvertorEeprom, "Н/Д"}),
                         [](const auto& info) { return std::string(export_name(info.param.which)); });

// Divides the counter by its frequency to get seconds, used to time how long the bus master keeps
// retrying.
double seconds_now() { return static_cast<double>(zp_clock_counter()) / static_cast<double>(zp_clock_frequency()); }

// An EEPROM busy with its write cycle does not acknowledge its address: the start is repeated
// until it answers, for 0.1 s at most, and then given up with a stop.
TEST(BusMaster, RepeatsTheStartWhileTheDeviceIsBusy) {
    use_boards("");
    BoardLibrary lib("zandom1.dll");
    ModuleExports x(lib);
    ASSERT_EQ(lib.create(1), 0) << lib.error();

    // starts counts start conditions on board 1's bus. Taking the difference around one quiet read
    // gives the starts a read needs, which is two.
    const uint32_t quiet = Devices::i2c(1)->starts;
    EXPECT_EQ(read_text(x.GetModuleVersion, 1).result, 0);
    const uint32_t per_read = Devices::i2c(1)->starts - quiet;
    EXPECT_EQ(per_read, 2u) << "index transfer, then the read";

    // While the module EEPROM is marked busy its starts go unanswered. The read must still
    // succeed, and it must have taken more than ten starts beyond a quiet read's two.
    ASSERT_TRUE(Devices::set_busy(1, I2CDevice::ModuleEeprom, 30));
    const uint32_t before_busy = Devices::i2c(1)->starts;
    const auto answered = read_text(x.GetModuleVersion, 1);
    EXPECT_EQ(answered.result, 0) << lib.error();
    EXPECT_EQ(answered.text, "02");
    EXPECT_GT(Devices::i2c(1)->starts - before_busy, per_read + 10) << "repeated while busy";

    // With the EEPROM absent no start is ever acknowledged, so the read runs out its limit. The
    // 0.1 s lower bound checks the limit, and the 0.2 s upper bound checks that it then stops.
    ASSERT_TRUE(Devices::set_present(1, I2CDevice::ModuleEeprom, false));
    const uint32_t stops = Devices::i2c(1)->stops;
    const double t1 = seconds_now();
    EXPECT_EQ(read_text(x.GetModuleVersion, 1).result, 1);
    const double gave_up_after = seconds_now() - t1;
    EXPECT_GE(gave_up_after, 0.1);
    EXPECT_LT(gave_up_after, 0.2);
    // The failed attempt ends with exactly one stop condition.
    EXPECT_EQ(Devices::i2c(1)->stops, stops + 1) << "a stop before giving up";
    lib.release(1);
}

// Holds the raw bytes for sensor registers 0x00 (PCB) and 0x01 and 0x10 (FPGA high and low),
// together with the degrees expected from them.
struct Temperature {
    uint8_t pcb, fpga_high, fpga_low;
    float pcb_degrees, fpga_degrees;
};

void PrintTo(const Temperature& t, std::ostream* os) {
    *os << int(t.pcb) << ", " << int(t.fpga_high) << ", " << int(t.fpga_low);
}

class Temperatures : public ::testing::TestWithParam<Temperature> {};

TEST_P(Temperatures, AreReadFromTheSensor) {
    const Temperature& t = GetParam();
    use_boards("");
    BoardLibrary lib("zandoe.dll");
    ModuleExports x(lib);
    uint8_t n = 0;
    ASSERT_EQ(lib.create(n), 0) << lib.error();
    ASSERT_TRUE(Devices::set_sensor_register(n, 0x00, t.pcb));
    ASSERT_TRUE(Devices::set_sensor_register(n, 0x01, t.fpga_high));
    ASSERT_TRUE(Devices::set_sensor_register(n, 0x10, t.fpga_low));
    float pcb = -1, fpga = -1;
    EXPECT_EQ(x.GetPCBTemperature(&n, &pcb), 0);
    EXPECT_EQ(pcb, t.pcb_degrees);
    EXPECT_EQ(x.GetFPGATemperature(&n, &fpga), 0);
    EXPECT_EQ(fpga, t.fpga_degrees);
    lib.release(n);
}

INSTANTIATE_TEST_SUITE_P(Readings, Temperatures,
                         ::testing::Values(Temperature{38, 41, 0x40, 38.0f, 41.25f},
                                           Temperature{200, 45, 0xC0, 200.0f, 45.75f},  // never negative
                                           Temperature{0, 45, 0x3F, 0.0f, 45.0f},       // bits 5-0 ignored
                                           Temperature{41, 39, 0x80, 41.0f, 39.5f},
                                           Temperature{255, 255, 0xFF, 255.0f, 255.75f}),
                         [](const auto& info) {
                             // Builds the case name from the three raw bytes. Each case gets a
                             // distinct name made only of letters, digits and an underscore.
                             const Temperature& t = info.param;
                             return "Pcb" + std::to_string(t.pcb) + "Fpga" + std::to_string(t.fpga_high) + "_" +
                                    std::to_string(t.fpga_low);
                         });

// Opens each of the three builds at its own board index. The open must leave registers 0x0A, 0x0D
// and 0x22 holding the values checked here, and both default readings must lie within 5 degrees of
// 40.
TEST(Sensor, IsSetUpAtOpenAndReadsNear40Degrees) {
    use_boards("");
    for (const uint8_t n : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
        BoardLibrary lib(n == 0 ? "zandoe.dll" : n == 1 ? "zandom1.dll" : "zandom.dll");
        ModuleExports x(lib);
        uint8_t dev = n;
        ASSERT_EQ(lib.create(n), 0) << lib.error();
        const auto registers = Devices::sensor_registers(n);
        ASSERT_TRUE(registers);
        EXPECT_EQ((*registers)[0x0A], 7);
        EXPECT_EQ((*registers)[0x0D], 0x55);
        EXPECT_EQ((*registers)[0x22], 0x82);
        float pcb = 0, fpga = 0;
        EXPECT_EQ(x.GetPCBTemperature(&dev, &pcb), 0);
        EXPECT_EQ(x.GetFPGATemperature(&dev, &fpga), 0);
        EXPECT_NEAR(pcb, 40.0f, 5.0f);
        EXPECT_NEAR(fpga, 40.0f, 5.0f);
        lib.release(n);
    }
}

// Sensor.Present=0 takes the sensor off before the open, yet the open succeeds. Each read then
// fails with its own export name in the error, and the -273 sentinel shows that neither read wrote
// its output.
TEST(Sensor, MissingSensorFailsItsReadsButNotTheOpen) {
    use_boards(one_board("M1", "Sensor.Present=0\nFpgaTemperature=50.5\n"));
    BoardLibrary lib("zandom1.dll");
    ModuleExports x(lib);
    uint8_t n = 0;
    ASSERT_EQ(lib.create(n), 0) << lib.error();
    float degrees = -273.0f;
    EXPECT_EQ(x.GetPCBTemperature(&n, &degrees), 1);
    EXPECT_EQ(lib.error(), "GetPCBTemperature [0]: I2CStart: нет готовности шины I2C после записи\n");
    EXPECT_EQ(x.GetFPGATemperature(&n, &degrees), 1);
    EXPECT_EQ(lib.error(), "GetFPGATemperature [0]: I2CStart: нет готовности шины I2C после записи\n");
    EXPECT_EQ(degrees, -273.0f) << "not written";
    // Once the sensor is present, the FPGA reading follows the FpgaTemperature key, giving 50.5.
    ASSERT_TRUE(Devices::set_present(0, I2CDevice::Sensor, true));
    EXPECT_EQ(x.GetFPGATemperature(&n, &degrees), 0);
    EXPECT_EQ(degrees, 50.5f);
    lib.release(n);
}

// Holds the board model, the extra key lines and the version expected from GetInterfaceVersion.
struct InterfaceVersionCase {
    const char* model;
    const char* keys;
    uint32_t version;
};

void PrintTo(const InterfaceVersionCase& c, std::ostream* os) { *os << c.model << " " << c.keys; }

class InterfaceVersions : public ::testing::TestWithParam<InterfaceVersionCase> {};

TEST_P(InterfaceVersions, AreReported) {
    const InterfaceVersionCase& c = GetParam();
    use_boards(one_board(c.model, std::string(c.keys) + "\n"));
    BoardLibrary lib(zando_test::build_of(c.model));
    ModuleExports x(lib);
    uint8_t n = 0;
    ASSERT_EQ(lib.create(n), 0) << lib.error();
    uint32_t version = 0;
    EXPECT_EQ(x.GetInterfaceVersion(&n, &version), 0);
    EXPECT_EQ(version, c.version);
    lib.release(n);
}

// The defaults are 2 for E, 3 for M1 and 4 for M. An InterfaceVersion key replaces the default, up
// to 255.
INSTANTIATE_TEST_SUITE_P(Boards, InterfaceVersions,
                         ::testing::Values(InterfaceVersionCase{"E", "", 2},
                                           InterfaceVersionCase{"M1", "", 3},
                                           InterfaceVersionCase{"M", "", 4},
                                           InterfaceVersionCase{"M1", "InterfaceVersion=2", 2},
                                           InterfaceVersionCase{"M", "InterfaceVersion=255", 255}),
                         [](const auto& info) {
                             // Model plus expected version keeps every case name distinct.
                             return std::string(info.param.model) + "Version" + std::to_string(info.param.version);
                         });

}  // namespace

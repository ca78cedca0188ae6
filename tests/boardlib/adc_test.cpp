// ADCLoad and ADCLoadMulti end to end: the converter's identifier and speed grade read bit by
// bit through each of the two status registers, and the two set-up writes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "firmware_exports.h"
#include "module_exports.h"
#include "rivak/fpga_ports.h"

namespace {

using rivak::AdcOutput;
using rivak::AdcSettings;
using rivak::FpgaPorts;
using zando_test::BoardLibrary;
using zando_test::Build;
using zando_test::FirmwareExports;
using zando_test::kBuilds;
using zando_test::one_board;
using zando_test::use_boards;

// Selects which export a case calls: Dem24 calls ADCLoad, Dem384 calls ADCLoadMulti.
enum class Port { Dem24, Dem384 };

// One scenario: the simulated converter's presence, identifier, speed grade and which status
// register its output reaches, and what the export must return.
struct AdcCase {
    Port port;
    AdcSettings adc;
    int32_t result;
    const char* text;  // the module's text on failure
    uint32_t reads;    // read frames made (identifier, then speed grade)
};

// Per these rows only identifier 12 is accepted. A grade passes when its bits 3 and 4 give 0x00 or
// 0x08 (0xE7 gives 0x00) and fails at 0x10 or 0x18 (0x1F gives 0x18). A converter that is not
// found costs one read frame, a bad grade two.
const AdcCase kCases[] = {
    {Port::Dem24, {true, 12, 0x08, AdcOutput::Both}, 0, "", 2},
    {Port::Dem384, {true, 12, 0x08, AdcOutput::Both}, 0, "", 2},
    {Port::Dem24, {true, 12, 0x00, AdcOutput::Both}, 0, "", 2},
    {Port::Dem384, {true, 12, 0x07, AdcOutput::Both}, 0, "", 2},  // only bits 3 and 4 count
    {Port::Dem24, {true, 12, 0xE7, AdcOutput::Both}, 0, "", 2},
    {Port::Dem24, {true, 11, 0x08, AdcOutput::Both}, 2, "АЦП не найден", 1},
    {Port::Dem384, {true, 0x8C, 0x08, AdcOutput::Both}, 2, "АЦП не найден", 1},
    {Port::Dem24, {false, 12, 0x08, AdcOutput::Both}, 2, "АЦП не найден", 1},
    {Port::Dem24, {true, 12, 0x10, AdcOutput::Both}, 2, "Неверная скорость АЦП", 2},
    {Port::Dem384, {true, 12, 0x10, AdcOutput::Both}, 2, "Неверная скорость АЦП", 2},
    {Port::Dem24, {true, 12, 0x18, AdcOutput::Both}, 2, "Неверная скорость АЦП", 2},
    {Port::Dem384, {true, 12, 0x1F, AdcOutput::Both}, 2, "Неверная скорость АЦП", 2},
    // The serial output wired to one status register only: the other finds no converter.
    {Port::Dem24, {true, 12, 0x08, AdcOutput::Dem384}, 2, "АЦП не найден", 1},
    {Port::Dem384, {true, 12, 0x08, AdcOutput::Dem384}, 0, "", 2},
    {Port::Dem24, {true, 12, 0x08, AdcOutput::Dem24}, 0, "", 2},
    {Port::Dem384, {true, 12, 0x08, AdcOutput::Dem24}, 2, "АЦП не найден", 1},
};

struct Param {
    Build build;
    AdcCase adc;
};

// Gives gtest readable parameter values in failure messages instead of raw bytes.
void PrintTo(const Param& p, std::ostream* os) {
    *os << p.build.model << (p.adc.port == Port::Dem24 ? " ADCLoad" : " ADCLoadMulti") << " id "
        << int(p.adc.adc.id) << " grade " << int(p.adc.adc.grade) << " output " << int(p.adc.adc.output)
        << " present " << p.adc.adc.present;
}

// Every build crossed with every case, so each case runs against each library in kBuilds.
std::vector<Param> params() {
    std::vector<Param> out;
    for (const Build& b : kBuilds)
        for (const AdcCase& c : kCases) out.push_back({b, c});
    return out;
}

class AdcSetUp : public ::testing::TestWithParam<Param> {};

TEST_P(AdcSetUp, ChecksIdentifierAndSpeedThenWritesTheTwoRegisters) {
    const Build& b = GetParam().build;
    const AdcCase& c = GetParam().adc;
    use_boards("");
    BoardLibrary lib(b.file);
    FirmwareExports x(lib);
    uint8_t n = b.board;
    ASSERT_EQ(lib.create(n), 0) << lib.error();
    ASSERT_TRUE(FpgaPorts::set_adc(n, c.adc));

    // Counters taken just before the call, so only the export's own driver accesses are compared.
    const uint32_t reads = zando_test::driver_reads(n), writes = zando_test::driver_writes(n);
    const bool multi = c.port == Port::Dem384;
    EXPECT_EQ(multi ? x.ADCLoadMulti(&n) : x.ADCLoad(&n), c.result);
    const auto adc = FpgaPorts::adc(n);
    ASSERT_TRUE(adc);
    // One reset in every case, the failing ones included.
    EXPECT_EQ(adc->resets, 1u);
    EXPECT_EQ(adc->reads, c.reads);
    EXPECT_EQ(adc->malformed, 0u);
    EXPECT_EQ(zando_test::driver_reads(n) - reads, 8 * c.reads);  // the status register only in read frames
    if (c.result == 0) {
        // 35 accesses for each read, 26 for each write, 2 for the reset pulse.
        EXPECT_EQ(zando_test::driver_reads(n) - reads + zando_test::driver_writes(n) - writes, 124u);
        EXPECT_EQ(adc->writes[0x14], 1u);
        EXPECT_EQ(adc->value[0x14], 1u);
        EXPECT_EQ(adc->writes[0xFF], 1u);
        EXPECT_EQ(adc->value[0xFF], 1u);
    } else {
        const std::string name = multi ? "ADCLoadMulti" : "ADCLoad";
        // The module's error text names the export and the board number, then the case's text and
        // a line end.
        EXPECT_EQ(lib.error(), name + " [" + std::to_string(n) + "]: " + c.text + "\n");
        EXPECT_EQ(adc->writes[0x14] + adc->writes[0xFF], 0u);  // nothing written to the converter
    }
    lib.release(n);
}

INSTANTIATE_TEST_SUITE_P(Builds, AdcSetUp, ::testing::ValuesIn(params()));

// The converter comes from board-file keys instead of set_adc: identifier 0x0C (12), grade 0x18,
// output reaching the Dem384 register only.
TEST(AdcKeys, TheConverterFromTheBoardFile) {
    use_boards(one_board("M", "ADC.Id=0x0C\nADC.Grade=0x18\nADC.Output=Dem384\n"));
    BoardLibrary lib("zandom.dll");
    FirmwareExports x(lib);
    uint8_t n = 0;
    ASSERT_EQ(lib.create(n), 0) << lib.error();
    // ADCLoad reads the Dem24 register, which this output does not reach, so no converter is
    // found.
    EXPECT_EQ(x.ADCLoad(&n), 2);
    EXPECT_EQ(lib.error(), "ADCLoad [0]: АЦП не найден\n");
    // ADCLoadMulti sees identifier 12, but grade 0x18 fails like the 0x18 table row.
    EXPECT_EQ(x.ADCLoadMulti(&n), 2);
    EXPECT_EQ(lib.error(), "ADCLoadMulti [0]: Неверная скорость АЦП\n");
    lib.release(n);
}

}  // namespace

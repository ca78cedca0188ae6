// Which convertor a board gets: the kind from the interface version and the convertor flag, then
// type 3 or 4 from the convertor EEPROM's version; and what the convertor exports tell.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "module_exports.h"
#include "rivak/devices.h"

namespace {

using rivak::Devices;
using zando_test::BoardLibrary;
using zando_test::ModuleExports;
using zando_test::one_board;
using zando_test::read_text;
using zando_test::use_boards;

// One board setup, given as key lines that are joined with newlines, together with the convertor
// outcome the open must reach.
struct Kind {
    const char* name;
    const char* model;
    const char* keys;
    int lc_type;              // -1: the open fails, "L-convertor <kind> is not supported"
    int kind;                 // for the failure text
    bool fractional;          // the type-4 synthesizer was initialised
};

// Each row's name states the rule it checks. In "EVersion2IsTakenForType3", the EEPROM version 2
// overrides ConvertorType=4: the result is LC type 1 with no fractional set-up. The last three
// rows are interface versions whose convertor kind the open refuses.
const Kind kKinds[] = {
    {"EFlagClearIsType2", "E", "ConvertorType=2", 0, 2, false},
    {"EFlagSetVersion2IsType3", "E", "ConvertorType=3\nConvertorVersion=2", 1, 3, false},
    {"EVersion2IsTakenForType3", "E", "ConvertorType=4\nConvertorVersion=2", 1, 3, false},
    {"EFlagSetVersion7IsType3", "E", "ConvertorType=3\nConvertorVersion=7", 1, 3, false},
    {"EType4", "E", "ConvertorType=4", 1, 3, true},
    {"M1Version3FlagSetType4", "M1", "InterfaceVersion=3\nConvertorType=4", 1, 3, true},
    {"M1Version2FlagClear", "M1", "InterfaceVersion=2\nConvertorType=2", 0, 2, false},
    {"MVersion4FlagClear", "M", "ConvertorType=2", 0, 2, false},
    {"MVersion4FlagSetVersion2", "M", "ConvertorType=3", 1, 3, false},
    {"MVersion1FlagSetKind0", "M", "InterfaceVersion=1\nConvertorFlag=1", -1, 0, false},
    {"MVersion1FlagClearKind1", "M", "InterfaceVersion=1\nConvertorFlag=0", -1, 1, false},
    {"M1Version0FlagClearKind1", "M1", "InterfaceVersion=0\nConvertorType=2", -1, 1, false},
};

// Lets gtest print a failing parameter by its row name instead of its raw bytes.
void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

class ConvertorKinds : public ::testing::TestWithParam<Kind> {};

TEST_P(ConvertorKinds, ChooseTheConvertor) {
    const Kind& k = GetParam();
    // The added newline ends the last key line, so it is read like the others.
    use_boards(one_board(k.model, std::string(k.keys) + "\n"));
    BoardLibrary lib(zando_test::build_of(k.model));
    ModuleExports x(lib);
    uint8_t n = 0;
    // 9 is a sentinel. The failing path checks that the export leaves it untouched.
    uint8_t lc_type = 9;
    if (k.lc_type < 0) {
        // The open fails with 1 but still leaves a context on device 0, so the export below finds
        // a context without modules and gives the null-object text.
        EXPECT_EQ(lib.create(n), 1);
        EXPECT_EQ(lib.error(), "L-convertor " + std::to_string(k.kind) + " is not supported\n");
        EXPECT_EQ(x.GetLConvertorType(&n, &lc_type), -1);
        EXPECT_EQ(lib.error(), "GetLConvertorType [0]: NULL-объект или NULL-параметр\n");
        EXPECT_EQ(lc_type, 9);
    } else {
        ASSERT_EQ(lib.create(n), 0) << lib.error();
        EXPECT_EQ(x.GetLConvertorType(&n, &lc_type), 0);
        EXPECT_EQ(lc_type, k.lc_type);
    }
    // The synthesizer record exists whether or not it was used. The branches check either the full
    // set-up sequence or that it was never touched.
    const auto fractional = Devices::fractional(n);
    ASSERT_TRUE(fractional);
    if (k.fractional) {
        // InitFractional(0): selected once, every register written, the last set-up word in place.
        EXPECT_EQ(fractional->selects, 1u);
        EXPECT_EQ(fractional->value[2], 1u);
        EXPECT_EQ(fractional->value[6], 0x2003CAu);
        EXPECT_EQ(fractional->value[9], 0x3FFFu);
        EXPECT_EQ(fractional->value[5], 0u);
        EXPECT_EQ(fractional->writes[5], 5u);
        EXPECT_EQ(fractional->value[3], 100u);
        EXPECT_EQ(fractional->value[8], 0xC1BEFFu);
        EXPECT_EQ(fractional->value[11], 0x78061u);
        EXPECT_EQ(fractional->value[15], 0x81u);
    } else {
        // No chip select and no write to register 15, the last one the set-up reaches.
        EXPECT_EQ(fractional->selects, 0u);
        EXPECT_EQ(fractional->writes[15], 0u);
    }
    lib.release(n);
}

INSTANTIATE_TEST_SUITE_P(Boards, ConvertorKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// A type-2 convertor has no serial number and version: refused before the bus is touched.
TEST(Type2Convertor, HasNoSerialNumberOrVersion) {
    // With no keys, board 1 of the M1 build has a type-2 convertor, as the checks below require.
    use_boards("");
    BoardLibrary lib("zandom1.dll");
    ModuleExports x(lib);
    ASSERT_EQ(lib.create(1), 0) << lib.error();
    // The bus start count is taken first. An unchanged count at the end shows that neither refusal
    // touched the bus.
    const uint32_t starts = Devices::i2c(1)->starts;
    const auto serial = read_text(x.GetLConvertorSerialNumber, 1);
    // -2 marks an unsupported convertor, apart from the -1 of a missing object. The "untouched"
    // text shows that nothing was written to the caller's buffer.
    EXPECT_EQ(serial.result, -2);
    EXPECT_EQ(serial.text, "untouched");
    EXPECT_EQ(lib.error(), "GetLConvertorSerialNumber [1]: Getting SN is not supported in that L-convertor\n");
    const auto version = read_text(x.GetLConvertorVersion, 1);
    EXPECT_EQ(version.result, -2);
    EXPECT_EQ(version.text, "untouched");
    EXPECT_EQ(lib.error(), "GetLConvertorVersion [1]: Version is not supported in that L-convertor\n");
    EXPECT_EQ(Devices::i2c(1)->starts, starts);
    lib.release(1);
}

}  // namespace

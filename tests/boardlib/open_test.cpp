// The device open past the access step: interface module, EEPROMs, sampling-clock synthesizer,
// convertor identification and initialisation, sensor; end to end through each build's exports,
// libtervio and the simulated boards.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

#include "module_exports.h"
#include "rivak/board.h"
#include "rivak/devices.h"

namespace {

using rivak::Call;
using rivak::Control;
using rivak::Devices;
using zando_test::BoardLibrary;
using zando_test::ModuleExports;
using zando_test::one_board;
using zando_test::use_boards;

// One build's default board and what it reports once opened: interface version, convertor type,
// and the S control word the simulated synthesizer received.
struct DefaultBoard {
    const char* file;
    uint8_t board;
    uint32_t interface_version;
    uint8_t lc_type;
    uint32_t s_control;  // the S control word as the board took it
};

// Each build opens a different board number, which lets
// AllOpenInOneProcessWithDistinctSerialNumbers open all three in one process. The two builds with
// convertor type 1 are the ones whose convertor serial number is read there.
const DefaultBoard kDefaultBoards[] = {
    {"zandoe.dll", 0, 2, 1, 0x93120},   // type 3 convertor; model E sends its control word altered
    {"zandom1.dll", 1, 3, 0, 0x931A0},  // type 2
    {"zandom.dll", 2, 4, 1, 0x931A0},   // type 4
};

// Names each case by its build file in test output.
void PrintTo(const DefaultBoard& b, std::ostream* os) { *os << b.file; }

// lib is declared before x, so x binds its exports from an already loaded build. The empty board
// description set by SetUp gives the default boards.
class DefaultBoardOpen : public ::testing::TestWithParam<DefaultBoard> {
protected:
    void SetUp() override { use_boards(""); }
    BoardLibrary lib{GetParam().file};
    ModuleExports x{lib};
};

TEST_P(DefaultBoardOpen, OpensAndReportsItsParts) {
    const DefaultBoard& b = GetParam();
    uint8_t n = b.board;
    ASSERT_EQ(lib.create(n), 0) << lib.error();
    EXPECT_EQ(lib.error(), "");

    uint32_t version = 0;
    EXPECT_EQ(x.GetInterfaceVersion(&n, &version), 0);
    EXPECT_EQ(version, b.interface_version);
    // Starts at 9, a value no build reports, so an export that returned 0 without writing cannot
    // pass.
    uint8_t lc_type = 9;
    EXPECT_EQ(x.GetLConvertorType(&n, &lc_type), 0);
    EXPECT_EQ(lc_type, b.lc_type);

    const auto s = Devices::s_synthesizer(n);
    ASSERT_TRUE(s);
    // The R word is the same for all three builds; only the control word differs, as
    // kDefaultBoards records.
    EXPECT_EQ(s->r, 0x20000Du);
    EXPECT_EQ(s->control, b.s_control);
    EXPECT_EQ(s->n, 0x400E02u) << "N = 112 for the ADC clock";
    EXPECT_EQ(s->malformed, 0u);
    EXPECT_TRUE(s->locked);

    // After release no access handle is left open. A second create then has to succeed, showing
    // release leaves no state that blocks a new open.
    lib.release(n);
    EXPECT_EQ(Control::open_handles(n), 0u);
    EXPECT_EQ(lib.create(n), 0) << "a released board opens again: " << lib.error();
    lib.release(n);
}

// Case names are the file up to its first dot, so "zandom1.dll" gives "zandom1".
INSTANTIATE_TEST_SUITE_P(Builds, DefaultBoardOpen, ::testing::ValuesIn(kDefaultBoards),
                         [](const auto& info) { return std::string(info.param.file).substr(0, std::string(info.param.file).find('.')); });

TEST(DefaultBoards, AllOpenInOneProcessWithDistinctSerialNumbers) {
    use_boards("");
    std::set<std::string> serials;
    for (const DefaultBoard& b : kDefaultBoards) {
        BoardLibrary lib(b.file);
        ModuleExports x(lib);
        ASSERT_EQ(lib.create(b.board), 0) << b.file << ": " << lib.error();
        const auto module = zando_test::read_text(x.GetModuleSerialNumber, b.board);
        EXPECT_EQ(module.result, 0);
        // Each module serial number is ten characters long.
        EXPECT_EQ(module.text.size(), 10u) << module.text;
        serials.insert(module.text);
        if (b.lc_type == 1) {
            const auto convertor = zando_test::read_text(x.GetLConvertorSerialNumber, b.board);
            EXPECT_EQ(convertor.result, 0);
            serials.insert(convertor.text);
        }
        lib.release(b.board);
    }
    // Three module serials plus convertor serials from the two boards with lc_type 1 make five. A
    // set of five therefore means no two numbers repeat.
    EXPECT_EQ(serials.size(), 5u) << "three module and two convertor serial numbers";
}

// The prescaler is programmed once per process: the second board's bus works with what its
// controller holds from power-on, whatever that is.
TEST(SecondBoard, UsesThePrescalerItsBusHolds) {
    // A second model E board in slot 6, whose simulated I2C controller holds prescaler 40 from
    // power-on.
    use_boards(one_board("E") + "[Board1]\nModel=E\nSlot=6\nI2C.Prescaler=40\n");
    BoardLibrary lib("zandoe.dll");
    ModuleExports x(lib);
    ASSERT_EQ(lib.create(0), 0) << lib.error();
    ASSERT_EQ(lib.create(1), 0) << lib.error();
    const uint32_t prescale_index = 0x1000 + 8;  // serial bank of model E, byte offset 32
    // Only board 0's bus gets the prescaler, written once, with 82.
    EXPECT_EQ(Control::board(0)->bus().write_count(prescale_index), 1u);
    EXPECT_EQ(Control::board(0)->bus().written(prescale_index), 82u) << "100 kHz from 33 MHz";
    // Board 1's controller is never written; the 40 it held is still there and its bus is enabled.
    EXPECT_EQ(Control::board(1)->bus().write_count(prescale_index), 0u);
    EXPECT_EQ(Devices::i2c(1)->prescaler, 40u);
    EXPECT_TRUE(Devices::i2c(1)->enabled);

    lib.release(0);
    lib.release(1);
    // Board 1 is opened alone once both are released. Its bus still gets no prescaler write, and a
    // serial read through the power-on value still succeeds.
    ASSERT_EQ(lib.create(1), 0) << "nor after the first board is gone: " << lib.error();
    EXPECT_EQ(Control::board(1)->bus().write_count(prescale_index), 0u);
    const auto serial = zando_test::read_text(x.GetModuleSerialNumber, 1);
    EXPECT_EQ(serial.result, 0);
    EXPECT_EQ(serial.text, "0018230006");
    lib.release(1);
}

// What a failed open leaves: the access open after a synthesizer failure (nothing but the
// interface module, the EEPROMs and the synthesizer built), closed again after a convertor
// failure.
struct OpenFailure {
    const char* name;
    const char* model;
    const char* keys;
    const char* text;
    bool access_kept;
    int lc_type;  // -1: no convertor object was built
};

// The five synthesizer cases keep the access open and build no convertor. Every identification and
// initialisation case closes the access again. Initialisation failures still leave a convertor
// object, whose type the test reads back; identification and "not supported" failures leave none.
const OpenFailure kOpenFailures[] = {
    {"SynthRefusesR", "E", "SSynth.Fault=RefusesR",
     "Ошибка загрузки S-синтезатора: REF Синтезатор не готов, 0x0020000D", true, -1},
    {"SynthRefusesControl", "E", "SSynth.Fault=RefusesControl",
     "Ошибка загрузки S-синтезатора: FN Синтезатор не готов, 0x00093120", true, -1},
    {"SynthRefusesN", "E", "SSynth.Fault=RefusesN",
     "Ошибка загрузки S-синтезатора: VCO Синтезатор не готов, 0x00400E02", true, -1},
    {"SynthNeverLocks", "E", "SSynth.Fault=NeverLocks",
     "Ошибка загрузки S-синтезатора: Нет синхронизации синтезатора частоты дискретизации, 0x80400E02", true, -1},
    {"SynthLocksTooLate", "E", "SSynth.LockTime=6000",
     "Ошибка загрузки S-синтезатора: Нет синхронизации синтезатора частоты дискретизации, 0x80400E02", true, -1},
    {"IdentifyNoAcknowledge", "E", "ConvertorEeprom.Present=0",
     "Failed to identify L-convertor: I2CStart: нет готовности шины I2C после записи\n", false, -1},
    {"IdentifyBusStuckBusy", "E", "I2C.Fault=StuckBusy",
     "Failed to identify L-convertor: I2CStart: нет готовности шины I2C\n", false, -1},
    {"IdentifyCommandHangs", "M", "I2C.Fault=CommandHangs",
     "Failed to identify L-convertor: I2CStart: нет ответа шины I2C\n", false, -1},
    {"Type2TableUnreadable", "M1", "ConvertorEeprom.Present=0",
     "Error initializing L-convertor: error getting preselector control voltage index 0/25  presId 2. "
     "I2CStart: нет готовности шины I2C после записи\n\n",
     false, 0},
    {"LimitsUnreadable", "M", "ModuleEeprom.Present=0",
     "Error initializing L-convertor: I2CStart: нет готовности шины I2C после записи\n", false, 1},
    {"MaximumNotWritten", "E", "PreselectorMax1=0xFFFF",
     "Error initializing L-convertor: максимальное напряжение преселектора не записано\n", false, 1},
    {"SecondBandMaximumNotWritten", "M1", "PreselectorMax2=0xFFFF",
     "Error initializing L-convertor: максимальное напряжение преселектора не записано\n", false, 0},
    {"NoConvertorFound", "M1", "InterfaceVersion=1\nConvertorFlag=1", "L-convertor 0 is not supported\n", false, -1},
    {"ConvertorNotSupported", "M", "InterfaceVersion=0\nConvertorFlag=0", "L-convertor 1 is not supported\n", false, -1},
};

// Names each case by its `name` field in test output.
void PrintTo(const OpenFailure& f, std::ostream* os) { *os << f.name; }

class OpenFailures : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(OpenFailures, ReportTheirTextAndLeaveTheirState) {
    const OpenFailure& f = GetParam();
    // The keys are appended to a one-board description of the given model, ended with a line end.
    use_boards(one_board(f.model, std::string(f.keys) + "\n"));
    BoardLibrary lib(zando_test::build_of(f.model));
    ModuleExports x(lib);
    uint8_t n = 0;
    // Create is called twice; the second call is expected to find the failed context and report
    // the same text without another open.
    EXPECT_EQ(lib.create(n), 1);
    EXPECT_EQ(lib.error(), f.text);
    EXPECT_EQ(lib.create(n), 1) << "the failed context stays";
    EXPECT_EQ(lib.error(), f.text);

    EXPECT_EQ(Control::open_handles(n), f.access_kept ? 1u : 0u);
    TPortIO io{0, 0};
    // devinp answers 0 while the access stays open, and 2 once it has been closed.
    EXPECT_EQ(lib.devinp(&n, &io), f.access_kept ? 0 : 2);
    // Starts at 7 so that a refused call with no convertor object, expected to return -1, shows it
    // wrote nothing.
    uint8_t lc_type = 7;
    EXPECT_EQ(x.GetLConvertorType(&n, &lc_type), f.lc_type < 0 ? -1 : 0);
    EXPECT_EQ(lc_type, f.lc_type < 0 ? 7 : f.lc_type);
    float degrees = 0;
    EXPECT_EQ(x.GetPCBTemperature(&n, &degrees), -1) << "the sensor comes after the convertor";
    uint32_t version = 0;
    EXPECT_EQ(x.GetInterfaceVersion(&n, &version), 0) << "built before everything";
    // The EEPROM objects stay; with the access closed again the bus is never ready.
    const auto serial = zando_test::read_text(x.GetModuleSerialNumber, n);
    // With the access kept, the EEPROM read succeeds. With it closed, the export returns 1, writes
    // "Н/Д" into the text and reports the bus not ready.
    if (f.access_kept) {
        EXPECT_EQ(serial.result, 0);
    } else {
        EXPECT_EQ(serial.result, 1);
        EXPECT_EQ(serial.text, "Н/Д");
        EXPECT_EQ(lib.error(), "GetModuleSerialNumber [0]: I2CStart: нет готовности шины I2C\n");
    }

    // Release closes the last handle. The single Close counted over the failed open and the
    // release together shows the device is closed only once.
    lib.release(n);
    EXPECT_EQ(Control::open_handles(n), 0u);
    EXPECT_EQ(Control::calls(n, Call::Close), 1u) << "the device is closed once";
}

// Case names come from the `name` field, as "SynthNeverLocks".
INSTANTIATE_TEST_SUITE_P(Steps, OpenFailures, ::testing::ValuesIn(kOpenFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// Model M1 addresses its module EEPROM by the interface version: 0xA2 below 4, else 0xA6.
struct EepromPlacement {
    // The interface version the board reports, where its module EEPROM answers, and whether create
    // is expected to succeed with that pair.
    int interface_version;
    const char* address;  // where the board has it; empty: where its generation puts it
    bool opens;
};

void PrintTo(const EepromPlacement& p, std::ostream* os) {
    *os << "version " << p.interface_version << " at " << (*p.address ? p.address : "its place");
}

class ModuleEepromAddress : public ::testing::TestWithParam<EepromPlacement> {};

// The address key is added only when one is given. Otherwise the simulated board keeps its EEPROM
// where its generation puts it. A wrong address makes the open fail at convertor initialisation.
TEST_P(ModuleEepromAddress, FollowsTheInterfaceVersion) {
    const EepromPlacement& p = GetParam();
    std::string keys = "InterfaceVersion=" + std::to_string(p.interface_version) + "\n";
    if (*p.address) keys += std::string("ModuleEeprom.Address=") + p.address + "\n";
    use_boards(one_board("M1", keys));
    BoardLibrary lib("zandom1.dll");
    ModuleExports x(lib);
    if (p.opens) {
        ASSERT_EQ(lib.create(0), 0) << lib.error();
        EXPECT_EQ(zando_test::read_text(x.GetModuleVersion, 0).text, "02");
    } else {
        EXPECT_EQ(lib.create(0), 1);
        EXPECT_EQ(lib.error(), "Error initializing L-convertor: I2CStart: нет готовности шины I2C после записи\n");
    }
    lib.release(0);
}

// Version 3 opens with the EEPROM at its default place or at 0xA2, and fails at 0xA6; version 2
// likewise fails at 0xA6. Version 4 opens at its default place or at 0xA6, and fails at 0xA2.
// Version 9 opens at 0xA6, since every version from 4 up uses 0xA6.
INSTANTIATE_TEST_SUITE_P(InterfaceVersions, ModuleEepromAddress,
                         ::testing::Values(EepromPlacement{3, "", true}, EepromPlacement{3, "0xA2", true},
                                           EepromPlacement{3, "0xA6", false}, EepromPlacement{2, "0xA6", false},
                                           EepromPlacement{4, "", true}, EepromPlacement{4, "0xA6", true},
                                           EepromPlacement{4, "0xA2", false}, EepromPlacement{9, "0xA6", true}),
                         [](const auto& info) {
                             // Case names join version and address, as {3, "0xA2"} to
                             // "Version3At0xA2". An empty address gives "Version3AtItsPlace".
                             const EepromPlacement& p = info.param;
                             return "Version" + std::to_string(p.interface_version) + "At" +
                                    (*p.address ? std::string(p.address) : std::string("ItsPlace"));
                         });

}  // namespace

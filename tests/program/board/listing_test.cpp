// The start menu's listing rule, the probe of one board, and the command line's device number.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "board/RunUnitDevices.h"
#include "board/RunUnitHWFunctions.h"
#include "board/ZandoHWClass.h"
#include "base/ProgramGlobals.h"
#include "board_holder.h"
#include "program_test_support.h"
#include "rivak/control.h"

using namespace prog;
using program_test::ProgramTest;
using rivak::Call;
using rivak::Control;

namespace {

// One row of the listing table; a model of 0 marks a path that must not be listed, and then the
// label is null and never read.
struct PathCase {
    const char* path;
    uint8_t model;  // 0: not listed
    const char* label;
};

// Each path may carry more than one model code (0016, 0018, 0019), and the expectations take the
// one nearest the end: "dev_0019&subsys_0018…" lists as model 18. Without the bbbb vendor, or
// without any model code, nothing is listed, an empty path included.
TEST(ProgramListing, LastMatchingModelCodeDecides) {
    const PathCase cases[] = {
        {R"(\\?\pci#ven_bbbb&dev_0018&subsys_00000000&rev_01#4&1a2b3c4d&0&0060#{guid})", 18, "ZANDO-E"},
        {R"(\\?\pci#ven_bbbb&dev_0019&subsys_00000000&rev_01#4&1a2b3c4d&0&0080#{guid})", 19, "ZANDO-M1"},
        {R"(\\?\pci#ven_bbbb&dev_0016&subsys_00000000&rev_01#4&1a2b3c4d&0&00a0#{guid})", 16, "ZANDO-M"},
        {R"(\\?\pci#ven_bbbb&dev_0018&subsys_00160000)", 16, "ZANDO-M"},   // 0016 wins over 0018
        {R"(\\?\pci#ven_bbbb&dev_0019&subsys_00180000)", 18, "ZANDO-E"},   // 0018 wins over 0019
        {R"(\\?\pci#ven_bbbb&dev_0019&subsys_00160000)", 16, "ZANDO-M"},
        {R"(\\?\pci#ven_aaaa&dev_0018&subsys_00160019)", 0, nullptr},      // no bbbb
        {R"(\\?\pci#ven_bbbb&dev_0017)", 0, nullptr},                     // no model code
        {"", 0, nullptr},
    };
    // An unlisted case only checks that nothing came back; ASSERT stops the test before an empty
    // optional would be dereferenced.
    for (const PathCase& c : cases) {
        const auto listed = ListedBoard(c.path);
        if (c.model == 0) {
            EXPECT_FALSE(listed.has_value()) << c.path;
            continue;
        }
        ASSERT_TRUE(listed.has_value()) << c.path;
        EXPECT_EQ(listed->Model, c.model) << c.path;
        EXPECT_STREQ(listed->Label, c.label);
    }
}

using ProgramProbe = ProgramTest;

// Probes each of the three boards of the test setup and checks the identity written into the
// DevsParams entry; the last check is the release the name promises, with no open handle left.
TEST_F(ProgramProbe, ReadsTheBoardsIdentityAndReleasesIt) {
    struct Case {
        uint8_t board, model;
        const char *serial, *column, *lcSerial, *lcVer;
        uint8_t lcType, decVersion;
    };
    // The serial column drops the serial's first two digits: "0018230003" shows as "18230003".
    // Board 1 expects LC type 0 with LC serial "N/A" and an empty LC version.
    const Case cases[] = {
        {0, kModelE, "0018230003", "18230003", "0030300051", "02", 1, 1},
        {1, kModelM1, "0019230004", "19230004", "N/A", "", 0, 1},
        {2, kModelM, "0016230005", "16230005", "0030400085", "03", 1, 127},
    };
    for (const Case& c : cases) {
        DevsParams entry;
        const TProbeResult probe = ProbeBoard(c.board, c.model, entry);
        EXPECT_TRUE(probe.Ready) << int(c.board);
        EXPECT_EQ(probe.SerialColumn, c.column);
        EXPECT_EQ(entry.DeviceNum, c.board);
        EXPECT_EQ(entry.DevType, c.model);
        EXPECT_EQ(entry.Serial, c.serial);
        EXPECT_EQ(entry.ModuleVersion, "02");
        EXPECT_EQ(entry.LCType, c.lcType);
        EXPECT_EQ(entry.DECVersion, c.decVersion);
        EXPECT_EQ(entry.LCSerial, c.lcSerial);
        EXPECT_EQ(entry.LCVer, c.lcVer);
        EXPECT_EQ(Control::open_handles(c.board), 0u);
    }
    // None of the three probes raises a message box.
    EXPECT_TRUE(dialogs.boxes.empty());
}

// An injected fault makes the first open of board 1 fail, so the probe is not ready and the serial
// stays empty; the second probe must open again and succeed.
TEST_F(ProgramProbe, AFailedOpenIsReleasedSoThatTheNextProbeOpensAgain) {
    Control::set_fault(1, Call::Open, {-1, 2, 1});  // the next open fails once
    DevsParams entry;
    EXPECT_FALSE(ProbeBoard(1, kModelM1, entry).Ready);
    EXPECT_EQ(entry.Serial, "");
    // Left in the library's table, the failed context would repeat its failure without opening.
    const TProbeResult again = ProbeBoard(1, kModelM1, entry);
    EXPECT_TRUE(again.Ready);
    // Two opens: the failed one and the retry; a kept failed context would leave the count at one.
    EXPECT_EQ(Control::calls(1, Call::Open), 2u);
    EXPECT_EQ(Control::open_handles(1), 0u);
}

// A board another program holds: the driver's exclusive open refuses the probe, so the start
// menu lists it busy and nothing else reaches it; opening it anyway fails with the library's open
// error; once the other program lets go it is ready again.
TEST_F(ProgramProbe, ABoardAnotherProgramHoldsIsBusyAndOpeningItAnywayFailsWithTheOpensError) {
    zando_test::BoardHolder holder(1);
    // answer() gives the holder's reply, printed when it could not take board 1.
    ASSERT_TRUE(holder.held()) << holder.answer();
    const struct {
        uint8_t board, model;
        bool ready;
    } cases[] = {{0, kModelE, true}, {1, kModelM1, false}, {2, kModelM, true}};
    // Boards 0 and 2 stay ready; for the held board 1 the probe is not ready, leaves both serials
    // empty and makes no read, write or mapping call on it.
    for (const auto& c : cases) {
        DevsParams entry;
        const TProbeResult probe = ProbeBoard(c.board, c.model, entry);
        EXPECT_EQ(probe.Ready, c.ready) << int(c.board);
        if (c.ready) continue;
        EXPECT_EQ(probe.SerialColumn, "");
        EXPECT_EQ(entry.Serial, "");
        for (const Call call : {Call::Read, Call::Write, Call::BarMap, Call::MemoryMap})
            EXPECT_EQ(Control::calls(c.board, call), 0u) << rivak::call_name(call);
    }
    // Opening anyway as the main window does: the model set, its library loaded, then Open, which
    // gives no board and a failure text carrying the library's open error.
    DeviceModel = kModelM1;
    LoadDeviceLibrary(kModelM1);
    TZandoHWClass::TOpening opening = TZandoHWClass::Open(1);
    EXPECT_EQ(opening.Board, nullptr);
    EXPECT_NE(opening.Failure.find("Could not open device 1; gle = 0005"), std::string::npos) << opening.Failure;
    uint8_t device = 1;
    // The instance is released after the failed open, and the test expects no dialog box from the
    // open or the release.
    Zando.ReleaseDeviceInstance(&device);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;

    // release() answers 0 when the holder lets go; board 1 then probes ready.
    EXPECT_EQ(holder.release(), 0);
    DevsParams entry;
    EXPECT_TRUE(ProbeBoard(1, kModelM1, entry).Ready);
}

// A module serial of all ones, read as signed 32 bits, is -1: the entry pads it to ten digits
// after the sign, "-0000000001", and the column shows "-1".
TEST_F(ProgramProbe, NegativeSerialIsANumberToo) {
    UseBoards("[Board0]\nModel=E\nSlot=3\nModuleSerial=0xFFFFFFFF\n");
    DevsParams entry;
    const TProbeResult probe = ProbeBoard(0, kModelE, entry);
    EXPECT_TRUE(probe.Ready);
    EXPECT_EQ(entry.Serial, "-0000000001");
    EXPECT_EQ(probe.SerialColumn, "-1");
}

using ProgramCommandLineDevice = ProgramTest;

// Boards in order M, E, E, M1: number n picks the n-th board of that model and gives its place
// among all boards, so E's 0 and 1 give 1 and 2, M's 0 gives 0, M1's 0 gives 3; a number past that
// model's count gives nullopt.
TEST_F(ProgramCommandLineDevice, NumberCountsTheBoardsOfTheModelOnly) {
    UseBoards("[Board0]\nModel=M\nSlot=3\n[Board1]\nModel=E\nSlot=4\n[Board2]\nModel=E\nSlot=5\n"
              "[Board3]\nModel=M1\nSlot=6\n");
    EXPECT_EQ(CommandLineDeviceIndex(0, kModelE), std::optional<uint8_t>(1));
    EXPECT_EQ(CommandLineDeviceIndex(1, kModelE), std::optional<uint8_t>(2));
    EXPECT_EQ(CommandLineDeviceIndex(0, kModelM), std::optional<uint8_t>(0));
    EXPECT_EQ(CommandLineDeviceIndex(0, kModelM1), std::optional<uint8_t>(3));
    EXPECT_EQ(CommandLineDeviceIndex(2, kModelE), std::nullopt);  // past the boards of the model
    EXPECT_EQ(CommandLineDeviceIndex(1, kModelM), std::nullopt);
    EXPECT_EQ(CommandLineDeviceIndex(255, kModelE), std::nullopt);
}

}  // namespace

// The device table, error text, enumeration, bases and register access of every build, end to
// end through the exports, libtervio and the simulated driver.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "board_library.h"
#include "rivak/control.h"

using zando_test::BoardLibrary;
using rivak::Call;
using rivak::Control;

namespace {

// One library build, the board it opens by default, the FPGA bases and slot that board must
// report.
struct FrameBuild {
    const char* file;
    uint8_t board;  // default board of the build's model
    TFPGABases bases;
    uint32_t slot;
};

const FrameBuild kFrameBuilds[] = {
    {"zandoe.dll", 0, {0, 0x2000, 0x1000, 0x2800, 0x2880, 1}, 3},
    {"zandom1.dll", 1, {0, 0x1000, 0x800, 0x1800, 0x1880, 1}, 4},
    {"zandom.dll", 2, {0, 0x80, 0x180, 0x200, 0x280, 1}, 5},
};

void PrintTo(const FrameBuild& b, std::ostream* os) { *os << b.file; }

// lib is built with the fixture, before SetUp runs, so the library is loaded before the simulated
// driver is reset.
class DeviceFrame : public ::testing::TestWithParam<FrameBuild> {
protected:
    void SetUp() override { ASSERT_TRUE(Control::reload()); }
    BoardLibrary lib{GetParam().file};
};

TEST_P(DeviceFrame, ErrorTextIsEmptyUntilAFailureAndThenKept) {
    EXPECT_EQ(lib.error(), "");
    // The enumeration below counts three boards, so device 9 has no board.
    EXPECT_EQ(lib.create(9), 1);  // no board 9
    const std::string failure = lib.error();
    EXPECT_EQ(failure, "Отказ открытия устройства [9]: Could not open device 9; gle = 0002\n");
    EXPECT_EQ(lib.DeviceSupportedCount(), 3);
    TFPGABases bases{};
    uint8_t n = GetParam().board;
    // The result of this open is not checked. Only the error text that follows it matters.
    lib.create(n);
    TPortIO io{0x40, 0};
    lib.devinp(&n, &io);
    // Successful calls after the open's failure leave the latest failure's text.
    const std::string after_open = lib.error();
    EXPECT_EQ(lib.GetFPGABaseAddress(&n, &bases), 0);
    EXPECT_EQ(lib.devinp(&n, &io), 0);
    EXPECT_EQ(lib.error(), after_open);
    lib.release(n);
    // The failed context for device 9 stays until it is released.
    lib.release(9);
}

TEST_P(DeviceFrame, FailedContextRepeatsItsOutcomeUntilReleased) {
    const uint8_t n = GetParam().board;
    Control::set_fault(n, Call::MemoryMap, {5, 8, 1});
    EXPECT_EQ(lib.create(n), 1);
    const std::string text = lib.error();
    EXPECT_EQ(text, "Отказ маппирования памяти устройства [" + std::to_string(n) +
                        "]: MemoryMap: unable to map memory; gle = 0x00000008\n");
    // A second create on the failed context returns the stored outcome without opening again, so
    // Open is counted once.
    EXPECT_EQ(lib.create(n), 1);  // the same context, not opened again
    EXPECT_EQ(lib.error(), text);
    EXPECT_EQ(Control::calls(n, Call::Open), 1u);
    lib.release(n);
    EXPECT_EQ(Control::open_handles(n), 0u);
    // The first create stopped at MemoryMap. The second gets further, which is why BarMap has been
    // reached once while Open and MemoryMap have been reached twice.
    lib.create(n);  // opens the board anew; the fault was for one call only
    EXPECT_EQ(Control::calls(n, Call::Open), 2u);
    EXPECT_EQ(Control::calls(n, Call::MemoryMap), 2u);
    EXPECT_EQ(Control::calls(n, Call::BarMap), 1u);
    lib.release(n);
}

TEST_P(DeviceFrame, EachFailureOfTheAccessStep) {
    const uint8_t n = GetParam().board;
    const std::string num = std::to_string(n);
    struct Step {
        Call call;
        rivak::Fault fault;
        std::string text;
    };
    // The Open failure prints gle as four digits, while the mapping failures print 0x and eight
    // hex digits.
    const Step steps[] = {
        {Call::Open, {1, 5, -1}, "Отказ открытия устройства [" + num + "]: Could not open device " + num + "; gle = 0005\n"},
        {Call::MemoryMap, {7, 8, -1}, "Отказ маппирования памяти устройства [" + num + "]: MemoryMap: unable to map memory; gle = 0x00000008\n"},
        {Call::BarMap, {3, 31, -1}, "Отказ маппирования BAR устройства [" + num + "]: BARMap: unable to map BAR memory; gle = 0x0000001F\n"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        // Each step starts from a fresh driver, so the call counts below belong to that step
        // alone.
        ASSERT_TRUE(Control::reload());
        Control::set_fault(n, s.call, s.fault);
        EXPECT_EQ(lib.create(n), 1);
        EXPECT_EQ(lib.error(), s.text);
        // Register access is refused as not open only when the open itself failed.
        TPortIO io{0, 0};
        uint8_t dev = n;
        const int32_t r = lib.devinp(&dev, &io);
        if (s.call == Call::Open) {
            // Both cases return 2, but only a failed Open gives the "not open" text.
            EXPECT_EQ(r, 2);
            EXPECT_NE(lib.error().find("_devinp [" + num + "]: Не открыт доступ к устройству: Could not open device"),
                      std::string::npos)
                << lib.error();
        } else {
            EXPECT_EQ(r, 2) << "window not mapped";
        }
        lib.release(n);
        // Whatever the step got to is undone once, and a device never opened is never closed.
        EXPECT_EQ(Control::calls(n, Call::Close), s.call == Call::Open ? 0u : 1u);
        EXPECT_EQ(Control::calls(n, Call::MemoryUnmap), s.call == Call::BarMap ? 1u : 0u);
        EXPECT_EQ(Control::calls(n, Call::BarUnmap), 0u);
        EXPECT_EQ(Control::open_handles(n), 0u);
    }
}

TEST_P(DeviceFrame, ReleaseRetriesNothingTwiceAndIgnoresEmptySlots) {
    const uint8_t n = GetParam().board;
    // Releasing a slot that was never created, or one with no board, is silent and sets no error
    // text.
    lib.release(n);  // never created
    lib.release(77);
    EXPECT_EQ(lib.error(), "");
    lib.create(n);
    lib.release(n);
    // The second release finds the slot empty, so each undo call is counted once.
    lib.release(n);
    EXPECT_EQ(Control::calls(n, Call::Close), 1u);
    EXPECT_EQ(Control::calls(n, Call::MemoryUnmap), 1u);
    EXPECT_EQ(Control::calls(n, Call::BarUnmap), 1u);
}

TEST_P(DeviceFrame, BasesAreSetByTheFirstOpenPastTheAccessStep) {
    const FrameBuild& b = GetParam();
    uint8_t n = b.board;
    uint8_t other = 100;
    TFPGABases bases{};
    // The bases belong to the library, not to a device, so an empty slot such as 100 is asked.
    // Before any open sets them, the call fails, and this text has no trailing newline.
    EXPECT_EQ(lib.GetFPGABaseAddress(&other, &bases), -1);
    EXPECT_EQ(lib.error(), "GetFPGABaseAddress [100]: Базовые адреса ПЛИС не инициализированы");
    Control::set_fault(n, Call::BarMap, {1, 31, 1});
    // The BarMap fault stops this open inside the access step, which must not set the bases.
    lib.create(n);  // fails inside the access step: no bases yet
    lib.release(n);
    EXPECT_EQ(lib.GetFPGABaseAddress(&other, &bases), -1);
    lib.create(n);
    EXPECT_EQ(lib.GetFPGABaseAddress(&other, &bases), 0);  // any device number, even an empty slot
    EXPECT_EQ(bases.CtrlBase, b.bases.CtrlBase);
    EXPECT_EQ(bases.DemBase, b.bases.DemBase);
    EXPECT_EQ(bases.AuxBase, b.bases.AuxBase);
    EXPECT_EQ(bases.DecBase, b.bases.DecBase);
    EXPECT_EQ(bases.Dec2Base, b.bases.Dec2Base);
    EXPECT_EQ(bases.BasesValid, 1u);
    lib.release(n);
    EXPECT_EQ(lib.GetFPGABaseAddress(&other, &bases), 0);  // they stay set
    EXPECT_EQ(lib.GetFPGABaseAddress(&other, nullptr), -1);
}

TEST_P(DeviceFrame, RegisterAccessCodesAndTexts) {
    const FrameBuild& b = GetParam();
    uint8_t n = b.board;
    const std::string num = std::to_string(n);
    TPortIO io{0, 0};
    // Result codes: 1 for an empty slot or null record, 3 for a refused address, 4 when the driver
    // refuses. The null-object texts have no newline.
    EXPECT_EQ(lib.devinp(&n, &io), 1);  // empty slot
    EXPECT_EQ(lib.error(), "_devinp [" + num + "]: NULL-объект или NULL-параметр");
    lib.create(n);
    // Counts the writes the open itself made, so only this test's writes are compared.
    const uint32_t opened_writes = Control::calls(n, Call::Write);  // the open's own
    EXPECT_EQ(lib.devoutp(&n, nullptr), 1);
    EXPECT_EQ(lib.error(), "_devoutp [" + num + "]: NULL-объект или NULL-параметр");

    const uint32_t dem = b.bases.DemBase * 4;
    // A demodulator register that no board model claims: it reads back what was written.
    io = {dem + 0x3F0, 0xA5A5F00Du};
    EXPECT_EQ(lib.devoutp(&n, &io), 0);
    TPortIO back{dem + 0x3F0, 0};
    EXPECT_EQ(lib.devinp(&n, &back), 0);
    EXPECT_EQ(back.Value, 0xA5A5F00Du);
    EXPECT_EQ(Control::calls(n, Call::Write), opened_writes + 1);

    // A misaligned address, one far past the window, and the last aligned word of the 32-bit
    // space. Each must be refused for both reading and writing.
    const uint32_t bad[] = {dem + 2, 0x10000000u, 0xFFFFFFFCu};
    for (uint32_t a : bad) {
        TPortIO wrong{a, 0};
        EXPECT_EQ(lib.devinp(&n, &wrong), 3) << a;
        EXPECT_NE(lib.error().find("_devinp [" + num + "]: ReadPort: register address"), std::string::npos);
        EXPECT_EQ(lib.devoutp(&n, &wrong), 3) << a;
        EXPECT_NE(lib.error().find("_devoutp [" + num + "]: WritePort: register address"), std::string::npos);
    }
    EXPECT_EQ(Control::calls(n, Call::Write), opened_writes + 1) << "refused addresses never reach the board";

    Control::set_fault(n, Call::Read, {1, 31, 1});
    // With the fault on the next Read, devinp returns 4 and the text carries the driver's refusal.
    EXPECT_EQ(lib.devinp(&n, &back), 4);
    EXPECT_NE(lib.error().find("refused by the driver"), std::string::npos) << lib.error();
    lib.release(n);
}

// A board that hands out a plain register window: the accesses land in its memory without the
// driver, and the window's path refuses what the driver's refuses, the memory and record untouched.
// Model E's open keeps its access open on plain memory (the others' opens fail and close it).
TEST(DeviceFramePlainWindow, AccessGoesToMemoryAndKeepsItsChecks) {
    ASSERT_TRUE(Control::reload());
    BoardLibrary lib{"zandoe.dll"};
    uint8_t n = 0;
    const std::string num = "0";
    // The board's register window is plain memory, so the library accesses it directly instead of
    // calling the driver.
    Control::set_window_mode(n, rivak::WindowMode::Memory);
    lib.create(n);  // plain memory is no board: the open fails after the access step
    const std::span<uint32_t> window = Control::board(n)->window();
    ASSERT_FALSE(window.empty()) << lib.error();
    const uint32_t reads = Control::calls(n, Call::Read);
    const uint32_t writes = Control::calls(n, Call::Write);
    // The byte address of the window's last word. A window of 1024 words gives 4092.
    const uint32_t last = static_cast<uint32_t>(window.size() - 1) * 4;

    TPortIO io{last, 0x5A5A0001u};
    EXPECT_EQ(lib.devoutp(&n, &io), 0) << lib.error();
    EXPECT_EQ(window.back(), 0x5A5A0001u);
    // Written straight into memory and read back through devinp at byte 4, which is word 1.
    window[1] = 0x1234u;
    TPortIO back{4, 0};
    EXPECT_EQ(lib.devinp(&n, &back), 0) << lib.error();
    EXPECT_EQ(back.Value, 0x1234u);

    const std::vector<uint32_t> before(window.begin(), window.end());
    // One word past the end, a misaligned address, and the top aligned word.
    for (uint32_t a : {last + 4, 6u, 0xFFFFFFFCu}) {
        TPortIO wrong{a, 0xDEADBEEFu};
        EXPECT_EQ(lib.devoutp(&n, &wrong), 3) << a;
        EXPECT_NE(lib.error().find("_devoutp [" + num + "]: WritePort: register address"), std::string::npos);
        EXPECT_EQ(lib.devinp(&n, &wrong), 3) << a;
        EXPECT_NE(lib.error().find("_devinp [" + num + "]: ReadPort: register address"), std::string::npos);
        EXPECT_EQ(wrong.Value, 0xDEADBEEFu) << "a refused read leaves the record";
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), window.begin())) << "refused writes never reach the window";
    // Neither counter moved, since every access here, accepted or refused, went to memory.
    EXPECT_EQ(Control::calls(n, Call::Read), reads);
    EXPECT_EQ(Control::calls(n, Call::Write), writes) << "the window's accesses never go through the driver";
    lib.release(n);
}

TEST_P(DeviceFrame, SlotNumberOfTheOpenedBoard) {
    uint8_t n = GetParam().board;
    // There is no context before the open, so the slot query fails with -1.
    EXPECT_EQ(lib.GetDeviceSlotID(&n), -1);
    lib.create(n);
    EXPECT_EQ(lib.GetDeviceSlotID(&n), static_cast<int32_t>(GetParam().slot));
    lib.release(n);
}

TEST_P(DeviceFrame, DeviceNumbersOutsideTheTableAreRefused) {
    // 128 is the first number past the table's 0 to 127.
    uint8_t n = 128;
    TPortIO io{0, 0};
    TFPGABases bases{};
    EXPECT_EQ(lib.create(128), 1);
    EXPECT_EQ(lib.error(), "CreateDeviceInstance [128]: номер устройства вне диапазона 0..127");
    // A null device pointer is refused with 1, like an out-of-range number. The two releases below
    // must simply return.
    EXPECT_EQ(lib.CreateDeviceInstance(nullptr), 1);
    EXPECT_EQ(lib.devinp(&n, &io), 1);
    EXPECT_EQ(lib.devoutp(&n, &io), 1);
    EXPECT_EQ(lib.devinp(nullptr, &io), 1);
    EXPECT_EQ(lib.GetDeviceSlotID(&n), -1);
    EXPECT_EQ(lib.GetFPGABaseAddress(&n, &bases), -1);
    lib.ReleaseDeviceInstance(&n);
    lib.ReleaseDeviceInstance(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Builds, DeviceFrame, ::testing::ValuesIn(kFrameBuilds),
                         [](const auto& info) { return std::string(info.param.file).substr(0, std::string(info.param.file).find('.')); });

TEST(DeviceEnumeration, PathsOfTheDefaultBoards) {
    ASSERT_TRUE(Control::reload());
    BoardLibrary lib("zandom.dll");
    EXPECT_EQ(lib.DeviceSupportedCount(), 3);
    const char* codes[] = {"dev_0018", "dev_0019", "dev_0016"};
    for (uint8_t i = 0; i < 3; ++i) {
        std::string path = lib.GetFullDeviceName(&i);
        // rfind from position 0 is a starts-with test on the prefix.
        EXPECT_EQ(path.rfind("\\\\?\\pci#ven_bbbb&", 0), 0u) << path;
        EXPECT_NE(path.find(codes[i]), std::string::npos) << path;
    }
    uint8_t past = 3;
    // A number past the last board gives an empty string, not a null pointer.
    ASSERT_NE(lib.GetFullDeviceName(&past), nullptr);
    EXPECT_STREQ(lib.GetFullDeviceName(&past), "");
    EXPECT_STREQ(lib.GetFullDeviceName(nullptr), "");
}

TEST(DeviceEnumeration, PathLengthLimitAndUnavailableSet) {
    ASSERT_TRUE(Control::reload());
    BoardLibrary lib("zandoe.dll");
    uint8_t first = 0;
    const std::string prefix = "\\\\?\\pci#ven_bbbb&dev_0018&";
    // The path fills exactly 259 characters, which fit with the terminator in 260 bytes.
    const std::string fits = prefix + std::string(259 - prefix.size(), 'x');
    Control::set_device_path(0, fits);
    EXPECT_EQ(lib.GetFullDeviceName(&first), fits);
    Control::set_device_path(0, fits + "y");  // 260 characters need a 261st byte
    EXPECT_STREQ(lib.GetFullDeviceName(&first), "");
    EXPECT_EQ(lib.DeviceSupportedCount(), 3) << "counted whether or not it can be named";
    // The sequence below shows the effect: the next two device queries fail, and the third
    // succeeds again.
    Control::fail_device_queries(2);
    EXPECT_EQ(lib.DeviceSupportedCount(), 0);
    uint8_t second = 1;
    EXPECT_STREQ(lib.GetFullDeviceName(&second), "");
    EXPECT_EQ(lib.DeviceSupportedCount(), 3);
    EXPECT_EQ(lib.error(), "") << "enumeration failures leave the error text alone";
}

TEST(ThreeBuilds, DoNotBindToEachOther) {
    ASSERT_TRUE(Control::reload());
    BoardLibrary e("zandoe.dll"), m1("zandom1.dll"), m("zandom.dll");
    // Different entry points show that the three builds were loaded as separate libraries, each
    // with its own error buffer.
    ASSERT_NE(e.CreateDeviceInstance, m1.CreateDeviceInstance);
    ASSERT_NE(e.GetErrorMessage(), m1.GetErrorMessage());
    ASSERT_NE(m1.GetErrorMessage(), m.GetErrorMessage());

    EXPECT_EQ(e.create(9), 1);
    EXPECT_NE(e.error(), "");
    EXPECT_EQ(m1.error(), "") << "each build keeps its own error text";
    EXPECT_EQ(m.error(), "");

    uint8_t zero = 0;
    TFPGABases bases{};
    // The M1 build opens board 0 with result 1. Its access step still succeeds, so M1's bases are
    // set.
    EXPECT_EQ(m1.create(0), 1);  // board 0 through the M1 build: access is open, M1's bases set
    EXPECT_EQ(m1.GetFPGABaseAddress(&zero, &bases), 0);
    EXPECT_EQ(bases.DemBase, 0x1000u);
    // The E build has opened nothing past the access step, so its bases are still unset.
    EXPECT_EQ(e.GetFPGABaseAddress(&zero, &bases), -1) << "the E build's bases are its own";
    TPortIO io{0, 0};
    EXPECT_EQ(e.devinp(&zero, &io), 1) << "the E build's slot 0 is empty";
    m1.release(0);
    // Device 9's failed context in the E build needs its own release.
    e.release(9);  // a failed context stays until released
}

TEST(AccessLibrary, MissingOutsideLibraryFailsTheOpen) {
    // A copy of the E build in a folder without libtervio: the access object cannot be made.
    const std::string dir = ::testing::TempDir() + "zando-no-tervio";
    // The shell makes the folder and copies the E build into it, and the test fails if the shell
    // command fails.
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "' && cp '" ZANDO_BIN_DIR "/libzandoe.so' '" + dir +
                           "/libzandoe.so'").c_str()),
              0);
    // Unloaded at the end: a later run of this test in the process copies the file again, and a
    // copy written over a loaded library would change the code under it.
    const std::unique_ptr<void, int (*)(void*)> copy(
        dlopen((dir + "/libzandoe.so").c_str(), RTLD_NOW | RTLD_LOCAL), &dlclose);
    ASSERT_NE(copy.get(), nullptr) << dlerror();
    void* anchor_lib = copy.get();
    // The symbols are taken from the copy itself, not through BoardLibrary, so the calls below run
    // the copy that lacks its access library.
    auto create = reinterpret_cast<int32_t (*)(uint8_t*)>(dlsym(anchor_lib, "CreateDeviceInstance"));
    auto release = reinterpret_cast<void (*)(uint8_t*)>(dlsym(anchor_lib, "ReleaseDeviceInstance"));
    auto message = reinterpret_cast<const char* (*)()>(dlsym(anchor_lib, "GetErrorMessage"));
    ASSERT_TRUE(create && release && message);
    uint8_t n = 0;
    EXPECT_EQ(create(&n), 1);
    EXPECT_STREQ(message(), "Error creating pModule");
    release(&n);
    // The access object was never made, so the simulated driver saw no Open for board 0.
    EXPECT_EQ(Control::calls(0, Call::Open), 0u);
}

}  // namespace

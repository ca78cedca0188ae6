// The start menu and the device-parameter window, offscreen, on the simulated boards.
#include <QtTest/QTest>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/AdminCheckUnit.h"
#include "app/DefaultDevice.h"
#include "base/ProgramGlobals.h"
#include "board/RunUnitHWFunctions.h"
#include "rivak/control.h"
#include "rivak/devices.h"
#include "window_test_support.h"

using namespace prog;
using program_test::ProgramWindowTest;
using rivak::Call;
using rivak::Control;

namespace {

// Expected cell backgrounds: lime and red mark the status cell of a Ready and a Busy board, while
// white and this caption colour mark cells 1 to 3 of an unchosen and of the chosen row.
const QColor kLime(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kGradientActiveCaption(185, 209, 234);
// Asked before a board whose status is Busy is connected; a No answer leaves the start menu open
// and opens nothing.
const char kBusyQuestion[] = "Any device is busy. Do you want to connect anyway?";

using ProgramStartMenu = ProgramWindowTest;

// Grid row r shows default board r-1, and row 0 is the header. The serial cell drops the leading
// zeros that DevArr keeps: board 2 is stored as "0016230005" and shown as "16230005".
TEST_F(ProgramStartMenu, ListsTheDefaultBoardsWithSerialNumbersAndReady) {
    run().show();
    EXPECT_EQ(run().windowTitle().toStdString(), "M.Е.М1 TDMA (1CH) start menu");
    ASSERT_EQ(grid()->rowCount(), 4);
    ASSERT_EQ(grid()->columnCount(), 5);
    const std::vector<std::string> header = {cell(0, 0), cell(0, 1), cell(0, 2), cell(0, 3), cell(0, 4)};
    EXPECT_EQ(header, (std::vector<std::string>{"Select", "Device number", "Board type", "Serial number", "Status"}));
    EXPECT_EQ(radio(0), nullptr);  // no radio button in the header row
    const char* const rows[3][4] = {{"0", "ZANDO-E", "18230003", "Ready"},
                                    {"1", "ZANDO-M1", "19230004", "Ready"},
                                    {"2", "ZANDO-M", "16230005", "Ready"}};
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 4; ++c) EXPECT_EQ(cell(r, c), rows[r - 1][c - 1]) << r << "," << c;
        EXPECT_EQ(background(r, 4), kLime);
        ASSERT_NE(radio(r), nullptr);
        EXPECT_FALSE(radio(r)->isChecked());
        // The serial column is read-only in the grid, as are the parameter window's fields.
        EXPECT_FALSE(grid()->item(r, 3)->flags() & Qt::ItemIsEditable);
    }
    EXPECT_EQ(grid()->columnWidth(0) >= 47 && grid()->columnWidth(4) >= 81, true);
    EXPECT_FALSE(control<QPushButton>(run(), "btnConnect")->isEnabled());
    EXPECT_EQ(control<QPushButton>(run(), "btnRescan")->text().toStdString(), "Rescan devices");
    EXPECT_EQ(control<QPushButton>(run(), "Button4")->text().toStdString(), "Exit");
    EXPECT_EQ(control<QCheckBox>(run(), "chbDefaultDev")->text().toStdString(), "Use selected device as default");
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    // The scan opens each board to read it and closes it again, so no handle is left open once the
    // menu is shown.
    for (uint32_t b = 0; b < 3; ++b) EXPECT_EQ(Control::open_handles(b), 0u) << b;  // probed and released
}

// A check that returns 0 means the rights are missing. The warning comes in Russian with a Russian
// title, and the scan still lists all three boards.
TEST_F(ProgramStartMenu, WithoutTheRightsItWarnsAndScansAnyway) {
    run().UserAdminCheck = [] { return 0; };
    run().show();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Недостаточно прав для запуска приложения.");
    EXPECT_EQ(dialogs.boxes[0].title, "Ошибка");  // the box in the language of its text
    EXPECT_EQ(dialogs.boxes[0].icon, TMsgIcon::Error);
    EXPECT_EQ(grid()->rowCount(), 4);
}

// The driver's run folder for one test; the variable is put back afterwards.
class RunFolderVariable {
public:
    // Saves the earlier value, if there is one, before pointing the variable at the folder; the
    // last argument 1 to setenv replaces an existing value.
    explicit RunFolderVariable(const std::filesystem::path& folder) {
        if (const char* was = std::getenv("ZANDO_SIM_RUN")) before_ = was;
        // Kept apart from before_ so that a variable that was set but empty is restored as set
        // rather than removed.
        had_ = std::getenv("ZANDO_SIM_RUN") != nullptr;
        ::setenv("ZANDO_SIM_RUN", folder.c_str(), 1);
    }
    // Puts back the earlier value, or removes the variable if it had none, so the next test runs
    // in the environment it started with.
    ~RunFolderVariable() {
        if (had_) {
            ::setenv("ZANDO_SIM_RUN", before_.c_str(), 1);
        } else {
            ::unsetenv("ZANDO_SIM_RUN");
        }
    }
    // Copying is deleted so that only one object restores the variable.
    RunFolderVariable(const RunFolderVariable&) = delete;
    RunFolderVariable& operator=(const RunFolderVariable&) = delete;

private:
    std::string before_;
    bool had_ = false;
};

// The run folders a user may or may not use. Root passes every permission bit, so the cases
// that hold for root too bar the driver by what the paths are, not by their modes.
enum class RunFolder { Usable, Missing, IsAFile, UnderAFile, LockFileIsAFolder, ReadOnly };

// One parameter set: the test-name suffix (see the naming lambda below), the kind of run folder,
// and whether the rights check is expected to pass with that folder.
struct RightsCase {
    const char* name;
    RunFolder folder;
    bool rights;
};

// Builds the run folder of the given kind under dir and returns the path to hand to the driver.
// For UnderAFile that path lies below a plain file, so no user can create it.
std::filesystem::path MakeRunFolder(const std::filesystem::path& dir, RunFolder kind) {
    const auto folder = dir / "run";
    switch (kind) {
        case RunFolder::Usable:
            std::filesystem::create_directories(folder);
            break;
        case RunFolder::Missing:
            break;  // made by the first open
        case RunFolder::IsAFile:
            std::ofstream(folder) << "not a folder\n";
            break;
        case RunFolder::UnderAFile:
            std::ofstream(folder) << "not a folder\n";
            return folder / "inner";
        // The variable is set only inside this block, and the caller sets it again afterwards.
        // Board b is opened with models[b], which follows the default boards' order E, M1, M.
        case RunFolder::LockFileIsAFolder: {
            // The opens make the lock files; then each one is replaced by a folder.
            const RunFolderVariable variable(folder);
            const uint8_t models[3] = {kModelE, kModelM1, kModelM};
            for (uint8_t b = 0; b < 3; ++b) {
                // The number is passed by pointer to a non-const value, so each board gets its own
                // copy instead of the loop counter.
                uint8_t n = b;
                EXPECT_EQ(LibCreateDeviceInstance(&n, models[b]), 0) << int{b};
                LibReleaseDeviceInstance(&n, models[b]);
            }
            int replaced = 0;
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                std::filesystem::remove(entry.path());
                std::filesystem::create_directory(entry.path());
                ++replaced;
            }
            // One entry per board is expected, so any other file in the folder would fail this
            // count.
            EXPECT_EQ(replaced, 3);
            break;
        }
        case RunFolder::ReadOnly:
            std::filesystem::create_directories(folder);
            // The owner may list and enter the folder but not write into it, so no lock file can
            // be made there except by root. That is why the test skips this case for root.
            std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
            break;
    }
    return folder;
}

// The window fixture combined with one RightsCase parameter.
class StartMenuRights : public ProgramWindowTest, public ::testing::WithParamInterface<RightsCase> {};

// The rights check, the warning and the board statuses must all agree with the case's expected
// rights, both on the first showing and on later ones.
TEST_P(StartMenuRights, WarnsExactlyWhenTheDriverCannotOpenTheBoards) {
    const RightsCase& c = GetParam();
    // Root ignores the folder's mode, so only this case would fail to bar the driver.
    if (c.folder == RunFolder::ReadOnly && ::geteuid() == 0) {
        GTEST_SKIP() << "root writes into a read-only folder; the other cases bar root as well";
    }
    const RunFolderVariable variable(MakeRunFolder(dir_, c.folder));
    // Unlike the stubbed check in the other tests, this one depends on the folder made above; the
    // next line confirms it agrees with c.rights before the menu's behaviour is checked.
    run().UserAdminCheck = IsUserAdmin;  // the driver is asked, through libtervio
    EXPECT_EQ(IsUserAdmin() != 0, c.rights);

    run().show();
    const std::vector<std::string> warning = {"Недостаточно прав для запуска приложения."};
    EXPECT_EQ(dialogs.texts(), c.rights ? std::vector<std::string>{} : warning);
    // The menu works on: the boards are listed, and each is ready exactly when it can be opened.
    ASSERT_EQ(grid()->rowCount(), 4);
    // Without the rights no board can be opened, so every row is Busy rather than Ready.
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(cell(r, 4), c.rights ? "Ready" : "Busy") << r;

    // Once per showing: a rescan does not warn again, showing the menu again does.
    click(run(), "btnRescan");
    // The counts are cumulative: a rescan adds no box (0 or 1), while hiding and showing the menu
    // adds one more (0 or 2).
    EXPECT_EQ(dialogs.boxes.size(), c.rights ? 0u : 1u);
    run().hide();
    run().show();
    EXPECT_EQ(dialogs.boxes.size(), c.rights ? 0u : 2u);
    // Gives the owner full rights back so the folder is writable again once the test ends.
    if (c.folder == RunFolder::ReadOnly) std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all);
}

// The lambda turns each case's name into the instance's suffix, for example
// RunFolders/StartMenuRights.WarnsExactlyWhenTheDriverCannotOpenTheBoards/ReadOnly.
INSTANTIATE_TEST_SUITE_P(RunFolders, StartMenuRights,
                         ::testing::Values(RightsCase{"Usable", RunFolder::Usable, true},
                                           RightsCase{"Missing", RunFolder::Missing, true},
                                           RightsCase{"IsAFile", RunFolder::IsAFile, false},
                                           RightsCase{"UnderAFile", RunFolder::UnderAFile, false},
                                           RightsCase{"LockFileIsAFolder", RunFolder::LockFileIsAFolder, false},
                                           RightsCase{"ReadOnly", RunFolder::ReadOnly, false}),
                         [](const ::testing::TestParamInfo<RightsCase>& info) { return std::string(info.param.name); });

// The fault is on board 1, which is grid row 2. Its open fails during the scan, so the row shows
// Busy on red with an empty serial. After the fault is cleared, a rescan probes the board again
// and shows it Ready with its serial.
TEST_F(ProgramStartMenu, FailingBoardShowsBusyAndRescanRecoversIt) {
    Control::set_fault(1, Call::Open, {-1, 2, -1});
    run().show();
    ASSERT_EQ(grid()->rowCount(), 4);
    EXPECT_EQ(cell(1, 4), "Ready");
    EXPECT_EQ(cell(2, 4), "Busy");
    EXPECT_EQ(background(2, 4), kRed);
    EXPECT_EQ(cell(2, 3), "");
    EXPECT_EQ(cell(3, 4), "Ready");
    EXPECT_TRUE(dialogs.boxes.empty());  // the scan does not show the library's texts

    Control::clear_faults(1);
    click(run(), "btnRescan");
    EXPECT_EQ(cell(2, 4), "Ready");
    EXPECT_EQ(background(2, 4), kLime);
    EXPECT_EQ(cell(2, 3), "19230004");
}

// A serial that is not a number makes the board Busy and shows an empty cell. DevArr keeps the
// placeholder text, and the other boards are unaffected.
TEST_F(ProgramStartMenu, BoardWhoseSerialIsNoNumberIsBusyAndReleased) {
    // Board 0 is open already, so the probe's open succeeds at once; its module EEPROM then goes
    // silent and the serial number stays the library's placeholder.
    uint8_t n = 0;
    ASSERT_EQ(LibCreateDeviceInstance(&n, kModelE), 0);
    ASSERT_TRUE(rivak::Devices::set_present(0, rivak::I2CDevice::ModuleEeprom, false));
    run().show();
    ASSERT_EQ(grid()->rowCount(), 4);
    EXPECT_EQ(run().DevArr[0].Serial, "Н/Д");
    EXPECT_EQ(cell(1, 3), "");
    EXPECT_EQ(cell(1, 4), "Busy");
    EXPECT_EQ(cell(2, 4), "Ready");
    EXPECT_EQ(Control::open_handles(0), 0u);  // released by the probe
    EXPECT_TRUE(dialogs.boxes.empty());
}

// The new set has one board, so the grid shrinks to two rows. Module serial 42 is stored padded to
// ten digits as "0000000042" and shown as "42". Entries 1 and 2 are emptied, so nothing is left
// from the three-board scan.
TEST_F(ProgramStartMenu, RescanClearsWhatTheLastScanFound) {
    run().show();
    ASSERT_EQ(run().DevArr[2].Serial, "0016230005");
    UseBoards("[Board0]\nModel=M1\nSlot=9\nModuleSerial=42\n");
    click(run(), "btnRescan");
    ASSERT_EQ(grid()->rowCount(), 2);
    EXPECT_EQ(cell(1, 3), "42");
    EXPECT_EQ(run().DevArr[0].Serial, "0000000042");
    EXPECT_EQ(run().DevArr[0].LCSerial, "N/A");
    EXPECT_EQ(run().DevArr[1].Serial, "");
    EXPECT_EQ(run().DevArr[2].Serial, "");
    EXPECT_EQ(run().DevArr[2].LCVer, "");
}

// Only the header row is left. Clicking Connect with no row chosen changes nothing: the button
// stays disabled and no main window opens.
TEST_F(ProgramStartMenu, NoBoardListsNothing) {
    UseNoBoards();
    run().show();
    EXPECT_EQ(grid()->rowCount(), 1);
    click(run(), "btnConnect");
    EXPECT_FALSE(control<QPushButton>(run(), "btnConnect")->isEnabled());
    EXPECT_FALSE(mainWindow().isVisible());
}

// The chosen row's cells 1 to 3 take the caption colour while its status cell keeps its lime.
// Choosing another row turns the previous row white and unchecks it. PrevSelectedRow holds the
// grid row (3), not the board index.
TEST_F(ProgramStartMenu, ChoosingARowHighlightsItAndEnablesConnect) {
    run().show();
    QTest::mouseClick(radio(2), Qt::LeftButton);
    EXPECT_TRUE(radio(2)->isChecked());
    EXPECT_TRUE(control<QPushButton>(run(), "btnConnect")->isEnabled());
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(background(2, c), kGradientActiveCaption) << c;
    EXPECT_EQ(background(2, 4), kLime);
    QTest::mouseClick(radio(3), Qt::LeftButton);
    EXPECT_FALSE(radio(2)->isChecked());
    for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(background(2, c), kWhite) << c;
        EXPECT_EQ(background(3, c), kGradientActiveCaption) << c;
    }
    EXPECT_EQ(run().PrevSelectedRow, 3);
}

// Grid row 2 is board 1 (model M1, slot 4). Connecting hides the menu, leaves the board open for
// the main window and writes the default device because the box is ticked. Closing the main window
// then releases the board and ends the program once with code 0.
TEST_F(ProgramStartMenu, ConnectOpensTheMainWindowForTheChosenBoard) {
    run().show();
    QTest::mouseClick(radio(2), Qt::LeftButton);
    control<QCheckBox>(run(), "chbDefaultDev")->setChecked(true);
    click(run(), "btnConnect");
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    EXPECT_TRUE(mainWindow().isVisible());
    EXPECT_FALSE(run().isVisible());
    EXPECT_EQ(DeviceModel, kModelM1);
    EXPECT_EQ(UseDefaultDevice, 1);
    EXPECT_EQ(mainWindow().DevNum, 1);
    EXPECT_EQ(mainWindow().SlotNum, 4);
    EXPECT_EQ(mainWindow().windowTitle().toStdString(), "ZANDO-M1 TDMA (1CH)  Dev.№ 1 / Slot № 4  v1.00");  // a first start: English
    EXPECT_EQ(Control::open_handles(1), 1u);
    // The ticked box keeps the board for the next start.
    const auto stored = ReadDefaultDevice(programDir());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->Model, kModelM1);
    EXPECT_EQ(stored->DevNum, 1);
    // The stored serial is the padded ten-digit form, not the grid's shortened one.
    EXPECT_EQ(stored->Serial, "0019230004");
    mainWindow().close();
    EXPECT_EQ(Control::open_handles(1), 0u);
    EXPECT_EQ(dialogs.terminations, std::vector<int>{0});  // the hidden start menu is not closed again
}

// Board 0 is made Busy through a failing open. After No, nothing changes and the only open is the
// scan's. After Yes, the main window tries the open, fails, reports it in two more boxes and ends
// with code 1.
TEST_F(ProgramStartMenu, ConnectAsksBeforeConnectingABusyBoard) {
    Control::set_fault(0, Call::Open, {-1, 2, -1});
    run().show();
    ASSERT_EQ(cell(1, 4), "Busy");
    QTest::mouseClick(radio(1), Qt::LeftButton);

    dialogs.answers = {TMsgAnswer::No};
    click(run(), "btnConnect");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, kBusyQuestion);
    // The start menu's English, title too, though no configuration has given a language yet.
    EXPECT_EQ(dialogs.boxes[0].title, "Error");
    EXPECT_EQ(dialogs.boxes[0].icon, TMsgIcon::Error);
    EXPECT_EQ(dialogs.boxes[0].buttons, TMsgButtons::YesNo);
    EXPECT_FALSE(mainWindow().isVisible());
    EXPECT_TRUE(run().isVisible());
    // The model is set only after the question is answered Yes: it is 0 here and kModelE
    // afterwards.
    EXPECT_EQ(DeviceModel, 0);
    EXPECT_EQ(Control::calls(0, Call::Open), 1u);  // the scan's only

    // Yes: the main window tries the board and reports that it cannot open it.
    dialogs.boxes.clear();
    dialogs.answers = {TMsgAnswer::Yes};
    click(run(), "btnConnect");
    EXPECT_EQ(DeviceModel, kModelE);
    EXPECT_FALSE(run().isVisible());
    ASSERT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_EQ(dialogs.boxes[0].text, kBusyQuestion);
    // In the language of the board's configuration, English without one; an open the driver
    // refused for another reason than access names no busy board.
    EXPECT_EQ(dialogs.boxes[1].text, "E52 Unable to open ZANDO device!");
    EXPECT_EQ(dialogs.boxes[1].title, "Error");
    EXPECT_EQ(dialogs.boxes[2].text, LibraryText(StaticBuildOf(kModelE)->GetErrorMessage()));
    EXPECT_FALSE(dialogs.boxes[2].text.empty());
    EXPECT_EQ(dialogs.terminations, std::vector<int>{1});
    // Two opens: the scan's and the main window's; the question itself opens nothing.
    EXPECT_EQ(Control::calls(0, Call::Open), 2u);
    // Neither ticked nor opened: nothing is kept for the next start.
    EXPECT_FALSE(ReadDefaultDevice(programDir()).has_value());
}

// Double-clicking the header row shows nothing. For a board row, SelectedDev is the row minus 1.
// The rows are visited from 3 down to 1 so that each field must be refreshed: row 2's empty LC
// version follows row 3's "03".
TEST_F(ProgramStartMenu, DoubleClickShowsTheBoardsParameters) {
    run().show();
    doubleClick(0, 2);  // the header row: nothing
    EXPECT_FALSE(devParam().isVisible());

    struct Expected {
        int row;
        const char *devNum, *serial, *decoder, *lcType, *lcSerial, *lcVer;
    };
    const Expected cases[] = {
        {3, "2", "0016230005", "M", "1", "0030400085", "03"},
        {2, "1", "0019230004", "M2", "0", "N/A", ""},
        {1, "0", "0018230003", "M2", "1", "0030300051", "02"},
    };
    for (const Expected& e : cases) {
        doubleClick(e.row, 2);
        ASSERT_TRUE(devParam().isVisible()) << e.row;
        EXPECT_EQ(run().SelectedDev, e.row - 1);
        EXPECT_EQ(devParam().windowTitle().toStdString(), "Device parameters");
        auto text = [&](const char* name) { return control<QLineEdit>(devParam(), name)->text().toStdString(); };
        EXPECT_EQ(text("edDevNum"), e.devNum);
        EXPECT_EQ(text("edDevSerial"), e.serial);
        EXPECT_EQ(text("edModuleVersion"), "02");
        EXPECT_EQ(text("edDecoderVersion"), e.decoder);
        EXPECT_EQ(text("edLCType"), e.lcType);
        EXPECT_EQ(text("edLCSerial"), e.lcSerial);
        EXPECT_EQ(text("edLCVer"), e.lcVer);
        EXPECT_TRUE(control<QLineEdit>(devParam(), "edDevSerial")->isReadOnly());
    }
    EXPECT_TRUE(devParam().windowFlags() & Qt::Tool);
}

// Module version 1 gives decoder M1, as version 2 of the default boards gives M2. Version 7 is
// shown padded to two digits.
TEST_F(ProgramStartMenu, DecoderVersionFollowsTheModuleVersion) {
    UseBoards("[Board0]\nModel=E\nSlot=3\nModuleVersion=1\n[Board1]\nModel=M1\nSlot=4\nModuleVersion=7\n");
    run().show();
    doubleClick(1, 1);
    EXPECT_EQ(control<QLineEdit>(devParam(), "edDecoderVersion")->text().toStdString(), "M1");
    doubleClick(2, 1);
    EXPECT_EQ(control<QLineEdit>(devParam(), "edDecoderVersion")->text().toStdString(), "M1");  // unknown: kept at 0
    EXPECT_EQ(control<QLineEdit>(devParam(), "edModuleVersion")->text().toStdString(), "07");
}

// Exit and a close each end the application with code 0, so two terminations are recorded.
TEST_F(ProgramStartMenu, ExitAndCloseEndTheApplication) {
    run().show();
    click(run(), "Button4");
    run().close();
    EXPECT_EQ(dialogs.terminations, (std::vector<int>{0, 0}));
}

}  // namespace

// The default board kept between runs: stored, read back, and judged as the start menu's scan
// judges a board (missing, busy, ready) on the simulated boards; the reason the start menu then
// shows, in the language of that board's configuration.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/DefaultDevice.h"
#include "base/ProgramGlobals.h"
#include "app/ProgramStartup.h"
#include "board/RunUnitDevices.h"
#include "program_test_support.h"
#include "rivak/control.h"
#include "text/StringsClassUnit.h"

using namespace prog;
using program_test::ProgramTest;
using rivak::Call;
using rivak::Control;

namespace {

using DefaultDevice = ProgramTest;

// The serial number the library gives for board `index`, as the start menu's probe reads it.
std::string SerialOf(uint8_t index, uint8_t model) {
    DevsParams entry;
    EXPECT_TRUE(ProbeBoard(index, model, entry).Ready);
    return entry.Serial;
}

TEST_F(DefaultDevice, StoredBoardReadsBackAndNoFileIsNoDefault) {
    uint8_t devNum = 7;
    std::string problem = "x";
    EXPECT_FALSE(ChooseDefaultDevice(&devNum, &problem));
    EXPECT_TRUE(problem.empty());
    EXPECT_EQ(devNum, 7);

    std::string error;
    ASSERT_TRUE(StoreDefaultDevice(programDir(), {kModelM, 2, "00012345"}, &error)) << error;
    const auto stored = ReadDefaultDevice(programDir());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->Model, kModelM);
    EXPECT_EQ(stored->DevNum, 2);
    EXPECT_EQ(stored->Serial, "00012345");

    // A file naming no board is no default.
    for (const char* text : {"[Device]\nModel=17\nDeviceNumber=0\n", "[Device]\nModel=18\nDeviceNumber=256\n",
                             "[Device]\nModel=18\n", "\x01\x02junk"}) {
        std::ofstream(DefaultDeviceFile(programDir()), std::ios::binary | std::ios::trunc) << text;
        EXPECT_FALSE(ReadDefaultDevice(programDir()).has_value()) << text;
    }
}

TEST_F(DefaultDevice, StoredBoardIsJudgedAsTheStartMenuListsIt) {
    // The default boards: 0 model E, 1 model M1, 2 model M.
    const std::string serial0 = SerialOf(0, kModelE);
    struct TCase {
        const char* what;
        TDefaultDevice stored;
        bool busy;  // another process holds board 0
        TDefaultState state;
    };
    const TCase cases[] = {
        {"ready", {kModelE, 0, serial0}, false, TDefaultState::Ready},
        {"ready without a serial", {kModelE, 0, ""}, false, TDefaultState::Ready},
        {"another model at the index", {kModelE, 1, ""}, false, TDefaultState::Missing},
        {"an index past the boards", {kModelE, 9, ""}, false, TDefaultState::Missing},
        {"another board at the index", {kModelE, 0, serial0 + "9"}, false, TDefaultState::Missing},
        {"busy", {kModelE, 0, serial0}, true, TDefaultState::Busy},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.busy) Control::set_fault(0, Call::Open, {-1, 2, -1});
        ASSERT_TRUE(StoreDefaultDevice(programDir(), c.stored, nullptr));
        EXPECT_EQ(CheckDefaultDevice(c.stored), c.state);
        DeviceModel = 0;
        DefaultDeviceStart = 0;
        uint8_t devNum = 0xEE;
        std::string problem;
        uint8_t language = 0xEE;
        const bool chosen = ChooseDefaultDevice(&devNum, &problem, &language);
        EXPECT_EQ(chosen, c.state == TDefaultState::Ready);
        if (chosen) {
            EXPECT_TRUE(problem.empty()) << problem;
            EXPECT_EQ(devNum, c.stored.DevNum);
            EXPECT_EQ(DeviceModel, kModelE);
            EXPECT_EQ(DefaultDeviceStart, 1);
        } else {
            // A first start's language: English.
            const int number = c.state == TDefaultState::Busy ? 263 : 262;
            EXPECT_EQ(problem.rfind(std::string(MessageText(kLangEnglish, number)) + "ZANDO-E, Device number " +
                                        std::to_string(c.stored.DevNum),
                                    0),
                      0u)
                << problem;
            EXPECT_NE(problem.find(DefaultDeviceFile(programDir())), std::string::npos) << problem;
            EXPECT_EQ(language, kLangEnglish);  // the language the box showing it is to speak
            EXPECT_EQ(devNum, 0xEE);
            EXPECT_EQ(DefaultDeviceStart, 0);
        }
        if (c.busy) Control::clear_faults(0);
        EXPECT_EQ(Control::open_handles(0), 0u);  // the probe released what it opened
    }

    // The reason in the language of the stored board's configuration.
    std::ofstream(programDir() + "Config9.ini") << "[Options]\r\nLan=0\r\n";
    ASSERT_TRUE(StoreDefaultDevice(programDir(), {kModelE, 9, ""}, nullptr));
    uint8_t devNum = 0;
    std::string problem;
    uint8_t language = kLangEnglish;
    EXPECT_FALSE(ChooseDefaultDevice(&devNum, &problem, &language));
    EXPECT_EQ(problem.rfind(std::string(MessageText(kLangRussian, 262)), 0), 0u) << problem;
    EXPECT_EQ(language, kLangRussian);
}


// The whole reason in the box's language, the board's description included: busy and missing, in
// both languages of the stored board's configuration.
TEST_F(DefaultDevice, TheReasonSpeaksTheLanguageOfItsBox) {
    struct TCase {
        TDefaultDevice stored;
        bool busy;  // another process holds board 0
        uint8_t language;
        const char* board;  // the description as the box shows it
    };
    const TCase cases[] = {
        {{kModelE, 0, ""}, true, kLangRussian, "ZANDO-E, номер платы 0, серийный номер -"},
        {{kModelE, 0, ""}, true, kLangEnglish, "ZANDO-E, Device number 0, serial -"},
        {{kModelM, 9, "00012345"}, false, kLangRussian, "ZANDO-M, номер платы 9, серийный номер 00012345"},
        {{kModelM, 9, "00012345"}, false, kLangEnglish, "ZANDO-M, Device number 9, serial 00012345"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.board);
        std::ofstream(programDir() + "Config" + std::to_string(c.stored.DevNum) + ".ini", std::ios::trunc)
            << "[Options]\r\nLan=" << int{c.language} << "\r\n";
        ASSERT_TRUE(StoreDefaultDevice(programDir(), c.stored, nullptr));
        if (c.busy) Control::set_fault(0, Call::Open, {-1, 2, -1});
        uint8_t devNum = 0;
        std::string problem;
        uint8_t language = 0xEE;
        EXPECT_FALSE(ChooseDefaultDevice(&devNum, &problem, &language));
        if (c.busy) Control::clear_faults(0);
        EXPECT_EQ(language, c.language);
        const std::string expected = std::string(MessageText(c.language, c.busy ? 263 : 262)) + c.board + " (" +
                                     DefaultDeviceFile(programDir()) + ")";
        EXPECT_EQ(problem, expected);
    }
}

}  // namespace

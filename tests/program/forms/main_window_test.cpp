// The main window's start-up as far as it goes for now: the board named on the command line or
// chosen in the start menu is opened, brought up by the board object and shown in the caption;
// failures end the program; closing the window releases the board once.
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "base/ProgramGlobals.h"
#include "board/RunUnitHWFunctions.h"
#include "board/ZandoHWClass.h"
#include "text/StringsClassUnit.h"
#include "rivak/demodulator.h"
#include "rivak/control.h"
#include "window_test_support.h"

using namespace prog;
using program_test::ProgramWindowTest;
using rivak::Call;
using rivak::Control;

namespace {

using ProgramMainWindow = ProgramWindowTest;

void NameOnCommandLine(TfmMain& main, uint8_t number, uint8_t model) {
    main.DevNum = number;
    DeviceModel = model;
    CmdLineValid = 1;
}

TEST_F(ProgramMainWindow, CommandLineNumberIsTheNthBoardOfItsModel) {
    UseBoards("[Board0]\nModel=M\nSlot=3\n[Board1]\nModel=E\nSlot=4\n[Board2]\nModel=E\nSlot=5\n");
    NameOnCommandLine(mainWindow(), 1, kModelE);
    std::ofstream(programDir() + "Config2.ini") << "[Options]\nLan=0\n";  // Russian
    mainWindow().show();
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    EXPECT_TRUE(mainWindow().DeviceOpen());
    EXPECT_EQ(mainWindow().DevNum, 2);
    EXPECT_EQ(mainWindow().SlotNum, 5);
    EXPECT_EQ(mainWindow().windowTitle().toStdString(), "ЗАНДО-Е МДВР (1К)  Dev.№ 2 / Slot № 5  v1.00");
    EXPECT_EQ(DemBase, 0x2000u);
    EXPECT_EQ(AuxBase, 0x1000u);
    EXPECT_EQ(ProgramDir, programDir());
    EXPECT_EQ(Control::open_handles(2), 1u);
    EXPECT_EQ(Control::calls(0, Call::Open), 0u);
    EXPECT_EQ(Control::calls(1, Call::Open), 0u);
    // Brought up: the first-start settings on the board, the DMA master running.
    ASSERT_NE(mainWindow().Board(), nullptr);
    EXPECT_EQ(ZandoHWObject, mainWindow().Board());
    EXPECT_EQ(mainWindow().Board()->DeviceNum, 2);
    EXPECT_EQ(DecoderGeneration, 1);  // module version 2
    EXPECT_EQ(FPGADir, programDir() + "Firmware/FPGA/E_M2/");
    EXPECT_EQ(DECDir, programDir() + "Firmware/DEC/M2/");
    EXPECT_EQ(rivak::Demodulator::state(2)->carrier_word, 0x40000006u);
    EXPECT_TRUE(Control::dma_running(2));
    mainWindow().close();
    EXPECT_EQ(ZandoHWObject, nullptr);
    EXPECT_EQ(Control::open_handles(2), 0u);
    EXPECT_FALSE(Control::dma_running(2));
    windows.reset();
    EXPECT_EQ(Control::calls(2, Call::Close), 1u);  // released exactly once
    EXPECT_EQ(dialogs.terminations, std::vector<int>{0});  // the program ends with its window
}

TEST_F(ProgramMainWindow, BoardThatCannotBeBroughtUpEndsTheProgram) {
    UseBoards("[Board0]\nModel=M1\nSlot=4\nFPGA.DEM.Fault=NeverDone\n");
    mainWindow().DevNum = 0;
    DeviceModel = kModelM1;
    mainWindow().show();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find("FPGALoad"), std::string::npos) << dialogs.boxes[0].text;
    EXPECT_EQ(dialogs.terminations, std::vector<int>{1});
    EXPECT_EQ(rivak::Demodulator::state(0)->table_writes[0], 0u);  // nothing written after the image
    EXPECT_FALSE(Control::dma_running(0));
    windows.reset();
    EXPECT_EQ(Control::open_handles(0), 0u);
}

TEST_F(ProgramMainWindow, UnknownDecoderGenerationIsShownAndStartUpGoesOn) {
    UseBoards("[Board0]\nModel=M1\nSlot=4\nModuleVersion=3\n");
    mainWindow().DevNum = 0;
    DeviceModel = kModelM1;
    DecoderGeneration = 0;
    mainWindow().show();
    // After the configuration was read: in its language (a first start's: English).
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"E185 Unable to determine the decoder version!"});
    EXPECT_TRUE(dialogs.terminations.empty());
    EXPECT_EQ(FPGADir, programDir() + "Firmware/FPGA/M1_M1/");
    EXPECT_TRUE(Control::dma_running(0));
}

TEST_F(ProgramMainWindow, CommandLineNumberPastTheBoardsIsRefused) {
    for (const uint8_t number : {uint8_t{1}, uint8_t{255}}) {
        SCOPED_TRACE(int(number));
        windows = std::make_unique<TProgramWindows>();
        dialogs.boxes.clear();
        dialogs.terminations.clear();
        NameOnCommandLine(mainWindow(), number, kModelE);  // one model E board among the defaults
        mainWindow().show();
        EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"E51 Устройство ZANDO не найдено!\nНомера плат этой модели "
                                                            "в командной строке (в скобках номер в меню запуска): 0 (0)"});
        EXPECT_EQ(dialogs.terminations, std::vector<int>{1});
        EXPECT_FALSE(mainWindow().DeviceOpen());
        for (uint32_t b = 0; b < 3; ++b) EXPECT_EQ(Control::calls(b, Call::Open), 0u) << b;
    }
}

TEST_F(ProgramMainWindow, NoBoardEndsTheProgramWithMessage51InRussian) {
    UseNoBoards();
    mainWindow().DevNum = 0;
    DeviceModel = kModelM;
    mainWindow().show();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"E51 Устройство ZANDO не найдено!"});
    EXPECT_EQ(dialogs.terminations, std::vector<int>{1});
}

TEST_F(ProgramMainWindow, BoardThatCannotOpenEndsTheProgramWithTheLibrarysText) {
    Control::set_fault(2, Call::Open, {-1, 2, -1});
    mainWindow().DevNum = 2;
    DeviceModel = kModelM;
    mainWindow().show();
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    // The language of the board's configuration: English without one.
    EXPECT_EQ(dialogs.boxes[0].text, "E52 Unable to open ZANDO device!");
    EXPECT_EQ(dialogs.boxes[1].text, LibraryText(Zando.GetErrorMessage()));
    EXPECT_NE(dialogs.boxes[1].text.find("[2]"), std::string::npos) << dialogs.boxes[1].text;
    EXPECT_EQ(dialogs.terminations, std::vector<int>{1});
    EXPECT_FALSE(mainWindow().DeviceOpen());
}

// The driver gives no DMA interrupt information: said at start-up, and the program goes on.
TEST_F(ProgramMainWindow, MissingInterruptInformationIsSaidAtStartUp) {
    UseBoards("[Board0]\nModel=E\nSlot=3\nFault.InterruptInfo=-1,31,-1\n");
    mainWindow().DevNum = 0;
    DeviceModel = kModelE;
    mainWindow().show();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, MessageText(kLangEnglish, 267));
    EXPECT_EQ(dialogs.boxes[0].icon, TMsgIcon::Warning);
    EXPECT_TRUE(dialogs.terminations.empty());
    EXPECT_TRUE(mainWindow().Running());
}

// An error that no step expects (out of memory here) ends the start-up as a failure does: said,
// the board released, exit code 1, and no configuration written.
TEST_F(ProgramMainWindow, AnyErrorDuringStartUpEndsItCleanly) {
    mainWindow().DevNum = 0;
    DeviceModel = kModelE;
    mainWindow().Hooks.SetLang = [] { throw std::bad_alloc(); };
    mainWindow().show();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{std::string(MessageText(kLangEnglish, 264)) + "std::bad_alloc"});
    EXPECT_EQ(dialogs.terminations, std::vector<int>{1});
    EXPECT_FALSE(mainWindow().Running());
    windows.reset();  // the program's end: the shutdown runs
    EXPECT_EQ(Control::open_handles(0), 0u);
    EXPECT_FALSE(std::filesystem::exists(programDir() + "Config0.ini"));
}

TEST_F(ProgramMainWindow, UnknownModelIsReportedWithoutACrash) {
    mainWindow().DevNum = 0;
    DeviceModel = 3;
    mainWindow().show();
    ASSERT_GE(dialogs.boxes.size(), 3u);
    EXPECT_EQ(dialogs.boxes[0].text, "Device type not recognized! DLL library not load!");
    EXPECT_EQ(dialogs.boxes[1].text, "E52 Unable to open ZANDO device!");
    EXPECT_EQ(dialogs.boxes[2].text, "No board library is loaded: function CreateDeviceInstance is not bound");
    EXPECT_EQ(dialogs.terminations, std::vector<int>{1});
}

}  // namespace

// The program's start-up without its windows: the board libraries bound at program start, then,
// when the main window is first shown, the board opened and the program-wide objects created,
// and the board brought up. Between the last two the window translates itself into the language
// the store has read from the configuration. GUI thread.
#ifndef PROGRAM_CORE_PROGRAMSTARTUP_H
#define PROGRAM_CORE_PROGRAMSTARTUP_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace prog {

class TDecoderClass;
class TStoregeClass;
class TStringsClass;
class TZandoHWClass;
struct TProgramSettings;

// Loads the three board library builds and binds their static functions (once; later calls
// repeat the first outcome). False when the program must not start: *problem then names every
// build and function missing (UTF-8).
bool LoadBoardLibraries(std::string* problem);

// Without a valid command line: the stored default board (DefaultDevice.h) when it is listed and
// opens; then DeviceModel is its model, DefaultDeviceStart 1, *devNum its enumeration index, and
// the result true. False otherwise, *problem the reason to show with the start menu (empty when
// no board is stored), in the language of that board's configuration, which *language (when
// given) names: the box that shows it speaks that language throughout.
bool ChooseDefaultDevice(uint8_t* devNum, std::string* problem, uint8_t* language = nullptr);

// Where the start-up puts what it creates: the main window's members, which own the objects
// until its shutdown releases them.
struct TProgramObjects {
    std::unique_ptr<TStringsClass>& Strings;
    std::unique_ptr<TZandoHWClass>& Board;
    std::unique_ptr<TDecoderClass>& Decoder;
    std::unique_ptr<TProgramSettings>& Settings;
    std::unique_ptr<TStoregeClass>& Store;
};

// Why the start-up cannot go on: the boxes to show, in order (none: the reason has been shown).
struct TStartupFailure {
    std::vector<std::string> Texts;
};

// In this order: the message table (Russian until the configuration is read; StringsObject),
// ProgramDir, the folders the program writes into (Data/, Userconfig/) made when missing (one that
// cannot be: kMsgNoFolder, the start-up goes on), the library build and register banks of
// DeviceModel, the boards listed (none: kMsgDeviceNotFound), a command-line number (CmdLineValid)
// turned into the enumeration index of the model's board (no such board: kMsgDeviceNotFound and, on
// its next line, kMsgModelNumbers with the model's command-line numbers, each with its start-menu
// number in brackets, or kMsgNoBoardOfModel when there is none), the board opened (failing:
// kMsgCannotOpenDevice, with kMsgBoardBusy when the driver refused the open of a user who has the
// rights, in the language of the board's configuration, and the library's text) with its slot
// number; a board chosen in the start menu with "Use selected device as default" ticked is then
// stored as the default board (failing: kMsgCannotSave and the reason); then the board object
// (ZandoHWObject), the decoder, the settings
// (ProgramSettingsObject) and the store, which reads Config<DevNum>.ini into them. DevNum ends as
// the enumeration index, SlotNum as the board's slot. Nothing when all went through.
std::optional<TStartupFailure> OpenProgramBoard(const TProgramObjects& objects, uint8_t& DevNum, uint8_t& SlotNum);

// The decoder generation and the firmware folders of the opened board, then its bring-up
// (InitializeHW). A missing Firmware/ folder, or the board's FPGA folder in it, is kMsgNoFirmware
// with the folder. False when the board cannot be brought up (the reason has been shown): the
// program must end, writing nothing more to it. Once brought up, a driver that gives no DMA
// interrupt information is said in a warning (kMsgNoInterruptInfo); the start-up goes on.
bool BringUpProgramBoard(TZandoHWClass& board);

// Runs one step of the start-up; an exception it throws (out of memory among them) is turned
// into the text to show (kMsgStartupError and what the exception says) for the start-up to end on.
std::optional<std::string> StartupFailureText(const std::function<void()>& step);

}  // namespace prog

#endif

// The program's start-up without its windows: the board libraries bound at program start, then,
// when the main window is first shown, the board opened and the program-wide objects created,
// and the board brought up. Between the last two the window translates itself into the language
// the store has read from the configuration. GUI thread.
#ifndef PROGRAM_CORE_PROGRAMSTARTUP_H
#define PROGRAM_CORE_PROGRAMSTARTUP_H

#include <cstdint>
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
// ProgramDir, the library build and register banks of DeviceModel, the boards listed (none:
// message 51), a command-line number (CmdLineValid) turned into the enumeration index of the
// model's board (no such board: 51), the board opened (failing: 52 and the reason) with its slot
// number, then the board object (ZandoHWObject), the decoder, the settings
// (ProgramSettingsObject) and the store, which reads Config<DevNum>.ini into them. DevNum ends as
// the enumeration index, SlotNum as the board's slot. Nothing when all went through.
std::optional<TStartupFailure> OpenProgramBoard(const TProgramObjects& objects, uint8_t& DevNum, uint8_t& SlotNum);

// The decoder generation and the firmware folders of the opened board, then its bring-up
// (InitializeHW). False when the board cannot be brought up (the reason has been shown): the
// program must end, writing nothing more to it.
bool BringUpProgramBoard(TZandoHWClass& board);

}  // namespace prog

#endif

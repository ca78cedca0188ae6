#include "app/ProgramStartup.h"

#include <exception>
#include <filesystem>
#include <new>
#include <system_error>

#include "app/AdminCheckUnit.h"
#include "app/DefaultDevice.h"
#include "base/ProgramGlobals.h"
#include "base/SystemDialogs.h"
#include "board/DecoderUnit.h"
#include "board/FirmwareFolders.h"
#include "board/RunUnitDevices.h"
#include "board/RunUnitHWFunctions.h"
#include "board/ZandoHWClass.h"
#include "settings/ProgramSettings.h"
#include "settings/StorClassUnit.h"
#include "text/StringsClassUnit.h"

namespace prog {

namespace {

// Folders the program writes into (recordings, the menus' configurations).
constexpr const char* kWrittenFolders[] = {"Data", "Userconfig"};

void MakeProgramFolders(const TStringsClass& strings) {
    for (const char* name : kWrittenFolders) {
        const std::filesystem::path folder = std::filesystem::path(ProgramDir) / name;
        std::error_code error;
        if (std::filesystem::is_directory(folder, error)) continue;
        std::filesystem::create_directories(folder, error);
        if (error) ErrorBox(ProgramMessage(&strings, kMsgNoFolder) + folder.string() + ": " + error.message());
    }
}

// kMsgDeviceNotFound, then the command-line numbers of the model's boards with their start-menu
// numbers.
std::string CommandLineNotFound(const TStringsClass& strings, uint8_t model) {
    std::string numbers;
    for (int32_t n = 0; n <= 255; ++n) {
        const auto index = CommandLineDeviceIndex(n, model);
        if (!index) break;
        if (!numbers.empty()) numbers += ", ";
        numbers += std::to_string(n) + " (" + std::to_string(*index) + ")";
    }
    return ProgramMessage(&strings, kMsgDeviceNotFound) + "\n" + ProgramMessage(&strings, kMsgModelNumbers) +
           (numbers.empty() ? ProgramMessage(&strings, kMsgNoBoardOfModel) : numbers);
}

// The start menu's choice kept for the next start, once the board it named has opened.
void KeepStartMenuChoice(TZandoHWClass& board, uint8_t devNum, const TStringsClass& strings) {
    if (CmdLineValid || DefaultDeviceStart || !UseDefaultDevice) return;
    std::string error;
    if (!StoreDefaultDevice(ProgramDir, TDefaultDevice{DeviceModel, devNum, board.GetHardwareSN()}, &error))
        ErrorBox(ProgramMessage(&strings, kMsgCannotSave) + error);
}

// kMsgCannotOpenDevice for a board that does not open, in the language of its configuration (the
// boxes' titles too), with the reason the start menu would give when the driver refused the open:
// a board another program holds. The library's own text follows in a box of its own.
TStartupFailure CannotOpen(TStringsClass& strings, uint8_t devNum, const TZandoHWClass::TOpening& opening) {
    strings.Language = ConfiguredLanguage(ProgramDir, devNum);
    std::string text = ProgramMessage(&strings, kMsgCannotOpenDevice);
    // A refusal for want of the user's rights is no busy board.
    if (opening.Refused && IsUserAdmin()) text += " " + ProgramMessage(&strings, kMsgBoardBusy);
    return TStartupFailure{{text, opening.Failure}};
}

}  // namespace

bool LoadBoardLibraries(std::string* problem) { return BindStaticImports(problem); }

bool ChooseDefaultDevice(uint8_t* devNum, std::string* problem, uint8_t* language) {
    problem->clear();
    const std::string folder = ProgramFolder();
    const auto stored = ReadDefaultDevice(folder);
    if (!stored) return false;
    const TDefaultState state = CheckDefaultDevice(*stored);
    if (state != TDefaultState::Ready) {
        const uint8_t configured = ConfiguredLanguage(folder, stored->DevNum);
        *problem = DefaultDeviceProblem(state, *stored, configured, folder);
        if (language) *language = configured;
        return false;
    }
    *devNum = stored->DevNum;
    DeviceModel = stored->Model;
    DefaultDeviceStart = 1;
    return true;
}

std::optional<TStartupFailure> OpenProgramBoard(const TProgramObjects& objects, uint8_t& DevNum, uint8_t& SlotNum) {
    // Until the configuration is read the language is Russian. The message table lives until the
    // board has been released (its release can still need a message).
    objects.Strings = std::make_unique<TStringsClass>();
    StringsObject = objects.Strings.get();
    const TStringsClass& strings = *objects.Strings;
    ProgramDir = ProgramFolder();
    MakeProgramFolders(strings);
    LoadDeviceLibrary(DeviceModel);
    SetRegisterBases(DeviceModel);

    if (DeviceCount() == 0) return TStartupFailure{{ProgramMessage(&strings, kMsgDeviceNotFound)}};
    if (CmdLineValid) {
        // A number past the boards of the model names no board: refused rather than opening
        // whichever board has that enumeration index.
        const auto index = CommandLineDeviceIndex(DevNum, DeviceModel);
        if (!index) return TStartupFailure{{CommandLineNotFound(strings, DeviceModel)}};
        DevNum = *index;
    }

    TZandoHWClass::TOpening opening = TZandoHWClass::Open(DevNum);
    if (!opening.Board) return CannotOpen(*objects.Strings, DevNum, opening);
    SlotNum = opening.Slot;
    KeepStartMenuChoice(*opening.Board, DevNum, strings);

    // The store reads Config<DevNum>.ini into the board, the decoder, the message table's
    // language and the settings.
    objects.Board = std::move(opening.Board);
    ZandoHWObject = objects.Board.get();
    objects.Decoder = std::make_unique<TDecoderClass>(*objects.Board);
    objects.Settings = std::make_unique<TProgramSettings>();
    ProgramSettingsObject = objects.Settings.get();
    objects.Store = std::make_unique<TStoregeClass>(
        TStoreTargets{*objects.Board, *objects.Decoder, *objects.Strings, *objects.Settings}, ProgramDir, DevNum);
    return std::nullopt;
}

bool BringUpProgramBoard(TZandoHWClass& board) {
    ChooseDecoderGeneration(board.DeviceNum);
    ChooseFirmwareFolders();
    // A program folder without the firmware (a folder of one's own) names the folder looked in.
    std::error_code error;
    const std::string root = ProgramDir + "Firmware/";
    for (const std::string& folder : {root, FPGADir}) {
        if (std::filesystem::is_directory(folder, error)) continue;
        ErrorBox(ProgramMessage(kMsgNoFirmware) + folder);
        return false;
    }
    if (!board.InitializeHW()) return false;
    // The record threads and the displays count the DMA buffers through this call; without it
    // they fail at their first use, so it is said now.
    // (Without the driver's buffer table, which was said, there is no channel to ask about.)
    if (board.HasChannel(0) && board.ChannelCounter(0) == nullptr) WarningBox(ProgramMessage(kMsgNoInterruptInfo));
    return true;
}

std::optional<std::string> StartupFailureText(const std::function<void()>& step) {
    try {
        step();
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return ProgramMessage(kMsgStartupError) + "std::bad_alloc";
    } catch (const std::exception& e) {
        return ProgramMessage(kMsgStartupError) + e.what();
    } catch (...) {
        return ProgramMessage(kMsgStartupError) + "Unknown exception";
    }
}

}  // namespace prog

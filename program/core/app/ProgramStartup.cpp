#include "app/ProgramStartup.h"

#include "app/ProgramGlobals.h"
#include "board/DecoderUnit.h"
#include "board/FirmwareFolders.h"
#include "board/RunUnitDevices.h"
#include "board/RunUnitHWFunctions.h"
#include "board/ZandoHWClass.h"
#include "settings/ProgramSettings.h"
#include "settings/StorClassUnit.h"
#include "text/StringsClassUnit.h"

namespace prog {

bool LoadBoardLibraries(std::string* problem) { return BindStaticImports(problem); }

std::optional<TStartupFailure> OpenProgramBoard(const TProgramObjects& objects, uint8_t& DevNum, uint8_t& SlotNum) {
    // Until the configuration is read the language is Russian. The message table lives until the
    // board has been released (its release can still need a message).
    objects.Strings = std::make_unique<TStringsClass>();
    StringsObject = objects.Strings.get();
    const TStringsClass& strings = *objects.Strings;
    ProgramDir = ProgramFolder();
    LoadDeviceLibrary(DeviceModel);
    SetRegisterBases(DeviceModel);

    if (DeviceCount() == 0) return TStartupFailure{{strings.GetStringByNum(51)}};
    if (CmdLineValid) {
        // A number past the boards of the model names no board: refused rather than opening
        // whichever board has that enumeration index.
        const auto index = CommandLineDeviceIndex(DevNum, DeviceModel);
        if (!index) return TStartupFailure{{strings.GetStringByNum(51)}};
        DevNum = *index;
    }

    TZandoHWClass::TOpening opening = TZandoHWClass::Open(DevNum);
    if (!opening.Board) return TStartupFailure{{strings.GetStringByNum(52), opening.Failure}};
    SlotNum = opening.Slot;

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
    return board.InitializeHW();
}

}  // namespace prog

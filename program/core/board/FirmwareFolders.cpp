/*
 * Maps the board model and decoder generation to firmware folders and demodulator image names. At
 * start-up it also fills the globals DecoderGeneration, FPGADir and DECDir.
 * ChooseDecoderGeneration must run before ChooseFirmwareFolders, which reads DecoderGeneration.
 */
#include "board/FirmwareFolders.h"

#include "base/ProgramGlobals.h"
#include "board/RunUnitHWFunctions.h"
#include "text/StringsClassUnit.h"
#include "base/SystemDialogs.h"

namespace prog {

std::optional<TFirmwareFolders> FirmwareFoldersOf(std::string_view programDir, uint8_t model, uint8_t generation) {
    const std::string root = std::string(programDir) + "Firmware/";
    // Model E with generation 1 gives "Firmware/FPGA/E_M2/" and "Firmware/DEC/M2/"; generation 0
    // gives E_M1 and DEC/M1.
    const char* decoder = generation == 1 ? "M2" : "M1";
    switch (model) {
    case kModelM: return TFirmwareFolders{root + "FPGA/M_M/", root + "DEC/M/"};
    case kModelM1: return TFirmwareFolders{root + "FPGA/M1_" + decoder + "/", root + "DEC/" + decoder + "/"};
    case kModelE: return TFirmwareFolders{root + "FPGA/E_" + decoder + "/", root + "DEC/" + decoder + "/"};
    default: return std::nullopt;
    }
}

std::string_view DemodulatorImageName(uint8_t model) {
    switch (model) {
    case kModelE: return "tdma_e.BIT";
    case kModelM1: return "tdma_m1.BIT";
    case kModelM: return "tdma_m.BIT";
    default: return {};
    }
}

bool ChooseDecoderGeneration(uint8_t deviceNum) {
    if (DeviceModel == kModelM) {
        DecoderGeneration = kModelMGeneration;
        return true;
    }
    // A zero result from the library means the generation was read.
    if (GetDecoderGeneration(deviceNum, &DecoderGeneration, DeviceModel) == 0) return true;
    ErrorBox(ProgramMessage(kMsgDecoderGeneration));
    return false;
}

void ChooseFirmwareFolders() {
    const auto folders = FirmwareFoldersOf(ProgramDir, DeviceModel, DecoderGeneration);
    // An unknown model clears both folders, so later image paths are bare file names.
    FPGADir = folders ? folders->FPGADir : std::string();
    DECDir = folders ? folders->DECDir : std::string();
}

}  // namespace prog

// The board's decoder generation and the firmware folders chosen from it at start-up. The
// folders are full paths joined on ProgramDir, each with a trailing '/'.
#ifndef PROGRAM_CORE_FIRMWAREFOLDERS_H
#define PROGRAM_CORE_FIRMWAREFOLDERS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace prog {

// Generation value of model M boards, which have no generation query.
inline constexpr uint8_t kModelMGeneration = 127;

struct TFirmwareFolders {
    std::string FPGADir;  // demodulator images
    std::string DECDir;   // decoder images
};

// The folders of a model and decoder generation under programDir (which ends in '/'): model M
// "Firmware/FPGA/M_M/" and "Firmware/DEC/M/" whatever the generation; models E and M1
// "Firmware/FPGA/<E|M1>_M2/" and "Firmware/DEC/M2/" for generation 1, the "M1" folders for any
// other. Nothing for a code that is no model.
std::optional<TFirmwareFolders> FirmwareFoldersOf(std::string_view programDir, uint8_t model, uint8_t generation);

// The demodulator image of the model in its FPGA folder ("tdma_e.BIT", "tdma_m1.BIT",
// "tdma_m.BIT"); empty for a code that is no model.
std::string_view DemodulatorImageName(uint8_t model);

// Start-up: DecoderGeneration of the open board deviceNum of DeviceModel. Model M gives 127; the
// others ask the library (GetDecoderGeneration). When that fails, kMsgDecoderGeneration is shown
// (in the language of StringsObject, Russian without one), DecoderGeneration stays as it was and
// the result is false. GUI thread.
bool ChooseDecoderGeneration(uint8_t deviceNum);

// Start-up: FPGADir and DECDir from ProgramDir, DeviceModel and DecoderGeneration; both empty
// for a code that is no model. GUI thread.
void ChooseFirmwareFolders();

}  // namespace prog

#endif

// What the start menu knows of the boards: the boards the driver lists, the listing rule, the
// probe of one board through the library, and the command line's device number turned into an
// enumeration index.
#ifndef PROGRAM_CORE_RUNUNITDEVICES_H
#define PROGRAM_CORE_RUNUNITDEVICES_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace prog {

// One listed board.
struct DevsParams {
    uint8_t DeviceNum = 0;    // enumeration index
    uint8_t DeviceSlot = 0;   // not filled by the scan
    std::string Serial;       // module serial number text as the library gave it
    uint8_t LCType = 0;       // L-converter kind
    std::string ModuleVersion;
    uint8_t DECVersion = 0;   // decoder generation: 127 model M, else 0 or 1
    std::string LCSerial;     // "N/A" without a converter kind
    std::string LCVer;
    uint8_t DevType = 0;      // model code
};

// Entries of the start menu's board table; boards past these are not listed.
inline constexpr std::size_t kDevArrSize = 17;

struct TListedBoard {
    uint8_t Model;      // 16, 18 or 19
    const char* Label;  // "ZANDO-M", "ZANDO-E" or "ZANDO-M1"
};

// The number of boards the driver lists, of every model (the model E build counts them).
int32_t DeviceCount();
// The device path of board `index` (enumeration order), as the model E build names it.
std::string DevicePath(uint8_t index);

// A device path is listed when it holds "bbbb" and one of "0019", "0018", "0016"; of these the
// last found in that order decides the model (M over E over M1).
std::optional<TListedBoard> ListedBoard(std::string_view path);

struct TProbeResult {
    bool Ready = false;        // opened and every call went through
    std::string SerialColumn;  // serial number in decimal, empty when not reached
};

// Opens board `index` with the build of `model`, reads its identity into `entry` and releases it
// again, also when the open or a later step failed. A serial text that is no decimal number
// makes the board not ready. A board another process holds is not ready either: the driver's
// exclusive open refuses it, and nothing else reaches the board (the start menu lists it "Busy").
TProbeResult ProbeBoard(uint8_t index, uint8_t model, DevsParams& entry);

// The enumeration index of board `number` (counted from 0) among the boards of `model`, in
// enumeration order: a board counts when its path holds "bbbb" and "00" followed by the model
// code. Nothing when there are fewer such boards.
std::optional<uint8_t> CommandLineDeviceIndex(int32_t number, uint8_t model);

}  // namespace prog

#endif

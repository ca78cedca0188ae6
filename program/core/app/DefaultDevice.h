// The default board: the board the start menu connected with "Use selected device as default"
// ticked, kept between runs in DefaultDevice.ini of the program folder. A start without a valid
// command line opens it at once; a stored board that is missing or busy brings the start menu
// back with the reason. Connecting without the box ticked leaves the stored board as it is;
// deleting the file forgets it. GUI thread.
#ifndef PROGRAM_CORE_DEFAULTDEVICE_H
#define PROGRAM_CORE_DEFAULTDEVICE_H

#include <cstdint>
#include <optional>
#include <string>

namespace prog {

struct TDefaultDevice {
    uint8_t Model = 0;   // model code: 16, 18 or 19
    uint8_t DevNum = 0;  // enumeration index, the start menu's "Device number"
    std::string Serial;  // module serial number text as the library gives it
};

// programDir (ending in '/') + "DefaultDevice.ini".
std::string DefaultDeviceFile(const std::string& programDir);

// The stored board; nothing when no file is there or it names no board (no model code, an index
// past 255).
std::optional<TDefaultDevice> ReadDefaultDevice(const std::string& programDir);

// Writes the file (atomically). False, and *error "<file>: <reason>", when it cannot be written.
bool StoreDefaultDevice(const std::string& programDir, const TDefaultDevice& device, std::string* error);

enum class TDefaultState {
    Ready,    // listed with that model and serial number, and it opens
    Missing,  // no board of that model at that index, or one with another serial number
    Busy,     // listed, but it does not open (another program holds it)
};

// Looks at the stored board as the start menu's scan does: listed, then probed (opened and
// released again). The board libraries must be bound.
TDefaultState CheckDefaultDevice(const TDefaultDevice& device);

// Why the start menu opens instead (kMsgDefaultMissing or kMsgDefaultBusy and the board: label,
// device number, serial, the file) in `language`; empty for Ready.
std::string DefaultDeviceProblem(TDefaultState state, const TDefaultDevice& device, uint8_t language,
                                 const std::string& programDir);

// The language of the board's configuration (Lan of Config<devNum>.ini; English without one), for
// the boxes shown before any configuration is read.
uint8_t ConfiguredLanguage(const std::string& programDir, uint8_t devNum);

}  // namespace prog

#endif

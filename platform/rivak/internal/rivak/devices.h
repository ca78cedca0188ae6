// The board's devices behind its serial and I2C bank, as tests see them: the I2C controller and
// the devices on its bus, the synthesizers and the type-4 convertor's fractional-N synthesizer.
// Every function takes the board's lock; a board index past the last board gives nullopt or
// false.
#ifndef RIVAK_DEVICES_H
#define RIVAK_DEVICES_H

#include <array>
#include <cstdint>
#include <optional>

#include "rivak/export.h"

namespace rivak {

// Faults of the I2C controller: StuckBusy: busy from power-on, never ready; CommandHangs: every
// command leaves it busy for good.
enum class I2CFault : uint8_t { None, StuckBusy, CommandHangs };

// Faults of a synthesizer: never locks, or does not take words of one kind (its word register on
// model E then reads with bit 31 clear). The kinds: R, the control word (S) or function word
// (L), N.
enum class SynthesizerFault : uint8_t { None, NeverLocks, RefusesR, RefusesControl, RefusesN };

enum class I2CDevice : uint8_t { ModuleEeprom, ConvertorEeprom, Sensor };

struct I2CState {
    uint32_t prescaler = 0;
    bool enabled = false;
    uint32_t starts = 0;  // start conditions put on the bus
    uint32_t stops = 0;
};

// The words a synthesizer holds (L: `control` is the function word) and whether it is locked.
struct SynthesizerState {
    uint32_t r = 0, n = 0, control = 0;
    uint32_t words = 0;      // words taken since power-on
    uint32_t malformed = 0;  // serial frames of a wrong length (models M1, M)
    bool locked = false;
};

// The fractional-N synthesizer of a type-4 convertor: its registers and how often each was
// written, and how often it was selected.
struct FractionalState {
    std::array<uint32_t, 64> value{};
    std::array<uint32_t, 64> writes{};
    uint32_t selects = 0;
    // The VCO subsystem's registers, written through register 5 (bits 3-6 the subregister,
    // bits 7-15 its data); subregister 2 holds the output divider in bits 0-5.
    std::array<uint32_t, 16> vco{};
};

class RIVAK_EXPORT Devices {
public:
    static std::optional<I2CState> i2c(uint32_t board);
    static std::optional<SynthesizerState> s_synthesizer(uint32_t board);
    static std::optional<SynthesizerState> l_synthesizer(uint32_t board);
    static std::optional<FractionalState> fractional(uint32_t board);
    // The sensor's register file (0x00 board, 0x01 and 0x10 FPGA temperature, set-up registers).
    static std::optional<std::array<uint8_t, 256>> sensor_registers(uint32_t board);

    // Takes the device off the bus (it no longer acknowledges) or puts it back.
    static bool set_present(uint32_t board, I2CDevice device, bool present);
    // The device does not acknowledge its address for the next `ms` milliseconds, as an EEPROM
    // busy with its internal write cycle.
    static bool set_busy(uint32_t board, I2CDevice device, uint32_t ms);
    static bool set_sensor_register(uint32_t board, uint8_t reg, uint8_t value);
    static bool set_i2c_fault(uint32_t board, I2CFault fault);
    // From the next word on; the L fault also holds for the fractional-N synthesizer.
    static bool set_s_synthesizer_fault(uint32_t board, SynthesizerFault fault);
    static bool set_l_synthesizer_fault(uint32_t board, SynthesizerFault fault);
};

}  // namespace rivak

#endif

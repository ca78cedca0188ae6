// The board's FPGA configuration ports, the demodulator's RAM table port and the sampling ADC's
// serial port, as tests see them. Every function takes the board's lock; a board index past the
// last board gives nullopt or false.
#ifndef RIVAK_FPGA_PORTS_H
#define RIVAK_FPGA_PORTS_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rivak/export.h"
#include "rivak/firmware_image.h"

namespace rivak {

// Faults of one FPGA's configuration, one per wait of a download:
//   NeverReady: after a reset it never becomes ready to take an image;
//   NotReadyForReset (models M1, M): its ready bit stays set while its reset is requested;
//   DoneStuck: its done bit reads set whatever it holds;
//   NeverDone: it takes a good image but never reports done.
enum class FpgaFault : uint8_t { None, NeverReady, NotReadyForReset, DoneStuck, NeverDone };

struct FpgaState {
    bool present = false;     // the board has this FPGA (model E has no "RS" FPGA)
    bool configured = false;  // holds a good image
    std::string design;       // design name of the image it holds
    // The latest image, from the first write the FPGA took after a reset (kept through later
    // resets until the next image begins):
    firmware::Verdict verdict = firmware::Verdict::Incomplete;
    uint32_t data_writes = 0;        // writes taken (image and closing)
    uint64_t bytes = 0;              // image bytes checked
    std::array<uint32_t, 4> tail{};  // the last four writes taken, oldest first
    uint32_t resets = 0;           // resets since power-on
    uint32_t configurations = 0;   // good images taken since power-on
    FpgaFault fault = FpgaFault::None;
};

struct RamState {
    uint32_t address = 0;  // the address register
    uint32_t writes = 0;   // words stored since power-on
    uint32_t dropped = 0;  // data writes to an address past the RAM
};

// Which status register carries the ADC's serial output bit (bit 14): both, or only the one at
// byte offset 24 or 384 of the demodulator bank (the other then reads the bit as 0).
enum class AdcOutput : uint8_t { Both, Dem24, Dem384 };

struct AdcSettings {
    bool present = true;
    uint8_t id = 12;       // chip identifier, register 0x01
    uint8_t grade = 0x08;  // chip grade, register 0x02 (speed grade in bits 3-4)
    AdcOutput output = AdcOutput::Both;
};

struct AdcState {
    std::array<uint8_t, 256> value{};     // the converter's registers
    std::array<uint32_t, 256> writes{};   // register writes taken since power-on
    uint32_t reads = 0;                    // register reads served
    uint32_t resets = 0;                   // reset pulses
    uint32_t malformed = 0;                // frames of the wrong shape
};

class RIVAK_EXPORT FpgaPorts {
public:
    static std::optional<FpgaState> fpga(uint32_t board, firmware::Kind kind);
    static bool set_fpga_fault(uint32_t board, firmware::Kind kind, FpgaFault fault);

    static std::optional<RamState> ram(uint32_t board);
    // `count` RAM words from `first` (cut at the end of the RAM).
    static std::optional<std::vector<uint16_t>> ram_words(uint32_t board, uint32_t first, uint32_t count);

    static std::optional<AdcState> adc(uint32_t board);
    // Replaces the converter (its registers return to power-on values from the settings).
    static bool set_adc(uint32_t board, const AdcSettings& settings);
};

}  // namespace rivak

#endif

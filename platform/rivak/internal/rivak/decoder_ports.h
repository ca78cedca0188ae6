// The decoder FPGA's register block as tests see it: what the program wrote (control and mode
// words, the parameter memory, the SSK settings, reset pulses), what the decoder reports (the
// type of the image it holds, PLL lock, error and packet counts, temperature, overheat bits),
// and the means to set those reports. Every function takes the board's lock; a board index past
// the last board gives nullopt or false.
#ifndef RIVAK_DECODER_PORTS_H
#define RIVAK_DECODER_PORTS_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "rivak/export.h"

namespace rivak {

// The decoder an accepted DEC image makes of the FPGA, told by the first word of the image's
// design name: NSK (d_sw_1, bvk7pm4s), SSK (d_hgps_1, hgpspm2s), DVB-RCS (d_rcs_1, t_rsc).
// None: no image; Unknown: an image of another design (its block latches, counts errors over
// the NSK window and interprets no parameter writes).
enum class DecoderType : uint8_t { None, Nsk, Ssk, DvbRcs, Unknown };

// The temperature and the faults of the board's FPGAs as the decoder block reports them; the
// board description file gives them (Decoder.Temperature, Decoder.Overheat, Decoder.PllFault,
// Demodulator.Overheat, Decoder2.Overheat).
struct DecoderConditions {
    uint8_t temperature = 45;           // DecBase+14, degrees Celsius
    bool overheat = false;              // DecBase+1 bit 7 reads clear
    bool pll_fault = false;             // DecBase+1 bit 15 never reads set
    bool demodulator_overheat = false;  // model E Aux+0 bit 1 / models M1, M Ctrl+16 bit 18 read clear
    bool decoder2_overheat = false;     // model M: Dec2Base+1 bit 7 reads clear
};

// One entry of the SSK decoder's table (DecBase+8..11 read it once DecBase+1 selected it).
struct SskEntry {
    uint16_t address = 0;
    uint16_t length = 0;
};
inline constexpr uint32_t kSskEntries = 16;
using SskTable = std::array<SskEntry, kSskEntries>;
// Power-on table: entry i at address 0x100 * (i + 1), 64 + 16 * i bytes long.
inline SskTable default_ssk_table() {
    SskTable table{};
    for (uint32_t i = 0; i < kSskEntries; ++i)
        table[i] = {static_cast<uint16_t>(0x100 * (i + 1)), static_cast<uint16_t>(64 + 16 * i)};
    return table;
}

// What the decoder's input looks like, in place of the board's own feed.
struct DecoderInput {
    double bit_error_rate = 0.5;
    double packets_per_second = 0.0;
};

struct DecoderState {
    DecoderType type = DecoderType::None;
    std::string design;           // of the image the FPGA holds
    bool pll_locked = false;
    // What the program set (cleared when a new image starts the decoder):
    uint8_t control = 0;          // DecBase+0: bit 0 ABBA / SSK inversion, bit 1 spectrum inversion / SSK tail
    uint32_t control_writes = 0;
    uint8_t mode = 0;             // DecBase+1: DVB-RCS mode word / SSK selection (last byte written)
    uint32_t mode_writes = 0;
    std::array<uint8_t, 64> parameter{};  // NSK parameter memory (DecBase+2 index, DecBase+3 data)
    uint32_t parameter_writes = 0;
    uint32_t stray_parameter_writes = 0;  // data writes at an index past the memory
    uint32_t applies = 0;                 // 1 written at parameter 0x3B
    bool ssk_table_mode = false;          // an entry is selected (not the normal mode 0x80)
    uint8_t ssk_selected = 0;             // entry the table registers show
    uint16_t ssk_address = 0;             // DecBase+2 / +3
    uint16_t ssk_length = 0;              // DecBase+4 / +5
    // Reset pulses on DecBase+31 (1 then 0) since power-on; the decoder counts nothing while held.
    bool reset_held = false;
    uint32_t reset_pulses = 0;
    // The error counter's window in bits for the type and mode word: 16384, or DVB-RCS 2048 x
    // the packet size of the mode word's code.
    uint32_t window_bits = 0;
    std::optional<uint32_t> held_error_count;
    std::optional<DecoderInput> held_input;
    DecoderConditions conditions;
    SskTable ssk_table{};
};

class RIVAK_EXPORT DecoderPorts {
public:
    static std::optional<DecoderState> state(uint32_t board);
    static bool set_conditions(uint32_t board, const DecoderConditions& conditions);
    static bool set_ssk_table(uint32_t board, const SskTable& table);
    // Holds the error counter (DecBase+2..4) at a count (the counter stops at 0xFFFFFF); nullopt releases it to
    // follow the bit error rate.
    static bool set_error_count(uint32_t board, std::optional<uint32_t> count);
    // Replaces the board's feed with fixed values; nullopt gives the feed back.
    static bool hold_input(uint32_t board, std::optional<DecoderInput> input);
};

}  // namespace rivak

#endif

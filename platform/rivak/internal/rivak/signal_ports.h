// The demodulator's signal-path ports that the board library's own register map drives, as
// tests see them: the lock levels of the status word, the filter coefficient, packing table and
// equalizer ports, the demultiplexer, the output clock converter and the signal simulator.
// What is kept is what a test needs to check the traffic: counts, table memories and positions,
// never a log of every write. Every function takes the board's lock; a board index past the last
// board gives nullopt or false.
#ifndef RIVAK_SIGNAL_PORTS_H
#define RIVAK_SIGNAL_PORTS_H

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "rivak/export.h"

namespace rivak {

// A port that fills a table memory word by word (the memory wraps at its capacity).
struct TableMemoryState {
    static constexpr uint32_t kCapacity = 65536;
    uint32_t writes = 0;          // words taken since power-on
    std::vector<uint32_t> words;  // the memory, min(writes, kCapacity) words
};

// Filter coefficient port (Dem+40): each word carries its shift (bits 24-31), tap (16-23) and
// coefficient (0-15).
struct FilterPortState {
    uint32_t writes = 0;
    uint8_t shift = 0;          // of the last word
    uint32_t taps = 0;          // highest tap written + 1
    std::array<uint16_t, 256> coefficient{};
};

// Equalizer: control register (Dem+52), taps (written at Dem+384 + 4i, read back at Dem+64 + 4i
// in the model's layout) and its error table port (Dem+48).
struct EqualizerState {
    static constexpr uint32_t kTaps = 13;
    uint32_t control = 0;
    uint32_t control_writes = 0;
    std::array<uint32_t, kTaps> tap_word{};    // as written
    std::array<uint32_t, kTaps> tap_writes{};
    std::array<uint32_t, kTaps> tap_reads{};
    TableMemoryState error_table;
};

// Demultiplexer (second decoder bank): its 65535-position table sequence.
struct DemultiplexerState {
    static constexpr uint32_t kPositions = 65535;
    uint32_t starts = 0;           // table starts (Dec2+8) since power-on
    uint32_t steps = 0;            // position steps (Dec2+12) since the last start
    uint32_t bytes = 0;            // table bytes strobed (Dec2+4) since the last start
    int32_t first_position = -1;   // where the first byte since the last start went
    uint32_t status = 0;           // what Dec2+0 reads as
    std::vector<uint8_t> memory;   // kPositions bytes
};

// Output clock converter: frequency word (Dem+256), serial port (Dem+260 control, Dem+264 data).
struct SerialWord {
    uint32_t data = 0;
    uint32_t bits = 0;   // data bits after the 8-bit command
    uint32_t count = 0;  // frames with this command
};
struct IsoConverterState {
    uint32_t frequency_word = 0;
    uint32_t frames = 0;            // serial transfers completed
    std::array<SerialWord, 8> command{};  // by command 0..7 (others are counted in frames only)
    uint32_t pulses_bit1 = 0, pulses_bit2 = 0;  // rising edges of control bits 1 and 2
    uint32_t control = 0;           // last control word
    int32_t exponent = -1;          // divider exponent of the last set-up (bit 7 set), -1 none
    uint32_t loading_register = 0;  // what Dem+56 reads as
};

// Signal simulator: carrier word (Dem+96 or, in the program's map, DemBase+0x30), control word
// (Dem+100 or DemBase+0x31), sample table (Dem+104 or DemBase+0x32; each entry carries its index
// in bits 16-31 and its sample in bits 0-15).
struct SimulatorState {
    static constexpr uint32_t kEntries = 8192;
    uint32_t carrier_word = 0;
    uint32_t carrier_writes = 0;
    uint32_t control = 0;
    uint32_t control_writes = 0;
    bool on = false;
    uint32_t divider = 1;           // bits 0-15 + 1
    uint32_t length = 0;            // library: bits 16-27 (bytes); program: bits 16-28 + 1 (samples)
    bool program_map = false;       // the last control word came through the program's map
    uint32_t table_writes = 0;
    uint32_t entries = 0;           // highest index written + 1
    uint32_t stray = 0;             // entries past kEntries
    std::array<uint16_t, kEntries> sample{};
};

class RIVAK_EXPORT SignalPorts {
public:
    // Holds the signed lock levels of the status word (Dem+32 read: carrier in bits 24-31, timing
    // in bits 16-23); until then they follow the board's tuning (rivak/tuning.h).
    static bool set_lock_levels(uint32_t board, int8_t carrier, int8_t timing);
    // Holds the rest of the status word (bits 0-15); until then bits 0-6 are the attenuator code
    // the gain chain reports and the others 0.
    static bool set_status_low(uint32_t board, uint16_t bits);
    static bool set_demultiplexer_status(uint32_t board, uint32_t value);
    static bool set_loading_register(uint32_t board, uint32_t value);

    static std::optional<FilterPortState> filter(uint32_t board);
    static std::optional<TableMemoryState> pack_table(uint32_t board);
    static std::optional<EqualizerState> equalizer(uint32_t board);
    static std::optional<DemultiplexerState> demultiplexer(uint32_t board);
    static std::optional<IsoConverterState> iso_converter(uint32_t board);
    static std::optional<SimulatorState> simulator(uint32_t board);
};

}  // namespace rivak

#endif

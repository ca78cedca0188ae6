// What a board's DMA engine is made of, from its section of the board description file:
// DmaContent (Signal or Counter) and DmaSymbolRate (Hz, above 0 and at most 60e6; absent: the
// rate the demodulator's clock registers give).
#ifndef RIVAK_SRC_DMA_SETTINGS_H
#define RIVAK_SRC_DMA_SETTINGS_H

#include <optional>
#include <string>

#include "rivak/ini_file.h"
#include "rivak/types.h"

namespace rivak {

// The highest symbol rate the board takes (Hz).
inline constexpr double kMaxSymbolRate = 60e6;

struct DmaSettings {
    DmaContent content = DmaContent::Signal;
    double symbol_rate = 0;  // 0: from the clock registers
};

// nullopt with the reason ("[Board0]: invalid <Key> (what it takes) '<value>'") when a key is
// malformed.
std::optional<DmaSettings> dma_settings(const IniSection& section, std::string& reason);

}  // namespace rivak

#endif

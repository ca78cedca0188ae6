// What a board's decoder block reports of its FPGAs' health, from the board's section of the
// board description file: Decoder.Temperature (0..255 degrees Celsius), Decoder.Overheat,
// Decoder.PllFault, Demodulator.Overheat, Decoder2.Overheat (0 or 1 each).
#ifndef RIVAK_SRC_DECODER_SETTINGS_H
#define RIVAK_SRC_DECODER_SETTINGS_H

#include <optional>
#include <string>

#include "rivak/decoder_ports.h"
#include "rivak/ini_file.h"

namespace rivak {

// nullopt with the reason ("[Board0]: invalid <Key> (what it takes) '<value>'") when a key is
// malformed; absent keys keep the defaults.
std::optional<DecoderConditions> decoder_conditions(const IniSection& section, std::string& reason);

}  // namespace rivak

#endif

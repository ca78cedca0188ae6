// What a board's tuning devices are made of, from its section of the board description file:
// PreselectorDac.Fault, PreselectorDac.ReadyTime (us).
#ifndef RIVAK_SRC_TUNING_SETTINGS_H
#define RIVAK_SRC_TUNING_SETTINGS_H

#include <cstdint>
#include <optional>
#include <string>

#include "rivak/ini_file.h"
#include "rivak/tuning.h"

namespace rivak {

struct TuningSettings {
    PreselectorFault preselector_fault = PreselectorFault::None;
    uint32_t preselector_ready_us = 10;  // model E: from a word to its ready bit
};

// nullopt with the reason ("[Board0]: invalid <Key> (what it takes) '<value>'") when a key is
// malformed.
std::optional<TuningSettings> tuning_settings(const IniSection& section, std::string& reason);

}  // namespace rivak

#endif

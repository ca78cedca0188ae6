// What the driver builds its boards from: the three default boards, or the board description
// file (ZANDO_SIM).
#ifndef RIVAK_SRC_BOARD_CONFIG_H
#define RIVAK_SRC_BOARD_CONFIG_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rivak/types.h"
#include "rivak/ini_file.h"
#include "signal/signal_scene.h"

namespace rivak {

struct BoardConfig {
    Model model = Model::E;
    uint32_t slot = 0;
    std::string device_path;
    WindowMode window = WindowMode::Null;
    std::array<std::optional<Fault>, kCallKinds> faults{};
    IniSection section;  // the whole section, for device models
    SignalScene scene = default_scene();  // the file's [Scene], the same for every board
};

// Index 0 model E slot 3, index 1 model M1 slot 4, index 2 model M slot 5.
std::vector<BoardConfig> default_board_configs();

// Boards from sections [Board0], [Board1], ... taken while contiguous. nullopt with the reason
// when a board is malformed or there is none.
std::optional<std::vector<BoardConfig>> board_configs_from(const IniFile& ini, std::string& reason);

// Loads and parses the file; nullopt with the reason (not yet naming the file).
std::optional<std::vector<BoardConfig>> load_board_configs(const std::string& path,
                                                           std::string& reason);

}  // namespace rivak

#endif

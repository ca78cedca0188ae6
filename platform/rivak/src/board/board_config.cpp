/*
 * Turns the board description file into one BoardConfig per [BoardN] section, or into three
 * built-in boards when there is no file. load_board_configs reads the file, board_configs_from
 * walks the sections from [Board0] up, and board_from checks each section's Model, Slot,
 * DevicePath, Window and fault keys, then runs every device model's settings check on the same
 * section. The first error fills reason and fails the whole load, so a bad file loads no board at
 * all. The scene is read once and copied into every board.
 */
#include "board/board_config.h"
#include "settings/section_reader.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <cstdio>

#include "settings/decoder_settings.h"
#include "settings/device_settings.h"
#include "settings/dma_settings.h"
#include "settings/fpga_port_settings.h"
#include "rivak/board.h"
#include "settings/tuning_settings.h"
#include "zport/text.hpp"

namespace rivak {

namespace {


// An integer (decimal or 0x hex) that fits Int.
template <typename Int>
std::optional<Int> parse_int_as(std::string_view text) {
    const auto value = parse_int(text);
    // Compared as int64_t, so for example 0xFFFFFFFF fits uint32_t but is refused for int32_t.
    if (!value || *value < static_cast<int64_t>(std::numeric_limits<Int>::min()) ||
        *value > static_cast<int64_t>(std::numeric_limits<Int>::max())) {
        return std::nullopt;
    }
    return static_cast<Int>(*value);
}

std::optional<Model> parse_model(std::string_view text) {
    // Surrounding blanks and letter case are ignored: " m1 " gives M1.
    text = zport::trim_blanks(text);
    for (const Model m : {Model::E, Model::M1, Model::M}) {
        if (zport::ascii_iequal(text, model_name(m))) return m;
    }
    return std::nullopt;
}

// "result,last_error,times" with times -1 (always) or >= 0.
std::optional<Fault> parse_fault(std::string_view text) {
    std::string_view parts[3];
    for (int i = 0; i < 3; ++i) {
        const size_t comma = text.find(',');
        // Parts 0 and 1 must end in a comma and part 2 must not: "1,2" and "1,2,3,4" are refused,
        // "0,5,-1" gives result 0, last_error 5, times -1.
        if ((comma == std::string_view::npos) != (i == 2)) return std::nullopt;
        parts[i] = text.substr(0, comma);
        text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    }
    const auto result = parse_int_as<int32_t>(parts[0]);
    const auto last_error = parse_int_as<uint32_t>(parts[1]);
    const auto times = parse_int_as<int32_t>(parts[2]);
    // Any times below -1 is refused.
    if (!result || !last_error || !times || *times < -1) return std::nullopt;
    return Fault{*result, *last_error, *times};
}

std::string board_error(std::string_view section, const char* what, std::string_view value) {
    char text[256];
    // Gives e.g. "[Board0]: Slot missing", or with a value "[Board0]: unknown Model (E, M1 or M)
    // 'X'", the value cut to 120 characters.
    std::snprintf(text, sizeof text, "[%.*s]: %s%s%.*s%s", static_cast<int>(section.size()),
                  section.data(), what, value.empty() ? "" : " '",
                  static_cast<int>(std::min<size_t>(value.size(), 120)), value.data(),
                  value.empty() ? "" : "'");
    return text;
}

std::optional<BoardConfig> board_from(const IniSection& section, std::string& reason) {
    BoardConfig config;
    const auto model_text = section.get("Model");
    // Model is checked first because the slot range check, the default path and the device
    // settings all depend on it.
    if (!model_text) {
        reason = board_error(section.name(), "Model missing", {});
        return std::nullopt;
    }
    const auto model = parse_model(*model_text);
    if (!model) {
        reason = board_error(section.name(), "unknown Model (E, M1 or M)", *model_text);
        return std::nullopt;
    }
    config.model = *model;

    // Slot is required; the reader's default below only stands in when its value is refused, and
    // ok() then rejects the board.
    if (!section.get("Slot")) {
        reason = board_error(section.name(), "Slot missing", {});
        return std::nullopt;
    }
    SectionReader keys(section, reason);
    config.slot = keys.integer<uint32_t>("Slot", 0, kMaxSlot, "0..2047").value_or(0);

    const std::string_view path = zport::trim_blanks(section.get_or("DevicePath", ""));
    // A missing or blank DevicePath gives the default path built from model and slot.
    config.device_path = path.empty() ? default_device_path(config.model, config.slot) : std::string(path);

    static constexpr std::pair<const char*, WindowMode> kWindows[] = {{"Null", WindowMode::Null},
                                                                       {"Memory", WindowMode::Memory}};
    // When no Window value is given back, the window is Null.
    config.window = keys.choice("Window", kWindows, "Null or Memory").value_or(WindowMode::Null);

    for (size_t c = 0; c < kCallKinds; ++c) {
        // One optional "Fault." key per call kind, named after call_name.
        const std::string key = "Fault." + std::string(call_name(static_cast<Call>(c)));
        config.faults[c] = keys.parsed(key, parse_fault, "result,last_error,times");
    }
    if (!keys.ok()) return std::nullopt;
    // The device models' keys are checked here too, so that a malformed file loads no board.
    if (!device_settings(section, config.model, config.slot, reason)) return std::nullopt;
    if (!fpga_port_settings(section, reason)) return std::nullopt;
    if (!dma_settings(section, reason)) return std::nullopt;
    if (!tuning_settings(section, reason)) return std::nullopt;
    if (!decoder_conditions(section, reason)) return std::nullopt;
    // The section is kept whole so that the device models read their own keys from it when the
    // board is built.
    config.section = section;
    return config;
}

BoardConfig default_board(uint32_t index, Model model, uint32_t slot) {
    BoardConfig config;
    config.model = model;
    config.slot = slot;
    config.device_path = default_device_path(model, slot);
    // The section holds only Model and Slot, so every device model falls back to its defaults.
    config.section = IniSection("Board" + std::to_string(index));
    config.section.add("Model", std::string(model_name(model)));
    config.section.add("Slot", std::to_string(slot));
    return config;
}

}  // namespace

std::vector<BoardConfig> default_board_configs() {
    // One board of each model, in slots 3, 4 and 5, with the scene left at BoardConfig's default.
    return {default_board(0, Model::E, 3), default_board(1, Model::M1, 4),
            default_board(2, Model::M, 5)};
}

std::optional<std::vector<BoardConfig>> board_configs_from(const IniFile& ini, std::string& reason) {
    std::vector<BoardConfig> boards;
    for (uint32_t i = 0;; ++i) {
        const IniSection* section = ini.section("Board" + std::to_string(i));
        // The walk stops at the first missing index: with [Board0] and [Board2] but no [Board1],
        // only Board0 is loaded.
        if (section == nullptr) break;
        auto board = board_from(*section, reason);
        if (!board) return std::nullopt;
        boards.push_back(std::move(*board));
    }
    if (boards.empty()) {
        reason = "no [Board0] section";
        return std::nullopt;
    }
    // The scene is read only after every board has passed its checks.
    const auto scene = scene_from(ini, reason);
    if (!scene) return std::nullopt;
    for (BoardConfig& board : boards) board.scene = *scene;
    return boards;
}

std::optional<std::vector<BoardConfig>> load_board_configs(const std::string& path,
                                                           std::string& reason) {
    // IniFile::load writes its reason into the same string, so the caller sees either the file's
    // or a board's error.
    const auto ini = IniFile::load(path, &reason);
    if (!ini) return std::nullopt;
    return board_configs_from(*ini, reason);
}

}  // namespace rivak

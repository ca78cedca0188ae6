/*
 * Reads a board's preselector DAC fault mode and ready time from its section, keeping each default
 * for an absent key; a malformed key gives nullopt with the reason set.
 */
#include "settings/tuning_settings.h"

#include <utility>

#include "settings/section_reader.h"

namespace rivak {

std::optional<TuningSettings> tuning_settings(const IniSection& section, std::string& reason) {
    SectionReader keys(section, reason);
    TuningSettings s;
    static constexpr std::pair<const char*, PreselectorFault> kFaults[] = {
        {"None", PreselectorFault::None},
        {"NeverReady", PreselectorFault::NeverReady},
        {"SecondNeverReady", PreselectorFault::SecondNeverReady}};
    // Fault names match case-insensitively after trimming.
    s.preselector_fault = keys.choice("PreselectorDac.Fault", kFaults, "None, NeverReady or SecondNeverReady")
                              .value_or(s.preselector_fault);
    s.preselector_ready_us =
        keys.integer<uint32_t>("PreselectorDac.ReadyTime", 0, 10000000, "0..10000000 us").value_or(s.preselector_ready_us);
    if (!keys.ok()) return std::nullopt;
    return s;
}

}  // namespace rivak

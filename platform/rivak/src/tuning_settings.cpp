/*
 * Parses the preselector keys of a tuning section into TuningSettings, starting from its defaults.
 * Each key is optional. The first invalid key yields no settings and a reason naming the section,
 * the key, what is accepted and the value.
 */
#include "tuning_settings.h"
#include "section_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <utility>

namespace rivak {

namespace {


// The value is cut to 120 characters to keep the message within 256 bytes; snprintf truncates
// anything beyond that, such as a long section name.
void bad(const IniSection& section, std::string_view key, const char* what, std::string_view value,
         std::string& reason) {
    char text[256];
    std::snprintf(text, sizeof text, "[%s]: invalid %.*s (%s) '%.*s'", section.name().c_str(),
                  static_cast<int>(key.size()), key.data(), what,
                  static_cast<int>(std::min<size_t>(value.size(), 120)), value.data());
    reason = text;
}

}  // namespace

std::optional<TuningSettings> tuning_settings(const IniSection& section, std::string& reason) {
    TuningSettings s;
    if (const auto text = section.get("PreselectorDac.Fault")) {
        static constexpr std::pair<const char*, PreselectorFault> kFaults[] = {
            {"None", PreselectorFault::None},
            {"NeverReady", PreselectorFault::NeverReady},
            {"SecondNeverReady", PreselectorFault::SecondNeverReady}};
        const auto found = std::find_if(std::begin(kFaults), std::end(kFaults),
                                        [&](const auto& f) { return iequals(trimmed(*text), f.first); });
        if (found == std::end(kFaults)) {
            bad(section, "PreselectorDac.Fault", "None, NeverReady or SecondNeverReady", *text, reason);
            return std::nullopt;
        }
        s.preselector_fault = found->second;
    }
    if (const auto text = section.get("PreselectorDac.ReadyTime")) {
        const std::string_view digits = trimmed(*text);
        uint32_t us = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), us);
        // An empty value is rejected here explicitly. "12ms" fails because parsing stops before
        // the end, "-5" fails because from_chars takes no sign for an unsigned value, and 10000001
        // is over the limit.
        if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size() || us > 10000000) {
            bad(section, "PreselectorDac.ReadyTime", "0..10000000 us", *text, reason);
            return std::nullopt;
        }
        s.preselector_ready_us = us;
    }
    return s;
}

}  // namespace rivak

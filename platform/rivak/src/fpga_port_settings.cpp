/*
 * Reads a board's FPGA and ADC settings from an INI section. A key that is absent keeps its
 * default, and a present key must parse and be in range. Every key is still read after a problem,
 * but only the first problem's message goes to reason, and then the whole result is nullopt.
 */
#include "fpga_port_settings.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <utility>

namespace rivak {

namespace {

std::string_view trimmed(std::string_view s) {
    constexpr std::string_view space = " \t";
    const size_t first = s.find_first_not_of(space);
    // Text of only blanks becomes empty and is then rejected.
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(space) - first + 1);
}

// Decimal, or hexadecimal after "0x"; no sign.
std::optional<uint64_t> parse_unsigned(std::string_view text) {
    text = trimmed(text);
    int base = 10;
    // "0x" alone does not take this branch; it fails in base 10 at the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Signs are refused, including after "0x".
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Trailing text such as "12ab", or a value too large for 64 bits, is rejected.
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

class Keys {
public:
    Keys(const IniSection& section, std::string& reason) : section_(section), reason_(reason) {}
    bool ok() const { return ok_; }

    template <class Int>
    Int number(std::string_view key, uint64_t hi, const char* what, Int fallback) {
        const auto text = section_.get(key);
        if (!text) return fallback;
        const auto value = parse_unsigned(*text);
        // The comma operator records the problem and returns the fallback: a ReadyTime of 20000000
        // yields the default.
        if (!value || *value > hi) return bad(key, what, *text), fallback;
        return static_cast<Int>(*value);
    }

    template <class Enum, size_t N>
    Enum choice(std::string_view key, const std::pair<const char*, Enum> (&names)[N], const char* what,
                Enum fallback) {
        const auto text = section_.get(key);
        if (!text) return fallback;
        for (const auto& [name, value] : names)
            if (iequals(trimmed(*text), name)) return value;
        return bad(key, what, *text), fallback;
    }

private:
    void bad(std::string_view key, const char* what, std::string_view value) {
        if (!ok_) return;  // the first problem is the one reported
        ok_ = false;
        char text[256];
        std::snprintf(text, sizeof text, "[%s]: invalid %.*s (%s) '%.*s'", section_.name().c_str(),
                      static_cast<int>(key.size()), key.data(), what,
                      static_cast<int>(std::min<size_t>(value.size(), 120)), value.data());
        reason_ = text;
    }

    const IniSection& section_;
    std::string& reason_;
    bool ok_ = true;
};

}  // namespace

std::optional<FpgaPortSettings> fpga_port_settings(const IniSection& section, std::string& reason) {
    Keys k(section, reason);
    FpgaPortSettings s;
    static constexpr std::pair<const char*, FpgaFault> kFaults[] = {
        {"None", FpgaFault::None},
        {"NeverReady", FpgaFault::NeverReady},
        {"NotReadyForReset", FpgaFault::NotReadyForReset},
        {"DoneStuck", FpgaFault::DoneStuck},
        {"NeverDone", FpgaFault::NeverDone},
    };
    constexpr const char* kFaultNames = "None, NeverReady, NotReadyForReset, DoneStuck or NeverDone";
    const char* const keys[3] = {"FPGA.DEM.Fault", "FPGA.DEC.Fault", "FPGA.RS.Fault"};
    // Faults are stored in DEM, DEC, RS order, the order FpgaConfigModel reads them.
    for (size_t i = 0; i < 3; ++i) s.faults[i] = k.choice(keys[i], kFaults, kFaultNames, FpgaFault::None);
    s.ready_us = k.number<uint32_t>("FPGA.ReadyTime", 10000000, "0..10000000 us", s.ready_us);

    // An absent ADC.Present means the converter is present.
    s.adc.present = k.number<uint8_t>("ADC.Present", 1, "0 or 1", 1) != 0;
    s.adc.id = k.number<uint8_t>("ADC.Id", 255, "0..255", s.adc.id);
    s.adc.grade = k.number<uint8_t>("ADC.Grade", 255, "0..255", s.adc.grade);
    static constexpr std::pair<const char*, AdcOutput> kOutputs[] = {
        {"Both", AdcOutput::Both}, {"Dem24", AdcOutput::Dem24}, {"Dem384", AdcOutput::Dem384}};
    s.adc.output = k.choice("ADC.Output", kOutputs, "Both, Dem24 or Dem384", AdcOutput::Both);
    if (!k.ok()) return std::nullopt;
    return s;
}

}  // namespace rivak

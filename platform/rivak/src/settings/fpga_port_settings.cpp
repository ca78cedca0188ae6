/*
 * Reads a board's FPGA fault modes, ready time and ADC settings from its section. A local wrapper
 * around SectionReader folds the fallback into each call, so every field ends up as either its
 * key's valid value or its default. A bad key is still recorded and turns the whole result into
 * nullopt.
 */
#include "settings/fpga_port_settings.h"

#include "settings/section_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <utility>

namespace rivak {

namespace {

// Every key of these ports has a default: an absent or bad key keeps it (a bad one is reported).
class Keys {
public:
    Keys(const IniSection& section, std::string& reason) : reader_(section, reason) {}
    bool ok() const { return reader_.ok(); }

    // Integer keys here all start at 0; only the upper bound varies.
    template <class Int>
    Int number(std::string_view key, uint64_t hi, const char* what, Int fallback) {
        return reader_.integer<Int>(key, 0, static_cast<int64_t>(hi), what).value_or(fallback);
    }

    template <class Enum, size_t N>
    Enum choice(std::string_view key, const std::pair<const char*, Enum> (&names)[N], const char* what,
                Enum fallback) {
        return reader_.choice(key, names, what).value_or(fallback);
    }

private:
    SectionReader reader_;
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
    // The position in keys picks the slot of faults: 0 DEM, 1 DEC, 2 RS.
    for (size_t i = 0; i < 3; ++i) s.faults[i] = k.choice(keys[i], kFaults, kFaultNames, FpgaFault::None);
    s.ready_us = k.number<uint32_t>("FPGA.ReadyTime", 10000000, "0..10000000 us", s.ready_us);

    // Read as an integer limited to 0..1, with an absent key meaning present.
    s.adc.present = k.number<uint8_t>("ADC.Present", 1, "0 or 1", 1) != 0;
    s.adc.id = k.number<uint8_t>("ADC.Id", 255, "0..255", s.adc.id);
    s.adc.grade = k.number<uint8_t>("ADC.Grade", 255, "0..255", s.adc.grade);
    static constexpr std::pair<const char*, AdcOutput> kOutputs[] = {
        {"Both", AdcOutput::Both}, {"Dem24", AdcOutput::Dem24}, {"Dem384", AdcOutput::Dem384}};
    // ADC.Output names match case-insensitively after trimming.
    s.adc.output = k.choice("ADC.Output", kOutputs, "Both, Dem24 or Dem384", AdcOutput::Both);
    if (!k.ok()) return std::nullopt;
    return s;
}

}  // namespace rivak

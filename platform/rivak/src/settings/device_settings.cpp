/*
 * Builds a board's DeviceSettings from its section. Each key is read through one SectionReader
 * and, when absent, falls back to a default chosen by model, slot or convertor type. Besides plain
 * fields, it lays out byte images of the module EEPROM and the convertor EEPROM, writing
 * multi-byte values high byte first over memory filled with 0xFF. Slot-derived defaults make
 * serials and temperatures differ from board to board.
 */
#include "settings/device_settings.h"

#include "settings/section_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

namespace rivak {

namespace {

// ---- layouts the board library reads ----

// Module EEPROM (two-byte index): version, preselector voltage limits, gain reference, serial.
constexpr uint32_t kModuleEepromBytes = 512;
constexpr uint32_t kModuleVersionAt = 0;
constexpr uint32_t kGainReferenceAt = 16;
constexpr uint32_t kModuleSerialAt = 256;
// Max voltage words sit at 2*band and min ones at 2*band+4: band 1 uses bytes 2-3 and 6-7, band 2
// bytes 4-5 and 8-9, all below the gain reference at 16.
uint32_t max_voltage_at(uint32_t band) { return 2 * band; }
uint32_t min_voltage_at(uint32_t band) { return 2 * band + 4; }

// Convertor EEPROM: type 2 one-byte index, a byte per band and grid point; types 3 and 4
// two-byte index, a word per grid point, serial and version after the table.
constexpr uint32_t kType2EepromBytes = 256;
constexpr uint32_t kType34EepromBytes = 4096;
constexpr uint32_t kConvertorSerialAt = 128;
constexpr uint32_t kConvertorVersionAt = 132;
constexpr uint32_t kType2Points = 26;
constexpr uint32_t kType34Points = 25;

// Grid frequencies in MHz: type 2 from 900 (1600 stands twice), types 3 and 4 from 950.
double type2_grid_mhz(uint32_t p) {
    // Points 0..14 run 900..1600; from point 15 on, 50 is taken off, so point 15 is 1600 again and
    // point 25 ends at 2100.
    const double f = 900.0 + 50.0 * p;
    return f > 1600.0 ? f - 50.0 : f;
}
double type34_grid_mhz(uint32_t p) { return 950.0 + 50.0 * p; }

// Preselector control voltages rising with frequency, as a tuned varactor filter needs.
double default_type34_volts(uint32_t p) {
    // The exponent bends the curve: point 0 gives 1 V, and point 24, where the ratio is 1, gives
    // 18 V.
    return 1.0 + 17.0 * std::pow((type34_grid_mhz(p) - 950.0) / 1200.0, 1.2);
}
double default_type2_volts(uint32_t band, uint32_t p) {
    const double f = type2_grid_mhz(p);
    // Band 1 would pass 33 V at 2100 MHz, so it is capped at 25.5, the most a tenth-volt byte
    // holds.
    if (band == 1) return std::min(25.5, 1.0 + 19.0 * (f - 900.0) / 700.0);
    return f < 1600.0 ? 1.0 + 0.5 * (f - 900.0) / 700.0 : 1.5 + 17.0 * (f - 1600.0) / 500.0;
}

void put16(std::vector<uint8_t>& m, uint32_t at, uint16_t v) {
    m[at] = static_cast<uint8_t>(v >> 8);
    m[at + 1] = static_cast<uint8_t>(v);
}
void put32(std::vector<uint8_t>& m, uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) m[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}


struct ModelDefaults {
    uint8_t interface_version;
    uint8_t convertor_type;
};

// Per-model interface version and convertor type, used when those keys are absent; the final
// return covers any value outside the three listed models.
ModelDefaults model_defaults(Model model) {
    switch (model) {
    case Model::E: return {2, 3};
    case Model::M1: return {3, 2};
    case Model::M: return {4, 4};
    }
    return {2, 3};
}

}  // namespace

std::optional<DeviceSettings> device_settings(const IniSection& section, Model model, uint32_t slot,
                                              std::string& reason) {
    SectionReader r(section, reason);
    DeviceSettings s;
    const ModelDefaults d = model_defaults(model);
    const uint32_t code = static_cast<uint32_t>(model);

    // ---- interface module and convertor kind ----
    s.interface_version = r.integer<uint8_t>("InterfaceVersion", 0, 255, "0..255").value_or(d.interface_version);
    // The override comes after the read, so a present InterfaceVersion is still validated but its
    // value is ignored for model E.
    if (model == Model::E) s.interface_version = 2;  // model E has no version register
    static constexpr std::pair<const char*, uint8_t> kTypes[] = {{"None", 0}, {"0", 0}, {"2", 2}, {"3", 3}, {"4", 4}};
    s.convertor_type = r.choice("ConvertorType", kTypes, "None, 2, 3 or 4").value_or(d.convertor_type);
    // Without the key, the flag is set for convertor types 3 and 4 and cleared for 0 and 2.
    s.convertor_flag = r.flag("ConvertorFlag").value_or(s.convertor_type == 3 || s.convertor_type == 4);

    // ---- I2C controller ----
    s.i2c_prescaler = r.integer<uint16_t>("I2C.Prescaler", 0, 0xFFFF, "0..65535").value_or(82);
    static constexpr std::pair<const char*, I2CFault> kI2CFaults[] = {
        {"None", I2CFault::None}, {"StuckBusy", I2CFault::StuckBusy}, {"CommandHangs", I2CFault::CommandHangs}};
    s.i2c_fault = r.choice("I2C.Fault", kI2CFaults, "None, StuckBusy or CommandHangs").value_or(I2CFault::None);

    // ---- module EEPROM ----
    EepromSettings& pcb = s.module_eeprom;
    pcb.present = r.flag("ModuleEeprom.Present").value_or(true);
    // Where the board's generation puts it: the library addresses it by the interface version.
    const uint8_t pcb_address = model == Model::E || s.interface_version >= 4 ? 0xA6 : 0xA2;
    // Clearing bit 0 keeps the write form of the address: a configured 0xA3 becomes 0xA2.
    pcb.address = r.integer<uint8_t>("ModuleEeprom.Address", 0, 0xFE, "0..0xFE").value_or(pcb_address) & 0xFE;
    pcb.index_bytes = 2;
    pcb.memory.assign(kModuleEepromBytes, 0xFF);
    pcb.memory[kModuleVersionAt] = r.integer<uint8_t>("ModuleVersion", 0, 255, "0..255").value_or(2);
    // The default serial is code*1000000 + 230000 + slot: a model whose value is 1, in slot 3,
    // gets 1230003, stored as four bytes from 256.
    put32(pcb.memory, kModuleSerialAt,
          r.integer<uint32_t>("ModuleSerial", 0, 0xFFFFFFFF, "0..0xFFFFFFFF").value_or(code * 1000000 + 230000 + slot));
    // The signed tenths are stored as their two's-complement byte, so -5 lands as 0xFB; the
    // default 15 stands for 1.5.
    pcb.memory[kGainReferenceAt] =
        static_cast<uint8_t>(r.integer<int8_t>("GainReference", -128, 127, "-128..127 tenths").value_or(15));
    // Only type 2 gets real band 2 limits; otherwise band 2 defaults to 0xFFFF and -1, both stored
    // as 0xFFFF, the same as the fill.
    const bool two_bands = s.convertor_type == 2;
    const uint16_t max_default[2] = {static_cast<uint16_t>(two_bands ? 2550 : 2000),
                                     static_cast<uint16_t>(two_bands ? 2200 : 0xFFFF)};
    const int16_t min_default[2] = {50, static_cast<int16_t>(two_bands ? 50 : -1)};
    for (uint32_t b = 1; b <= 2; ++b) {
        const std::string max_key = "PreselectorMax" + std::to_string(b);
        const std::string min_key = "PreselectorMin" + std::to_string(b);
        put16(pcb.memory, max_voltage_at(b),
              r.integer<uint16_t>(max_key, 0, 0xFFFF, "0..0xFFFF hundredths of a volt").value_or(max_default[b - 1]));
        put16(pcb.memory, min_voltage_at(b),
              static_cast<uint16_t>(r.integer<int16_t>(min_key, -32768, 32767, "-32768..32767 hundredths of a volt")
                                        .value_or(min_default[b - 1])));
    }

    // ---- convertor EEPROM ----
    EepromSettings& conv = s.convertor_eeprom;
    // Type 0 means none fitted, so the EEPROM defaults to absent, yet its image is still built
    // below with the types 3 and 4 layout.
    conv.present = r.flag("ConvertorEeprom.Present").value_or(s.convertor_type != 0);
    conv.address = 0xA0;
    if (s.convertor_type == 2) {
        conv.index_bytes = 1;
        conv.memory.assign(kType2EepromBytes, 0xFF);
        for (uint32_t b = 1; b <= 2; ++b) {
            const std::string key = "ConvertorTable" + std::to_string(b);
            const auto volts = r.list(key, kType2Points, 0.0, 25.5, "26 voltages 0..25.5");
            for (uint32_t p = 0; p < kType2Points; ++p) {
                const double v = volts ? (*volts)[p] : default_type2_volts(b, p);
                // Each grid point takes four bytes, band b's byte at offset b-1: point 2 of band 2
                // lands at byte 9, and 25.5 V rounds to 255.
                conv.memory[4 * p + b - 1] = static_cast<uint8_t>(std::lround(v * 10.0));
            }
        }
    } else {
        conv.index_bytes = 2;
        conv.memory.assign(kType34EepromBytes, 0xFF);
        const auto volts = r.list("ConvertorTable", kType34Points, 0.0, 65.535, "25 voltages 0..65.535");
        for (uint32_t p = 0; p < kType34Points; ++p) {
            const double v = volts ? (*volts)[p] : default_type34_volts(p);
            // Millivolts go as a big-endian word at 4*p, so 65.535 V, the top of the range,
            // becomes 0xFFFF.
            put16(conv.memory, 4 * p, static_cast<uint16_t>(std::lround(v * 1000.0)));
        }
        // The default serial is 30000000 + type*100000 + slot*17, so type 3 in slot 2 gets
        // 30300034, stored from byte 128 after the table.
        put32(conv.memory, kConvertorSerialAt,
              r.integer<uint32_t>("ConvertorSerial", 0, 0xFFFFFFFF, "0..0xFFFFFFFF")
                  .value_or(30000000 + s.convertor_type * 100000 + slot * 17));
        conv.memory[kConvertorVersionAt] = r.integer<uint8_t>("ConvertorVersion", 0, 255, "0..255")
                                               .value_or(s.convertor_type == 4 ? 3 : 2);
    }

    // ---- temperature sensor: near 40 degrees, a little different on every board ----
    s.sensor.present = r.flag("Sensor.Present").value_or(true);
    // Without the key, slot % 5 spreads the PCB temperature over 36..40.
    s.sensor.pcb = r.integer<uint8_t>("PcbTemperature", 0, 255, "0..255").value_or(static_cast<uint8_t>(36 + slot % 5));
    const double fpga = r.number("FpgaTemperature", 0.0, 255.75, "0..255.75")
                            .value_or(40.0 + slot % 3 + 0.25 * (slot % 4));
    // Whole quarters are rounded down: 41.3 gives 165, so fpga_high is 41 and fpga_low is 1<<6 =
    // 0x40; the top value 255.75 gives 255 and 0xC0.
    const auto quarters = static_cast<uint32_t>(std::lround(std::floor(fpga * 4.0)));
    s.sensor.fpga_high = static_cast<uint8_t>(quarters / 4);
    s.sensor.fpga_low = static_cast<uint8_t>((quarters % 4) << 6);

    // ---- synthesizers ----
    static constexpr std::pair<const char*, SynthesizerFault> kSFaults[] = {
        {"None", SynthesizerFault::None},        {"NeverLocks", SynthesizerFault::NeverLocks},
        {"RefusesR", SynthesizerFault::RefusesR}, {"RefusesControl", SynthesizerFault::RefusesControl},
        {"RefusesN", SynthesizerFault::RefusesN}};
    // The L synthesizer takes the name RefusesFunction where the S one takes RefusesControl; both
    // map to the same fault value.
    static constexpr std::pair<const char*, SynthesizerFault> kLFaults[] = {
        {"None", SynthesizerFault::None},         {"NeverLocks", SynthesizerFault::NeverLocks},
        {"RefusesR", SynthesizerFault::RefusesR}, {"RefusesFunction", SynthesizerFault::RefusesControl},
        {"RefusesN", SynthesizerFault::RefusesN}};
    s.s_synthesizer.fault =
        r.choice("SSynth.Fault", kSFaults, "None, NeverLocks, RefusesR, RefusesControl or RefusesN")
            .value_or(SynthesizerFault::None);
    s.s_synthesizer.lock_us = r.integer<uint32_t>("SSynth.LockTime", 0, 10000000, "0..10000000 us").value_or(3000);
    s.l_synthesizer.fault =
        r.choice("LSynth.Fault", kLFaults, "None, NeverLocks, RefusesR, RefusesFunction or RefusesN")
            .value_or(SynthesizerFault::None);
    s.l_synthesizer.lock_us = r.integer<uint32_t>("LSynth.LockTime", 0, 10000000, "0..10000000 us").value_or(5000);

    // Every key has been read by now, but only the first bad one is in the reason.
    if (!r.ok()) return std::nullopt;
    return s;
}

}  // namespace rivak

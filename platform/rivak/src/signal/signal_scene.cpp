// The [Scene] section of the board description file:
//
//   [Scene]
//   NoiseFloor=-60
//   Carrier1=1000e6, L, 1e6, QPSK, -20, 12, 1200, 1500
//   Carrier2=70e6, IF, 2e6, BPSK, -25, 10
//
// NoiseFloor: white noise over the ADC's band, dB relative to a full-scale sine, -150..0
// (default -60). CarrierN, N = 1, 2, ... without gaps, at most 64: frequency Hz at its input
// (1..3e9), input (L: through the L-band convertor, IF: the direct input), symbol rate
// (1e3..60e6 symbols/s), BPSK or QPSK, level at the ADC dBFS (-150..0), Eb/N0 dB (-10..60),
// then optionally the TDMA burst length and burst period in symbols (both or neither,
// 1 <= burst < period <= 1e7). A section without CarrierN keys: noise only. Letter case is
// ignored; a value may end in a "; comment" (no value here holds ';').
#include "signal/signal_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "settings/section_reader.h"
#include "zport/text.hpp"

namespace rivak {

namespace {

constexpr size_t kMaxCarriers = 64;
constexpr std::string_view kCarrierPrefix = "Carrier";

// The value without a trailing "; comment" and surrounding blanks.
std::string_view value_text(std::string_view raw) {
    const size_t semicolon = raw.find(';');
    return zport::trim_blanks(raw.substr(0, semicolon));
}

void fail(std::string& reason, const IniSection& section, std::string_view key, const char* what,
          std::string_view value) {
    char text[256];
    std::snprintf(text, sizeof text, "[%s]: invalid %.*s (%s) '%.*s'", section.name().c_str(),
                  static_cast<int>(std::min<size_t>(key.size(), 40)), key.data(), what,
                  static_cast<int>(std::min<size_t>(value.size(), 120)), value.data());
    reason = text;
}

// N of a "CarrierN" key: 1..64 written without leading zeros; 0 for any other key.
size_t carrier_number(std::string_view key) {
    if (key.size() <= kCarrierPrefix.size() || !zport::ascii_istarts_with(key, kCarrierPrefix))
        return 0;
    const std::string_view digits = key.substr(kCarrierPrefix.size());
    if (digits.size() > 2 || digits.front() == '0') return kMaxCarriers + 1;
    size_t n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return kMaxCarriers + 1;
        n = n * 10 + static_cast<size_t>(c - '0');
    }
    return n;
}

bool in_range(std::optional<double> v, double lo, double hi) { return v && *v >= lo && *v <= hi; }

// One carrier's fields; the description of the first bad field in `what` otherwise.
std::optional<SceneCarrier> parse_carrier(std::string_view text, const char*& what) {
    std::array<std::string_view, 8> fields{};
    size_t count = 0;
    std::string_view rest = text;
    while (true) {
        const size_t comma = rest.find(',');
        if (count == fields.size()) {
            what = "6 or 8 comma-separated fields";
            return std::nullopt;
        }
        fields[count++] = zport::trim_blanks(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    if (count != 6 && count != 8) {
        what = "6 or 8 comma-separated fields";
        return std::nullopt;
    }
    SceneCarrier c;
    const auto hz = parse_double(fields[0]);
    if (!in_range(hz, 1, 3e9)) return what = "frequency 1..3e9 Hz", std::nullopt;
    c.hz = *hz;
    if (zport::ascii_iequal(fields[1], "L")) {
        c.input = Input::LBand;
    } else if (zport::ascii_iequal(fields[1], "IF")) {
        c.input = Input::Intermediate;
    } else {
        return what = "input L or IF", std::nullopt;
    }
    const auto rate = parse_double(fields[2]);
    if (!in_range(rate, 1e3, 60e6)) return what = "symbol rate 1e3..60e6", std::nullopt;
    c.symbol_rate = *rate;
    if (zport::ascii_iequal(fields[3], "BPSK")) {
        c.modulation = Modulation::Bpsk;
    } else if (zport::ascii_iequal(fields[3], "QPSK")) {
        c.modulation = Modulation::Qpsk;
    } else {
        return what = "modulation BPSK or QPSK", std::nullopt;
    }
    const auto level = parse_double(fields[4]);
    if (!in_range(level, -150, 0)) return what = "level -150..0 dBFS", std::nullopt;
    c.level_db = *level;
    const auto ebn0 = parse_double(fields[5]);
    if (!in_range(ebn0, -10, 60)) return what = "Eb/N0 -10..60 dB", std::nullopt;
    c.ebn0_db = *ebn0;
    if (count == 8) {
        const auto burst = parse_double(fields[6]);
        const auto period = parse_double(fields[7]);
        const bool whole = burst && period && std::floor(*burst) == *burst && std::floor(*period) == *period;
        if (!whole || *burst < 1 || *burst >= *period || *period > 1e7)
            return what = "burst and period symbols, 1 <= burst < period <= 1e7", std::nullopt;
        c.burst_symbols = static_cast<uint32_t>(*burst);
        c.period_symbols = static_cast<uint32_t>(*period);
    }
    return c;
}

}  // namespace

// The first carrier is what the operator program tunes to with its own defaults (BPSK, carrier
// 1000 MHz, clock 1000 kHz), so a first start shows it held. Both TDMA carriers send 1200
// symbols in every 1500 (a 1.5 ms frame at 1 Msymbol/s): long enough a burst for the loops to
// hold it and show a steady constellation, and a 300-symbol pause that one format-1 buffer at
// the matched clock (16384 symbols, about 11 frames) shows several times over. The QPSK carrier
// 5 MHz above lies far outside the loops' reach of a demodulator tuned to 1000 MHz (at most
// twice a twelfth of the clock) and outside its band.
SignalScene default_scene() {
    SignalScene scene;
    scene.noise_floor_db = -60;
    scene.carriers = {
        {1000e6, Input::LBand, 1e6, Modulation::Bpsk, -20, 12, 1200, 1500},
        {1005e6, Input::LBand, 1e6, Modulation::Qpsk, -20, 12, 1200, 1500},
        {1012.5e6, Input::LBand, 256e3, Modulation::Bpsk, -23, 10, 0, 0},
        {70e6, Input::Intermediate, 1e6, Modulation::Qpsk, -20, 12, 0, 0},
        {140e6, Input::Intermediate, 1e6, Modulation::Qpsk, -20, 12, 0, 0},
    };
    return scene;
}

std::optional<SignalScene> scene_from(const IniFile& ini, std::string& reason) {
    const IniSection* section = ini.section("Scene");
    if (!section) return default_scene();

    SignalScene scene;
    std::array<std::string_view, kMaxCarriers> carrier_text{};
    std::array<std::string_view, kMaxCarriers> carrier_key{};
    size_t highest = 0;
    size_t count = 0;
    bool floor_seen = false;
    for (const IniSection::Entry& entry : section->entries()) {
        const std::string_view value = value_text(entry.value);
        if (zport::ascii_iequal(entry.key, "NoiseFloor")) {
            if (floor_seen) continue;  // the first of a repeated key counts, as IniSection::get
            floor_seen = true;
            const auto floor = parse_double(value);
            if (!in_range(floor, -150, 0)) return fail(reason, *section, entry.key, "-150..0 dBFS", value), std::nullopt;
            scene.noise_floor_db = *floor;
            continue;
        }
        const size_t n = carrier_number(entry.key);
        if (n == 0) return fail(reason, *section, entry.key, "unknown key", value), std::nullopt;
        if (n > kMaxCarriers)
            return fail(reason, *section, entry.key, "carriers are Carrier1..Carrier64", value), std::nullopt;
        if (!carrier_text[n - 1].empty() || !carrier_key[n - 1].empty()) continue;
        carrier_text[n - 1] = value;
        carrier_key[n - 1] = entry.key;
        highest = std::max(highest, n);
        ++count;
    }
    if (count != highest) {
        // A gap: name the first key past it.
        for (size_t i = 0; i < highest; ++i) {
            if (!carrier_key[i].empty()) continue;
            for (size_t j = i + 1; j < highest; ++j) {
                if (carrier_key[j].empty()) continue;
                fail(reason, *section, carrier_key[j], "carriers are numbered 1, 2, ... without gaps",
                     carrier_text[j]);
                return std::nullopt;
            }
        }
    }
    for (size_t i = 0; i < highest; ++i) {
        const char* what = "";
        const auto carrier = parse_carrier(carrier_text[i], what);
        if (!carrier) return fail(reason, *section, carrier_key[i], what, carrier_text[i]), std::nullopt;
        scene.carriers.push_back(*carrier);
    }
    return scene;
}

}  // namespace rivak

/*
 * Models the demodulator's two gain stages. The first stage's attenuator and level come from the
 * word at Dem+0; the second stage's gain and control words come from writes at either the
 * library's or the program's addresses. Each value is either manual, read straight from the
 * written word, or automatic, computed from the feed when one is set and from fixed defaults when
 * not. The second level is given in 12-bit form for the combined level register and, except on
 * model M, in 16-bit form through reads at two addresses.
 */
#include "tuning/gain_model.h"

#include <algorithm>
#include <cmath>

namespace rivak {

namespace {
constexpr uint32_t kFirstWord = 0;       // Dem+0
constexpr uint32_t kSecondGain = 18;     // Dem+72
constexpr uint32_t kSecondControl = 20;  // Dem+80
constexpr uint32_t kProgramSecondControl = 0x90;
constexpr uint32_t kSecondLevelA = 7;    // Dem+28 (models E, M1)
constexpr uint32_t kSecondLevelB = 112;  // Dem+448 (models E, M1)
constexpr uint32_t kProgramSecondGain = 0xA0;
constexpr double kAutomaticAttenuationDb = 10.0;
}  // namespace

GainModel::GainModel(RegisterBus& bus, uint32_t dem_index, Model model, uint8_t convertor_type)
    : bus_(bus), dem_(dem_index), twelve_bit_second_(model == Model::M), coarse_(convertor_type <= 2) {
    if (!twelve_bit_second_) {
        bus.on_read(dem_index + kSecondLevelA, &read_second, this);
        bus.on_read(dem_index + kSecondLevelB, &read_second, this);
    }
    bus.on_write(dem_index + kSecondGain, &write_second, this);
    bus.on_write(dem_index + kProgramSecondGain, &write_second, this);
    bus.on_write(dem_index + kSecondControl, &write_second_control, this);
    bus.on_write(dem_index + kProgramSecondControl, &write_second_control, this);
}

void GainModel::write_second(void* ctx, uint32_t, uint32_t value) {
    // Only the low 16 bits are kept, whichever of the two addresses was written.
    static_cast<GainModel*>(ctx)->second_word_ = value & 0xFFFFu;
}

void GainModel::write_second_control(void* ctx, uint32_t, uint32_t value) {
    static_cast<GainModel*>(ctx)->second_control_ = value & 0x0FFFFFFFu;
}

double GainModel::applied_second_gain_db(double automatic_db) const {
    if (second_manual()) return second_gain_db();
    // The loop regulates its output to the threshold: a lower one leaves that much headroom.
    const uint32_t threshold = second_control_ & 0xFFFFu;
    double gain = automatic_db;
    // A threshold of half the nominal lowers the gain by about 6 dB; a zero threshold leaves the
    // automatic gain unchanged.
    if (threshold != 0) gain += 20.0 * std::log10(static_cast<double>(threshold) / kNominalThreshold);
    gain = std::clamp(gain, 0.0, kMaxSecondGainDb);
    // A level held to the limit is a gain held from below.
    if (const uint32_t limit = second_limit(); limit != 0)
        gain = std::max(gain, -20.0 * std::log10(static_cast<double>(limit) / 4096.0));
    // With a limit of 2048, the result is at least about 6 dB, since 4096 x 10^(-6/20) is about
    // 2048.
    return gain;
}

// This dereferences feed_ without checking it; the level functions call it only after ruling out a
// null feed.
double GainModel::automatic_second_gain_db() const { return applied_second_gain_db(feed_->second_stage_gain_db()); }

uint32_t GainModel::attenuator_code() const {
    const uint32_t word = bus_.written(dem_ + kFirstWord);
    // In manual mode the code is taken from bit 16 up, masked to the attenuator's width.
    if ((word & kManual) != 0) return (word >> 16) & (coarse_ ? 0x1Fu : 0x7Fu);
    if (feed_ == nullptr) return coarse_ ? kAutomaticCoarseCode : kAutomaticFineCode;
    // The loop attenuates what the input has beyond its reference, in the attenuator's steps.
    const double step = coarse_ ? 2.0 : 0.5;
    const double top = coarse_ ? 31.0 : 127.0;
    const double db = kAutomaticAttenuationDb + feed_->input_over_reference_db();
    // For example, with fine steps and the input 3 dB over its reference, 13 dB / 0.5 = 26, which
    // lies within 0 to 127.
    return static_cast<uint32_t>(std::clamp(std::nearbyint(db / step), 0.0, top));
}

double GainModel::attenuation_db() const { return attenuator_code() * (coarse_ ? 2.0 : 0.5); }

uint32_t GainModel::first_level() const {
    const uint32_t word = bus_.written(dem_ + kFirstWord);
    const uint32_t gain = word & 0xFFF;
    if ((word & kManual) != 0) return gain;
    // In automatic mode a written level of zero falls back to kAutomaticFirstLevel; in manual mode
    // zero is returned as it is.
    return gain != 0 ? gain : kAutomaticFirstLevel;
}

uint32_t GainModel::second_level_12() const {
    // The 15-bit manual gain drops its three low bits to fit 12 bits, so 0x7FFF gives 4095.
    if (second_manual()) return (second_word_ & 0x7FFF) >> 3;
    const uint32_t limit = second_limit() != 0 ? second_limit() : 4095u;
    if (feed_ == nullptr) return std::min(kAutomaticSecondLevel12, limit);
    const double level = 4096.0 * std::pow(10.0, -automatic_second_gain_db() / 20.0);
    // For example, an automatic gain of 20 dB gives 4096 x 0.1 = 409.6, which rounds to 410 and is
    // then capped by the limit.
    return std::min(static_cast<uint32_t>(std::clamp(std::nearbyint(level), 1.0, 4095.0)), limit);
}

uint32_t GainModel::second_level() const {
    if (twelve_bit_second_) return second_level_12();
    // In manual mode the gain is doubled and its top bit copied into bit 0, so 0x7FFF maps to
    // 0xFFFF and 0 maps to 0.
    const uint32_t gain = second_word_ & 0x7FFF;
    // The 15-bit gain to the level's full scale.
    if (second_manual()) return (gain << 1) | (gain >> 14);
    // The limit counts in the 12-bit level's steps.
    const uint32_t limit = second_limit() != 0 ? second_limit() << 4 : 65535u;
    // Shifting by 4 puts a 12-bit limit on the 16-bit scale: 2048 becomes 32768.
    if (feed_ == nullptr) return std::min(kAutomaticSecondLevel16, limit);
    const double level = 65536.0 * std::pow(10.0, -automatic_second_gain_db() / 20.0);
    return std::min(static_cast<uint32_t>(std::clamp(std::nearbyint(level), 1.0, 65535.0)), limit);
}

double GainModel::second_gain_db() const {
    const double full = twelve_bit_second_ ? 4096.0 : 65536.0;
    // A level of zero is taken as one so the log stays finite; for example, a 12-bit level of 2048
    // gives about 6 dB.
    return -20.0 * std::log10(std::max<uint32_t>(second_level(), 1) / full);
}

// On every model the first level goes in the high half of the register and the 12-bit second level
// in the low half.
uint32_t GainModel::level_register() const { return first_level() << 16 | second_level_12(); }

uint32_t GainModel::read_second(void* ctx, uint32_t) { return static_cast<const GainModel*>(ctx)->second_level(); }

}  // namespace rivak

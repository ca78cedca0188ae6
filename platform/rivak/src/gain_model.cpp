/*
 * Derives the demodulator's gain-stage levels from what was written to its registers and, in
 * automatic mode without a manual bit, from an optional feed; without a feed, fixed automatic
 * values apply. The second stage's word is latched from writes to Dem+72 and index 0xA0. On models
 * other than M, reads of Dem+28 and Dem+448 return a 16-bit second level; model M uses a 12-bit
 * scale. level_register packs the first level above the 12-bit second level.
 */
#include "gain_model.h"

#include <algorithm>
#include <cmath>

namespace rivak {

namespace {
constexpr uint32_t kFirstWord = 0;       // Dem+0
constexpr uint32_t kSecondGain = 18;     // Dem+72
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
}

void GainModel::write_second(void* ctx, uint32_t, uint32_t value) {
    static_cast<GainModel*>(ctx)->second_word_ = value & 0xFFFFu;
}

uint32_t GainModel::attenuator_code() const {
    const uint32_t word = bus_.written(dem_ + kFirstWord);
    // The manual code sits at bit 16: 5 bits when coarse, 7 when fine.
    if ((word & kManual) != 0) return (word >> 16) & (coarse_ ? 0x1Fu : 0x7Fu);
    if (feed_ == nullptr) return coarse_ ? kAutomaticCoarseCode : kAutomaticFineCode;
    // The loop attenuates what the input has beyond its reference, in the attenuator's steps.
    const double step = coarse_ ? 2.0 : 0.5;
    const double top = coarse_ ? 31.0 : 127.0;
    const double db = kAutomaticAttenuationDb + feed_->input_over_reference_db();
    // Rounding is nearbyint's: fine with 3 dB over reference gives 13/0.5 = 26; coarse gives 6.5,
    // which rounds to 6 in the default mode. The result is clamped to 0..top.
    return static_cast<uint32_t>(std::clamp(std::nearbyint(db / step), 0.0, top));
}

double GainModel::attenuation_db() const { return attenuator_code() * (coarse_ ? 2.0 : 0.5); }

// The first level's gain is the low 12 bits of the Dem+0 word.
uint32_t GainModel::first_level() const {
    const uint32_t word = bus_.written(dem_ + kFirstWord);
    const uint32_t gain = word & 0xFFF;
    if ((word & kManual) != 0) return gain;
    // In automatic mode, a zero gain field means the fixed automatic level.
    return gain != 0 ? gain : kAutomaticFirstLevel;
}

uint32_t GainModel::second_level_12() const {
    // The 15-bit gain is brought to 12 bits by dropping its low three bits.
    if (second_manual()) return (second_word_ & 0x7FFF) >> 3;
    if (feed_ == nullptr) return kAutomaticSecondLevel12;
    // At 6 dB, 4096 × 0.501 gives 2053; the clamp to 1..4095 keeps it within 12 bits and nonzero.
    const double level = 4096.0 * std::pow(10.0, -feed_->second_stage_gain_db() / 20.0);
    return static_cast<uint32_t>(std::clamp(std::nearbyint(level), 1.0, 4095.0));
}

uint32_t GainModel::second_level() const {
    if (twelve_bit_second_) return second_level_12();
    const uint32_t gain = second_word_ & 0x7FFF;
    // The 15-bit gain to the level's full scale.
    if (second_manual()) return (gain << 1) | (gain >> 14);
    if (feed_ == nullptr) return kAutomaticSecondLevel16;
    const double level = 65536.0 * std::pow(10.0, -feed_->second_stage_gain_db() / 20.0);
    return static_cast<uint32_t>(std::clamp(std::nearbyint(level), 1.0, 65535.0));
}

double GainModel::second_gain_db() const {
    const double full = twelve_bit_second_ ? 4096.0 : 65536.0;
    // A floor of 1 avoids the log of zero; a level of 32768 out of 65536 gives about 6.02 dB.
    return -20.0 * std::log10(std::max<uint32_t>(second_level(), 1) / full);
}

// The second level here is always the 12-bit one, whatever the model.
uint32_t GainModel::level_register() const { return first_level() << 16 | second_level_12(); }

uint32_t GainModel::read_second(void* ctx, uint32_t) { return static_cast<const GainModel*>(ctx)->second_level(); }

}  // namespace rivak

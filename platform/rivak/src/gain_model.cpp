#include "gain_model.h"

namespace rivak {

namespace {
constexpr uint32_t kFirstWord = 0;       // Dem+0
constexpr uint32_t kSecondGain = 18;     // Dem+72
constexpr uint32_t kSecondLevelA = 7;    // Dem+28 (models E, M1)
constexpr uint32_t kSecondLevelB = 112;  // Dem+448 (models E, M1)
constexpr uint32_t kManual = 0x8000;
}  // namespace

GainModel::GainModel(RegisterBus& bus, uint32_t dem_index, Model model, uint8_t convertor_type)
    : bus_(bus), dem_(dem_index), twelve_bit_second_(model == Model::M), coarse_(convertor_type <= 2) {
    if (!twelve_bit_second_) {
        bus.on_read(dem_index + kSecondLevelA, &read_second, this);
        bus.on_read(dem_index + kSecondLevelB, &read_second, this);
    }
}

uint32_t GainModel::attenuator_code() const {
    const uint32_t word = bus_.written(dem_ + kFirstWord);
    if ((word & kManual) == 0) return coarse_ ? kAutomaticCoarseCode : kAutomaticFineCode;
    return (word >> 16) & (coarse_ ? 0x1Fu : 0x7Fu);
}

uint32_t GainModel::first_level() const {
    const uint32_t word = bus_.written(dem_ + kFirstWord);
    const uint32_t gain = word & 0xFFF;
    if ((word & kManual) != 0) return gain;
    return gain != 0 ? gain : kAutomaticFirstLevel;
}

uint32_t GainModel::second_level() const {
    const uint32_t word = bus_.written(dem_ + kSecondGain);
    const uint32_t gain = word & 0x7FFF;
    if ((word & kManual) == 0) return twelve_bit_second_ ? kAutomaticSecondLevel12 : kAutomaticSecondLevel16;
    // The 15-bit gain to the level's full scale.
    return twelve_bit_second_ ? gain >> 3 : (gain << 1) | (gain >> 14);
}

uint32_t GainModel::level_register() const {
    return first_level() << 16 | (twelve_bit_second_ ? second_level() : 0u);
}

uint32_t GainModel::read_second(void* ctx, uint32_t) { return static_cast<const GainModel*>(ctx)->second_level(); }

}  // namespace rivak

// The gain chain's board side: the first gain stage's control word (Dem+0 write: bit 15 manual,
// bits 0-11 the gain by hand or the automatic loop's target level, bits 16-20 (type 2) or 16-22
// (types 3, 4) the attenuator code by hand), the second stage's words (the library's Dem+80 and
// Dem+72, or the program's DemBase+0x90 and +0xA0; the last one written counts), and the levels
// and code they report. The second stage's control word (Dem+80, DemBase+0x90) holds the
// automatic loop's threshold (bits 0-15: the output level it regulates to, 12000 nominal) and
// its limit (bits 16-27: the highest 12-bit level the loop may report, that is the least gain
// it may apply; 0, as at power-on, leaves the loop its whole range); its gain word (Dem+72,
// DemBase+0xA0) bit 15 manual, bits 0-14 the gain by hand. The attenuator code sits in the
// status words, the first level (12 bits) in bits 16-27 of level registers A and B (Dem+24,
// Dem+384 = DemBase+0x60), the second level (12 bits) in bits 0-11 of those, and on models E and
// M1 a 16-bit second level in Dem+28 and Dem+448. The automatic stages settle where the signal
// at the board's input puts them (GainFeed); without a feed, at fixed levels.
#ifndef RIVAK_SRC_GAIN_MODEL_H
#define RIVAK_SRC_GAIN_MODEL_H

#include <cstdint>

#include "rivak/types.h"
#include "rivak/register_bus.h"

namespace rivak {

// What the automatic stages see of the signal.
class GainFeed {
public:
    // The input power over the level at which the automatic first stage attenuates 10 dB.
    virtual double input_over_reference_db() const = 0;
    // The gain the automatic second stage settles at, dB (0 to about 72).
    virtual double second_stage_gain_db() const = 0;

protected:
    ~GainFeed() = default;
};

class GainModel {
public:
    // What the automatic loops settle at.
    static constexpr uint32_t kAutomaticFirstLevel = 240;
    static constexpr uint32_t kAutomaticCoarseCode = 5;  // type 2: 10 dB
    static constexpr uint32_t kAutomaticFineCode = 20;   // types 3, 4: 10 dB
    static constexpr uint32_t kAutomaticSecondLevel12 = 1024;
    static constexpr uint32_t kAutomaticSecondLevel16 = 16384;

    GainModel(RegisterBus& bus, uint32_t dem_index, Model model, uint8_t convertor_type);
    GainModel(const GainModel&) = delete;
    GainModel& operator=(const GainModel&) = delete;

    void set_feed(const GainFeed* feed) { feed_ = feed; }

    uint32_t attenuator_code() const;
    uint32_t first_level() const;
    // 16 bits on models E and M1, 12 on model M.
    uint32_t second_level() const;
    uint32_t level_register() const;
    // The attenuation the first stage applies, dB.
    double attenuation_db() const;
    // The second stage's gain, dB: -20 log10(level / full scale).
    double second_gain_db() const;
    bool second_manual() const { return (second_word_ & kManual) != 0; }
    // The gain the second stage applies, dB, when its automatic loop at the nominal threshold
    // and with no limit would apply `automatic_db`: that moved by the threshold and held to the
    // limit, or the manual gain.
    double applied_second_gain_db(double automatic_db) const;

    // The automatic loop's nominal threshold (the program's normal word).
    static constexpr uint32_t kNominalThreshold = 12000;
    // The most gain a 12-bit level can report: -20 log10(1 / 4096).
    static constexpr double kMaxSecondGainDb = 72.247;

private:
    static constexpr uint32_t kManual = 0x8000;
    static uint32_t read_second(void* ctx, uint32_t index);
    static void write_second(void* ctx, uint32_t index, uint32_t value);
    static void write_second_control(void* ctx, uint32_t index, uint32_t value);
    uint32_t second_limit() const { return (second_control_ >> 16) & 0xFFFu; }
    double automatic_second_gain_db() const;
    uint32_t second_level_12() const;

    const RegisterBus& bus_;
    const uint32_t dem_;
    const bool twelve_bit_second_;  // model M
    const bool coarse_;             // a 5-bit attenuator of 2 dB steps (convertor type 2)
    uint32_t second_word_ = 0;      // bit 15 manual, bits 0-14 gain
    uint32_t second_control_ = 0;   // bits 0-15 threshold, 16-27 limit
    const GainFeed* feed_ = nullptr;
};

}  // namespace rivak

#endif

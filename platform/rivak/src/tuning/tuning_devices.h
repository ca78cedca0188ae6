// The devices of a board's tuning: the carrier path, the gain stages, the symbol timing and the
// preselector DACs (rivak/tuning.h is their face for tests). Built with the board after the
// synthesizers, FPGA ports and signal ports, whose status and level registers they feed;
// guarded by the board's lock.
#ifndef RIVAK_SRC_TUNING_DEVICES_H
#define RIVAK_SRC_TUNING_DEVICES_H

#include <memory>

#include "tuning/carrier_model.h"
#include "base/demodulator_feed.h"
#include "tuning/gain_model.h"
#include "tuning/preselector_dac_model.h"
#include "rivak/ini_file.h"
#include "tuning/timing_model.h"
#include "settings/tuning_settings.h"

namespace rivak {

class TuningDevices final : public DemodulatorFeed {
public:
    // The lock levels with and without a carrier.
    static constexpr int8_t kLockedLevel = 100;
    static constexpr int8_t kUnlockedLevel = -100;

    TuningDevices(RegisterBus& bus, Model model, uint8_t convertor_type, const TuningSettings& settings,
                  const SynthesizerModel& synthesizers);
    TuningDevices(const TuningDevices&) = delete;
    TuningDevices& operator=(const TuningDevices&) = delete;

    int8_t carrier_lock_level() const override;
    int8_t timing_lock_level() const override;
    uint32_t attenuator_code() const override { return gain.attenuator_code(); }
    uint32_t level_register() const override { return gain.level_register(); }

    CarrierModel carrier;
    GainModel gain;
    TimingModel timing;
    PreselectorDacModel preselector;
};

// The tuning devices of a board of that model built from its section (defaults for what it
// leaves out or gets wrong).
std::unique_ptr<TuningDevices> make_tuning_devices(RegisterBus& bus, Model model, uint32_t slot,
                                                   const IniSection& section, const SynthesizerModel& synthesizers);

}  // namespace rivak

#endif

// What the demodulator's shared read registers report of the board's tuning and gain: the lock
// levels and attenuator code of the status word (Dem+32) and the gain stages' levels in the
// level registers (Dem+24, Dem+384, beside the ADC's serial-output bit). The models that own
// those registers ask it while they have one.
#ifndef RIVAK_SRC_DEMODULATOR_FEED_H
#define RIVAK_SRC_DEMODULATOR_FEED_H

#include <cstdint>

namespace rivak {

class DemodulatorFeed {
public:
    virtual int8_t carrier_lock_level() const = 0;
    virtual int8_t timing_lock_level() const = 0;
    // Bits 0-6 of the status word.
    virtual uint32_t attenuator_code() const = 0;
    // Level register A or B (they read alike): first-stage level in bits 16-27, on model M the
    // second-stage level in bits 0-11.
    virtual uint32_t level_register() const = 0;

protected:
    ~DemodulatorFeed() = default;
};

}  // namespace rivak

#endif

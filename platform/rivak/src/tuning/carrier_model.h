// The demodulator's carrier path: the NCO word (the library's Dem+8 or the program's
// DemBase+0x10, whichever was written last: set_nco_word), its read-back (Dem+44 read), the convertor's band (Dem+136) and input selector (Dem+160, type 4:
// 1 the direct input, 0 the convertor), with the sampling clock and local oscillator taken from
// the synthesizers. The carrier loop holds a scene carrier that lies within its capture range of
// the NCO; its read-back then follows that carrier, else it reads as written.
#ifndef RIVAK_SRC_CARRIER_MODEL_H
#define RIVAK_SRC_CARRIER_MODEL_H

#include <cstdint>
#include <optional>
#include <vector>

#include "signal/signal_scene.h"
#include "rivak/register_bus.h"
#include "rivak/tuning.h"
#include "devices/synthesizer_model.h"

namespace rivak {

class CarrierModel {
public:
    // How far from the NCO the carrier loop pulls a carrier in, Hz.
    static constexpr double kCaptureHz = 500e3;
    // The convertor's output filter: 140 MHz +- this passes.
    static constexpr double kIntermediateHz = 140e6;
    static constexpr double kIntermediateHalfWidthHz = 20e6;

    CarrierModel(RegisterBus& bus, uint32_t dem_index, uint8_t convertor_type, const SynthesizerModel& synthesizers);
    CarrierModel(const CarrierModel&) = delete;
    CarrierModel& operator=(const CarrierModel&) = delete;

    void set_scene(std::vector<SceneCarrier> carriers) { scene_ = std::move(carriers); }
    void set_nco_word(uint32_t word) { nco_word_ = word; }
    uint32_t nco_word() const { return nco_word_; }

    struct Reception {
        double fs = 0.0;       // sampling clock, 0 when the S synthesizer holds no divider
        double lo = 0.0;       // local oscillator, 0 while not locked
        double nco_hz = 0.0;   // the NCO's frequency in [0, fs)
        const SceneCarrier* carrier = nullptr;  // the carrier the loop holds
        double carrier_nco_hz = 0.0;            // where that carrier lies in the NCO's range
    };
    Reception receive() const;
    // Where a scene carrier's upright spectrum lies on the ADC's axis (not wrapped): a direct one
    // at its frequency, a converted one at carrier - LO; nullopt when it does not reach the ADC
    // (its input switched off, no LO, or outside the convertor's output filter).
    std::optional<double> position(const SceneCarrier& c, double lo) const;
    double sample_clock() const;
    double local_oscillator() const;
    uint32_t nco_readback() const;
    // The carrier fields of the test face (the levels are the caller's).
    CarrierState state() const;

private:
    static uint32_t read_nco(void* ctx, uint32_t index);

    const RegisterBus& bus_;
    const uint32_t dem_;
    const uint8_t convertor_type_;
    const SynthesizerModel& synthesizers_;
    std::vector<SceneCarrier> scene_ = default_scene().carriers;
    uint32_t nco_word_ = 0;
};

}  // namespace rivak

#endif

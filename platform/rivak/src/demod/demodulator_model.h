// The demodulator of the operator program's register map (register indexes from the
// demodulator bank's base) and what it makes of the signal scene:
//   +0x10 W carrier NCO word (the library's own NCO word, Dem+8, tunes it too: the last counts)
//   +0x20 R clock error (bits 0-15, int16) and packet counter (16-31)
//   +0x24 W 2: packet counter reset (model M1: 3 is the reset register)
//   +0x50 W decimation (KShift << 16 | Kdec - 1); +0x70 W clock NCO word (bits 0-25)
//   +0x60 W filter tap (tap << 16 | coefficient); reads are the level register (GainModel)
//   +0x80 W correlator entry; R lock metrics (carrier 24-31 unsigned, clock 16-23 signed) and
//         the attenuator code (0-6)
//   +0xB0 W packet delay; R carrier error (bits 16-31, int16)
//   +0xC0, +0xC1, +0xC2 W phase, frequency and amplitude tables (index << 16 | value)
//   +0xD0 W modulation word (bits 0-1 loop band, 2 QPSK, 3 carrier tracking off, 4 clock off)
//   +0xE0 W clock mode (bit 1 inversion, bits 8-11 decimation mode)
//   +0xF0 W IQ control word (bit 4 capture, 5 one-shot, 6 pause removal, 29-30 format)
//   +0x7FD W (model E) reset register
// It decides which scene carrier the loops hold, answers the measurements, feeds the gain
// stages and the decoder, and hands the DMA engine the view its data are generated from.
// Handlers run with the board's lock held.
#ifndef RIVAK_SRC_DEMODULATOR_MODEL_H
#define RIVAK_SRC_DEMODULATOR_MODEL_H

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "tuning/carrier_model.h"
#include "base/decoder_feed.h"
#include "tuning/gain_model.h"
#include "rivak/types.h"
#include "rivak/demodulator.h"
#include "rivak/register_bus.h"
#include "signal/signal_scene.h"
#include "demod/signal_simulator_model.h"
#include "signal/signal_source.h"

namespace rivak {

class DmaMaster;

class DemodulatorModel final : public GainFeed, public DecoderFeed {
public:
    DemodulatorModel(RegisterBus& bus, Model model, SignalScene scene, CarrierModel& carrier, GainModel& gain,
                     SignalSimulatorModel& simulator, DmaMaster& dma);
    DemodulatorModel(const DemodulatorModel&) = delete;
    DemodulatorModel& operator=(const DemodulatorModel&) = delete;

    const SignalScene& scene() const { return scene_; }
    DemodulatorState state() const;

    // GainFeed
    double input_over_reference_db() const override;
    double second_stage_gain_db() const override;
    // DecoderFeed
    double input_bit_error_rate() const override;
    double packets_per_second() const override;

    // Dem+0 is the demodulator FPGA's data register while that FPGA takes an image (the
    // demodulator is that FPGA, held in reset meanwhile), and otherwise the RAM's address
    // register and the library's first gain word. The FPGA's model takes the writes first; the
    // handler returned here takes those it passes on: to `owner` first, then to the demodulator.
    RegisterBus::WriteHandler share_first_gain(RegisterBus::WriteHandler owner);

    // Recomputes the view and hands it to the DMA engine when the tuning changed, or always
    // with `force` (the loops also follow time: an LO that locks meanwhile).
    void commit(bool force = false);

private:
    struct Reception {
        double fs = 0;
        double nco_hz = 0;
        double clock = 0;              // the demodulator's symbol clock
        std::vector<ReceivedCarrier> carriers;
        int held = -1;                 // index into carriers
        double band_db = -300;         // within the demodulator's band, after the first stage
    };
    Reception receive() const;
    double input_db() const;
    static double automatic_second_gain_db(double band_db);
    Modulation modulation() const;
    uint32_t lock_word() const;
    uint32_t clock_error_word();
    uint32_t carrier_error_word() const;
    uint32_t unique_word_length() const;
    double jitter();
    void advance_packets();
    bool reception_may_have_moved() const;
    void mark() { dirty_ = true; }
    ReceiverView view(const Reception& in) const;

    static uint32_t read_clock_error(void* ctx, uint32_t index);
    static uint32_t read_lock(void* ctx, uint32_t index);
    static uint32_t read_carrier_error(void* ctx, uint32_t index);
    static void write_register(void* ctx, uint32_t index, uint32_t value);

    RegisterBus& bus_;
    const uint32_t dem_;
    const Model model_;
    const SignalScene scene_;
    const double reference_input_db_;
    CarrierModel& carrier_;
    GainModel& gain_;
    SignalSimulatorModel& simulator_;
    DmaMaster& dma_;
    // Registers another model owns whose writes also change what the demodulator does: each
    // write goes to the owner first. `commit`: the view is handed over at once (else only marked).
    // Each is a handler's context, so the deque keeps them in place.
    struct Shared {
        DemodulatorModel* self;
        uint32_t index;
        RegisterBus::WriteHandler owner;
        bool commit;
    };
    void share(uint32_t index, bool commit);
    Shared& add_share(uint32_t index, RegisterBus::WriteHandler owner, bool commit);
    static void write_shared(void* ctx, uint32_t index, uint32_t value);
    std::deque<Shared> shared_;

    DemodulatorState state_;
    std::optional<uint32_t> clock_word_, decimation_word_;
    double packets_ = 0;            // packet counter, with its fraction
    double packets_since_ = 0;      // clock_seconds() when it was last advanced
    uint64_t noise_ = 0x9E3779B97F4A7C15ull;
    bool dirty_ = true;
    // At this model's last write: the bus's count of writes, and the oscillators as the reception
    // was last taken there.
    uint64_t seen_writes_ = 0;
    double seen_fs_ = 0;
    double seen_lo_ = 0;
};

}  // namespace rivak

#endif

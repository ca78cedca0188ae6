// The signal generator behind the board's data channels: what the demodulator, tuned as it is,
// makes of the signal scene. The board's register models decide the tuning and which carrier
// the loops hold and hand it over as a ReceiverView; a SignalSource turns that into the words of
// the IQ channel's formats and the demodulator's bit stream, running on in time across buffers.
//
// Axes: a carrier's `position_hz` is where its upright spectrum lies on the ADC's complex axis
// (a direct carrier at +f, one through the high-side convertor LO at f - LO), wrapped into
// (-fs/2, fs/2]; the ADC's real signal is the sum of Re{s(t) exp(j 2 pi position t)} over the
// carriers, plus noise. `offset_hz` is position minus the NCO's frequency, wrapped likewise.
//
// Generation allocates nothing per buffer: pulse shapes, noise and tables are made in the
// constructor and in configure().
#ifndef RIVAK_SRC_SIGNAL_SOURCE_H
#define RIVAK_SRC_SIGNAL_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "signal/signal_scene.h"

namespace rivak {

struct ReceivedCarrier {
    SceneCarrier carrier;
    double position_hz = 0;
    double offset_hz = 0;
    bool carrier_held = false;  // the carrier loop holds it: no offset, no phase rotation
    bool clock_held = false;    // the clock loop holds it: samples on the symbol grid
};

// The board's built-in simulator: a table of real samples replayed in a loop at `rate`, on an
// oscillator at `position_hz` (ADC axis). While on, it replaces the board's inputs.
struct SimulatorWave {
    bool on = false;
    std::vector<int16_t> samples;
    double rate = 0;
    double position_hz = 0;
};

struct ReceiverView {
    double fs = 186666666.666666;      // the ADC's sampling clock
    double noise_floor_db = -60;       // the scene's, at the ADC
    double nco_hz = 0;                 // the NCO on the ADC's axis (places the simulator)
    double symbol_clock = 1e6;         // the demodulator's clock: format 1 has 2 samples a symbol
    Modulation modulation = Modulation::Qpsk;  // the demodulator's setting
    std::vector<ReceivedCarrier> carriers;     // every carrier reaching the ADC
    double output_scale = 1.0;         // output amplitude over the automatic gain's nominal one
    bool pause_removal = false;        // IQ control bit 6: burst pauses are left out of formats 0, 1
    SimulatorWave simulator;
};

class SignalSource {
public:
    // seed makes the noise and the data reproducible.
    explicit SignalSource(uint64_t seed = 1);
    ~SignalSource();
    SignalSource(SignalSource&&) noexcept;
    SignalSource& operator=(SignalSource&&) noexcept;

    // A new tuning; time runs on (carriers keep their symbol phase and data).
    void configure(const ReceiverView& view);
    // Back to time 0 (a capture restarts).
    void restart();

    // Formats 0 and 1 are spectrally inverted, as the board's quadrature outputs are: they carry
    // the conjugate of the demodulator's baseband, so a carrier `offset_hz` above the NCO shows at
    // -offset_hz (the program's displays draw the mirrored axis) and a held carrier's symbol
    // shows as its conjugate. Format 2 is the ADC's real signal as it is.
    //
    // Format 1: one word a sample, I in bits 0-15, Q in 16-31 (signed), two samples a symbol
    // of the demodulator's clock. A held carrier shows its constellation at a nominal amplitude
    // of kNominal16 (times output_scale); an unheld one rotates at minus its offset.
    static constexpr double kNominal16 = 8192;
    void fill_iq16(std::span<uint32_t> words);
    // Format 0: one sample a symbol in two words: A = I8 << 24 | Q8 << 16 | 1, B = Q8.
    void fill_iq8(std::span<uint32_t> words);
    // Format 2: the ADC's samples at fs, two a word, the earlier in bits 0-15.
    void fill_adc(std::span<uint32_t> words);
    // The demodulator's output bits, packed most significant bit first: the held carrier's data
    // with errors at the rate its Eb/N0 gives; random bits while no carrier is held.
    void fill_bits(std::span<std::byte> bytes);

    // The data of carrier `index` of the view (0, 1, ...) for a source made with `seed`: the bits
    // of its symbol `symbol`, counted from time 0 (QPSK: 2 bits, the first in bit 1; BPSK: bit 0).
    // QPSK maps bit 1 to I and bit 0 to Q, a set bit to the negative side; BPSK a set bit to -1.
    static unsigned data_bits(uint64_t seed, size_t index, int64_t symbol, Modulation modulation);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace rivak

#endif

// The board's synthesizers: the S synthesizer (ADC sampling clock), the L synthesizer (the
// convertor's local oscillator) and, on a board with a type-4 convertor, the fractional-N
// synthesizer that stands in the L synthesizer's place. Model E takes each 24-bit word whole in
// a word register whose read-back tells taken (bit 31) and locked (bit 24); models M1 and M take
// serial frames on a data and a latch register.
#ifndef RIVAK_SRC_SYNTHESIZER_MODEL_H
#define RIVAK_SRC_SYNTHESIZER_MODEL_H

#include <cstdint>

#include "settings/device_settings.h"
#include "rivak/types.h"
#include "rivak/devices.h"
#include "rivak/register_bus.h"

namespace rivak {

// An integer-N synthesizer programmed by 24-bit words whose bits 0-1 name the word. It locks a
// while after its last word, once it holds an R, an N and a control word that it can make.
class WordSynthesizer {
public:
    struct Format {
        uint32_t r_code, n_code, control_code;  // bits 0-1 of each kind
        uint32_t a_mask;                        // the A field of N (from bit 2)
    };

    WordSynthesizer(const Format& format, const SynthesizerSettings& settings)
        : format_(format), settings_(settings) {}

    // Whether the word was taken.
    bool take(uint32_t word, double now);
    bool locked(double now) const;
    SynthesizerState state(double now) const;
    void count_malformed() { ++malformed_; }
    void set_fault(SynthesizerFault fault) { settings_.fault = fault; }

private:
    bool can_make() const;

    Format format_;
    SynthesizerSettings settings_;
    uint32_t r_ = 0, n_ = 0, control_ = 0;
    bool have_r_ = false, have_n_ = false, have_control_ = false;
    uint32_t words_ = 0, malformed_ = 0;
    double lock_at_ = 0.0;
};

// The fractional-N synthesizer: addressed 24-bit registers.
class FractionalSynthesizer {
public:
    explicit FractionalSynthesizer(const SynthesizerSettings& settings) : settings_(settings) {}

    bool write(uint32_t address, uint32_t data, double now);
    void select() { ++state_.selects; }
    void set_fault(SynthesizerFault fault) { settings_.fault = fault; }
    bool locked(double now) const;
    const FractionalState& state() const { return state_; }

private:
    SynthesizerSettings settings_;
    FractionalState state_;
    double lock_at_ = 0.0;
};

// A data and a latch register that shift a frame in bit by bit: 24 bits latched by a 0 to the
// latch; with a 1 to the latch first, a 32-bit register frame (0, six address bits, 24 data
// bits, 0).
struct SerialPort {
    uint64_t shift = 0;
    uint32_t bits = 0;
    bool framed = false;
};

class SynthesizerModel {
public:
    SynthesizerModel(RegisterBus& bus, uint32_t aux_index, Model model, const DeviceSettings& settings);
    SynthesizerModel(const SynthesizerModel&) = delete;
    SynthesizerModel& operator=(const SynthesizerModel&) = delete;

    SynthesizerState s_state() const;
    SynthesizerState l_state() const;
    const FractionalState& fractional_state() const { return fractional_.state(); }
    void set_s_fault(SynthesizerFault fault) { s_.set_fault(fault); }
    void set_l_fault(SynthesizerFault fault) {
        l_.set_fault(fault);
        fractional_.set_fault(fault);
    }

private:
    // Model E.
    static void write_select_e(void* ctx, uint32_t index, uint32_t value);
    static void write_s_word(void* ctx, uint32_t index, uint32_t value);
    static uint32_t read_s_word(void* ctx, uint32_t index);
    static void write_l_word(void* ctx, uint32_t index, uint32_t value);
    static uint32_t read_l_word(void* ctx, uint32_t index);
    // Models M1, M.
    static void write_s_data(void* ctx, uint32_t index, uint32_t value);
    static void write_s_latch(void* ctx, uint32_t index, uint32_t value);
    static void write_l_data(void* ctx, uint32_t index, uint32_t value);
    static void write_l_latch(void* ctx, uint32_t index, uint32_t value);
    static void write_select(void* ctx, uint32_t index, uint32_t value);

    void latch(SerialPort& port, WordSynthesizer& synthesizer, uint32_t value);

    const bool fractional_l_;  // a type-4 convertor: the L registers go to the fractional synthesizer
    WordSynthesizer s_;
    WordSynthesizer l_;
    FractionalSynthesizer fractional_;
    SerialPort s_port_, l_port_;
    // Model E read-back: the last word written and whether it was taken.
    uint32_t s_word_ = 0, l_word_ = 0;
    bool s_taken_ = false, l_taken_ = false;
};

}  // namespace rivak

#endif

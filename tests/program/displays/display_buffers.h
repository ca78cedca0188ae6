// Synthetic IQ buffers in the board's word formats, for the displays' tests: tones the ADC sees
// (format 2), tones and a raised-cosine QPSK signal after the demodulator (format 1).
#ifndef TESTS_PROGRAM_DISPLAYS_DISPLAY_BUFFERS_H
#define TESTS_PROGRAM_DISPLAYS_DISPLAY_BUFFERS_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace program_test {

inline constexpr double kAdcKHz = 186666.666666;  // the ADC's sample rate
inline constexpr size_t kBufferWords = 32768;       // one DMA buffer of the IQ channel

// Format 2: a real tone of `khz` at the ADC's rate, two 16-bit samples a word (the first low).
std::vector<std::byte> AdcTone(double khz, size_t words = kBufferWords, double amplitude = 8000);

// Format 1: a complex tone of `khz` (negative: below zero) at `rateKHz` samples a second, one word
// a sample (I low, Q high).
std::vector<std::byte> IqTone(double khz, double rateKHz, size_t words = kBufferWords, double amplitude = 8000);

// Format 1: QPSK of random symbols (from `seed`) at `symbolKHz` through a raised-cosine pulse
// (roll-off 0.35, as the demodulator's matched filter leaves it), turned by `offsetKHz`, sampled
// at `rateKHz` (a whole number of samples a symbol); `amplitude` is a symbol's I and Q.
std::vector<std::byte> ShapedQpsk(double symbolKHz, double offsetKHz, double rateKHz, uint32_t seed,
                                  size_t words = kBufferWords, double amplitude = 6000);

}  // namespace program_test

#endif

// Low-pass FIR designs of the demodulator's receive filters, at a whole number of samples per
// symbol, symmetric (linear phase) and normalised to unity gain at DC.
#ifndef ZANDO_TOOLS_FILTER_DESIGN_H
#define ZANDO_TOOLS_FILTER_DESIGN_H

#include <cstddef>
#include <vector>

namespace zando_tools {

// Root-raised-cosine (the matched half of a Nyquist channel) of roll-off alpha; its truncation
// to the filter's length is softened by a Kaiser window of `beta`.
std::vector<double> root_raised_cosine(std::size_t taps, double samples_per_symbol, double alpha, double beta);
// Raised-cosine (a whole Nyquist filter in the receiver) of roll-off alpha, windowed the same way.
std::vector<double> raised_cosine(std::size_t taps, double samples_per_symbol, double alpha, double beta);
// Kaiser-windowed sinc passing |f| < cutoff, cutoff in symbol rates.
std::vector<double> windowed_sinc(std::size_t taps, double samples_per_symbol, double cutoff, double beta);

}  // namespace zando_tools

#endif

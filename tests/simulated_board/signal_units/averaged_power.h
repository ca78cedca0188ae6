// Averaged power spectra (Hann-windowed segments, FFTW) for checking where signal power lies.
// Bins are scaled so that they sum to the signal's mean power.
#ifndef SIGNAL_UNITS_AVERAGED_POWER_H
#define SIGNAL_UNITS_AVERAGED_POWER_H

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

namespace signal_units {

// Real samples: bins 0 .. n/2, bin k at k * rate / n.
std::vector<double> real_spectrum(std::span<const double> x, size_t n);
// Complex samples: bins 0 .. n-1, bin k at k * rate / n, the upper half negative frequencies.
std::vector<double> complex_spectrum(std::span<const std::complex<double>> x, size_t n);

// Sum of bins whose frequency (signed for complex spectra) lies in [lo, hi].
double band_power(const std::vector<double>& s, double rate, size_t n, bool complex, double lo, double hi);
// Power-weighted mean frequency over [lo, hi], after taking `floor` off every bin.
double centroid(const std::vector<double>& s, double rate, size_t n, bool complex, double lo, double hi,
                double floor);

}  // namespace signal_units

#endif

/*
 * Estimates power spectra by averaging Hann-windowed periodograms over consecutive,
 * non-overlapping segments of n samples, for real and for complex input. Both spectra are scaled
 * by n times the window's sum of squares. band_power sums bin power over an inclusive frequency
 * band, and centroid takes a power-weighted mean frequency over one. Both map bin indices to
 * frequencies through the same helper, so they must be given the n and complex flag the spectrum
 * was made with.
 */
#include "averaged_power.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace signal_units {

namespace {

struct PlanDeleter {
    // Lets Plan call fftw_destroy_plan when it is destroyed.
    void operator()(fftw_plan_s* p) const { fftw_destroy_plan(p); }
};
using Plan = std::unique_ptr<fftw_plan_s, PlanDeleter>;

std::vector<double> hann(size_t n) {
    std::vector<double> w(n);
    // Periodic form, dividing by n rather than n - 1: for n = 4 the weights are 0, 0.5, 1, 0.5,
    // and their squares sum to 1.5.
    for (size_t i = 0; i < n; ++i) w[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
    return w;
}

double frequency(size_t k, double rate, size_t n, bool complex) {
    const double f = static_cast<double>(k) * rate / static_cast<double>(n);
    // Complex bins from n/2 up are negative frequencies: with rate 1000 and n 8, bin 3 is 375 and
    // bin 4 is -500.
    return complex && k >= n / 2 ? f - rate : f;
}

}  // namespace

std::vector<double> real_spectrum(std::span<const double> x, size_t n) {
    const auto w = hann(n);
    double w2 = 0;
    for (const double v : w) w2 += v * v;
    std::vector<double> in(n);
    std::vector<std::complex<double>> out(n / 2 + 1);
    Plan plan(fftw_plan_dft_r2c_1d(static_cast<int>(n), in.data(), reinterpret_cast<fftw_complex*>(out.data()),
                                   FFTW_ESTIMATE));
    std::vector<double> s(n / 2 + 1, 0.0);
    // Trailing samples short of a full segment are dropped; with no full segment, the final
    // division is 0/0 and every bin becomes NaN.
    const size_t segments = x.size() / n;
    for (size_t seg = 0; seg < segments; ++seg) {
        for (size_t i = 0; i < n; ++i) in[i] = x[seg * n + i] * w[i];
        fftw_execute(plan.get());
        for (size_t k = 0; k <= n / 2; ++k) {
            // Doubles every bin but 0 and n/2, folding in the negative frequencies that the real
            // transform leaves out.
            const double both = (k == 0 || k == n / 2) ? 1.0 : 2.0;
            s[k] += both * std::norm(out[k]) / (static_cast<double>(n) * w2);
        }
    }
    for (double& v : s) v /= static_cast<double>(segments);
    return s;
}

std::vector<double> complex_spectrum(std::span<const std::complex<double>> x, size_t n) {
    const auto w = hann(n);
    double w2 = 0;
    for (const double v : w) w2 += v * v;
    std::vector<std::complex<double>> in(n), out(n);
    Plan plan(fftw_plan_dft_1d(static_cast<int>(n), reinterpret_cast<fftw_complex*>(in.data()),
                               reinterpret_cast<fftw_complex*>(out.data()), FFTW_FORWARD, FFTW_ESTIMATE));
    std::vector<double> s(n, 0.0);
    const size_t segments = x.size() / n;
    for (size_t seg = 0; seg < segments; ++seg) {
        for (size_t i = 0; i < n; ++i) in[i] = x[seg * n + i] * w[i];
        fftw_execute(plan.get());
        for (size_t k = 0; k < n; ++k) s[k] += std::norm(out[k]) / (static_cast<double>(n) * w2);
    }
    for (double& v : s) v /= static_cast<double>(segments);
    return s;
}

double band_power(const std::vector<double>& s, double rate, size_t n, bool complex, double lo, double hi) {
    double sum = 0;
    for (size_t k = 0; k < s.size(); ++k) {
        const double f = frequency(k, rate, n, complex);
        if (f >= lo && f <= hi) sum += s[k];
    }
    return sum;
}

double centroid(const std::vector<double>& s, double rate, size_t n, bool complex, double lo, double hi,
                double floor) {
    double sum = 0, moment = 0;
    for (size_t k = 0; k < s.size(); ++k) {
        const double f = frequency(k, rate, n, complex);
        if (f < lo || f > hi) continue;
        // Power at or below the floor adds nothing; the result is 0 when no bin in the band rises
        // above it.
        const double p = std::max(0.0, s[k] - floor);
        sum += p;
        moment += p * f;
    }
    return sum > 0 ? moment / sum : 0;
}

}  // namespace signal_units

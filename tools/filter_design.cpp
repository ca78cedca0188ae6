/*
 * Builds each design tap by tap. It samples the ideal pulse at tap_time, multiplies it by a Kaiser
 * window over the taps, and finally divides by the taps' sum so they add up to one.
 */
#include "filter_design.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zando_tools {

namespace {

constexpr double kPi = std::numbers::pi;

// Normalised sinc, sin(πx)/(πx); near zero it returns the limit 1 instead of dividing by zero.
double sinc(double x) { return std::abs(x) < 1e-12 ? 1.0 : std::sin(kPi * x) / (kPi * x); }

// Time of tap n in symbols, centred on the middle of the filter.
double tap_time(std::size_t n, std::size_t taps, double sps) {
    // With 64 taps and 8 samples a symbol, tap 0 lies at -31.5/8 = -3.9375 symbols and tap 63 at
    // +3.9375, so an even count never lands exactly on t = 0.
    return (static_cast<double>(n) - (static_cast<double>(taps) - 1.0) / 2.0) / sps;
}

double bessel_i0(double x) {
    double sum = 1.0, term = 1.0;
    // Power series of I0: each term is the previous one times (x/2k)², summed over 49 terms.
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

double kaiser(std::size_t n, std::size_t taps, double beta) {
    // r runs from -1 at the first tap to +1 at the last, so the window is 1 in the middle and
    // 1/I0(beta) at both ends.
    const double r = 2.0 * static_cast<double>(n) / (static_cast<double>(taps) - 1.0) - 1.0;
    return bessel_i0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / bessel_i0(beta);
}

std::vector<double> unity_dc(std::vector<double> h) {
    double sum = 0.0;
    for (const double v : h) sum += v;
    for (double& v : h) v /= sum;
    return h;
}

}  // namespace

std::vector<double> root_raised_cosine(std::size_t taps, double sps, double alpha, double beta) {
    std::vector<double> h(taps);
    for (std::size_t n = 0; n < taps; ++n) {
        const double t = tap_time(n, taps, sps);
        if (std::abs(t) < 1e-12) {
            // Limit of the general formula at t = 0.
            h[n] = 1.0 - alpha + 4.0 * alpha / kPi;
        } else if (std::abs(std::abs(t) - 1.0 / (4.0 * alpha)) < 1e-12) {
            const double a = kPi / (4.0 * alpha);
            h[n] = alpha / std::sqrt(2.0) * ((1.0 + 2.0 / kPi) * std::sin(a) + (1.0 - 2.0 / kPi) * std::cos(a));
        } else {
            const double x = 4.0 * alpha * t;
            h[n] = (std::sin(kPi * t * (1.0 - alpha)) + x * std::cos(kPi * t * (1.0 + alpha))) /
                   (kPi * t * (1.0 - x * x));
        }
        h[n] *= kaiser(n, taps, beta);
    }
    return unity_dc(std::move(h));
}

std::vector<double> raised_cosine(std::size_t taps, double sps, double alpha, double beta) {
    std::vector<double> h(taps);
    for (std::size_t n = 0; n < taps; ++n) {
        const double t = tap_time(n, taps, sps);
        const double x = 2.0 * alpha * t;
        // The raised cosine's denominator vanishes at |t| = 1/(2·alpha), so its limit is used
        // there instead.
        if (std::abs(std::abs(x) - 1.0) < 1e-12) {
            h[n] = kPi / 4.0 * sinc(1.0 / (2.0 * alpha));
        } else {
            h[n] = sinc(t) * std::cos(kPi * alpha * t) / (1.0 - x * x);
        }
        h[n] *= kaiser(n, taps, beta);
    }
    return unity_dc(std::move(h));
}

std::vector<double> windowed_sinc(std::size_t taps, double sps, double cutoff, double beta) {
    std::vector<double> h(taps);
    for (std::size_t n = 0; n < taps; ++n) {
        const double t = tap_time(n, taps, sps);
        // Ideal low-pass in symbol time: cutoff 0.6 puts its first zeros at t = ±1/1.2 symbols.
        h[n] = 2.0 * cutoff * sinc(2.0 * cutoff * t) * kaiser(n, taps, beta);
    }
    return unity_dc(std::move(h));
}

}  // namespace zando_tools

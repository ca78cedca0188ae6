// The panorama's limits for its entries (PanoramaControl.h), which the configuration store holds
// the values read from a file to as well.
#ifndef PROGRAM_CORE_PANORAMALIMITS_H
#define PROGRAM_CORE_PANORAMALIMITS_H

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>

namespace prog {

// Centre frequency of the L-band view, kHz.
inline constexpr double kCentreLow = 950000;
inline constexpr double kCentreHigh = 2150000;
inline constexpr double kCentreStep = 10000;
inline constexpr double kCentreDefault = 1000000;

// The highest centre the board's convertor takes: kCentreHigh, or below it the convertor's
// highest carrier (ConvertorCarrierTop of MainDemodLimits.h) brought down to a whole step. A
// convertor of no known kind (nothing, or a kind without a top) leaves kCentreHigh.
double CentreTop(std::optional<uint8_t> convertorKind);
// A centre as the centre field keeps it: held to kCentreLow..top, then to the nearest whole
// step (ties to even; both ends are whole steps). Not a finite number gives kCentreDefault,
// held to top likewise.
double HeldCentre(double centre, double top = kCentreHigh);

// The view band the L-band view shows beside its centre, MHz: from the narrowest band the fine
// pages take (100 kHz) to the width of the L-band view (Fd, about 72 MHz); shown only.
inline constexpr double kViewBandLow = 0.1;
inline constexpr double kViewBandHigh = 72;
inline constexpr double kViewBandDefault = 72;
// A view band held to kViewBandLow..kViewBandHigh; not a number gives kViewBandDefault.
double HeldViewBand(double band);

// Averaging depths.
inline constexpr uint16_t kUsredLow = 1;
inline constexpr uint16_t kUsredHigh = 256;

// The largest reference level (dB) either way: the coarse values are the averaged levels minus
// the reference in single precision, and a reference nearer the end of that range leaves the
// plot nothing it can scale to.
inline constexpr double kOporaLimit = 3.0e38;

// Whether the panorama takes a reference level: within kOporaLimit either way as the single
// precision level holds it, so that a level written as it is held reads back as taken. Not a
// number is no level.
inline bool IsReferenceLevel(double level) {
    return std::fabs(level) <= FLT_MAX && std::fabs(static_cast<float>(level)) <= static_cast<float>(kOporaLimit);
}

}  // namespace prog

#endif

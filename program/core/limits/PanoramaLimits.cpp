#include "limits/PanoramaLimits.h"

#include <algorithm>

#include "board/Rounding.h"
#include "limits/MainDemodLimits.h"

namespace prog {

double CentreTop(std::optional<uint8_t> convertorKind) {
    const std::optional<double> top = convertorKind ? ConvertorCarrierTop(*convertorKind) : std::nullopt;
    if (!top || *top >= kCentreHigh) return kCentreHigh;
    // A centre is a whole step: the highest one the convertor still takes.
    return std::max(kCentreLow, std::floor(*top / kCentreStep) * kCentreStep);
}

double HeldCentre(double centre, double top) {
    top = std::clamp(top, kCentreLow, kCentreHigh);
    if (!std::isfinite(centre)) centre = kCentreDefault;
    const double held = static_cast<double>(RoundEven(std::clamp(centre, kCentreLow, top) / kCentreStep)) * kCentreStep;
    // A top between two steps keeps the step below it.
    return held > top ? held - kCentreStep : held;
}

double HeldViewBand(double band) {
    if (std::isnan(band)) return kViewBandDefault;
    return std::clamp(band, kViewBandLow, kViewBandHigh);
}

}  // namespace prog

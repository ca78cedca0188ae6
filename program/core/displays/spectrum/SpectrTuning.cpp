/*
 * Turns marker positions and peaks into carrier and clock estimates, passing each through
 * FixedEstimate so that its Value is what its Text shows. The estimates computed from peaks do
 * their arithmetic in float and round the read-back value to float as well.
 */
#include "displays/spectrum/SpectrTuning.h"

#include <algorithm>
#include <cmath>

#include "text/RealText.h"

namespace prog {

TEstimate FixedEstimate(double value) {
    TEstimate e;
    e.Text = FloatToStrF(value, TFloatFormat::Fixed, 11, 6);
    // If the text cannot be read back, the unformatted value is kept.
    e.Value = TryStrToFloat(e.Text).value_or(value);
    return e;
}

double ClampClock(double clock) {
    // std::clamp would return NaN unchanged, since every comparison with it is false.
    if (std::isnan(clock)) return kEstimateMinClock;
    return std::clamp(clock, kEstimateMinClock, kEstimateMaxClock);
}

TEstimate CarrierFromMarker(double carrier, double x, uint32_t harm) {
    return FixedEstimate(carrier + x / (static_cast<double>(harm) + 1.0));
}

namespace {

// A single-precision result written, read back and stored through a single-precision value.
TEstimate ThroughFloat(float value) {
    TEstimate e = FixedEstimate(static_cast<double>(value));
    // The value read back is rounded to float again, so it matches a single-precision store.
    e.Value = static_cast<double>(static_cast<float>(e.Value));
    return e;
}

}  // namespace

TEstimate CarrierFromPeak(double carrier, double peakX, uint32_t harm) {
    const float c = static_cast<float>(carrier) + static_cast<float>(peakX) / (static_cast<float>(harm) + 1.0f);
    return ThroughFloat(c);
}

TEstimate ClockFromMarkers(double p1, double p2) {
    return FixedEstimate(std::fabs(p2 - p1) / 2);
}

TEstimate ClockFromPeaks(double x1, double x2) {
    // The clamp comes after the rounding, so the clamped value is the one used.
    TEstimate e = ThroughFloat(std::fabs(static_cast<float>(x2) - static_cast<float>(x1)) / 2.0f);
    e.Value = ClampClock(e.Value);
    return e;
}

std::pair<TAxisRange, TAxisRange> ClockSearchRanges(const TAxisRange& view) {
    // For a view of -100..100, w is 80, giving the ranges -100..-20 and 20..100.
    const double w = kClockSearchShare * (view.Upper - view.Lower);
    return {{view.Lower, view.Lower + w}, {view.Upper - w, view.Upper}};
}

}  // namespace prog

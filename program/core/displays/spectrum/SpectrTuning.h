// The carrier and clock the spectrum proposes, from the operator's markers or from the peaks of
// the range of the plot he sees. Values in kHz; X positions on the plot's mirrored axis (X is the
// offset from the tuned carrier, see SpectrumView.h). Each value is written as the operator sees
// it (fixed notation, 11 significant digits, 6 decimals, the locale's separator) and read back,
// so the value applied is the one shown. Pure functions.
#ifndef PROGRAM_CORE_SPECTRTUNING_H
#define PROGRAM_CORE_SPECTRTUNING_H

#include <cstdint>
#include <string>
#include <utility>

#include "displays/spectrum/SpectrumView.h"

namespace prog {

// The clock the demodulator accepts from an estimate, kHz.
inline constexpr double kEstimateMinClock = 11.4;
inline constexpr double kEstimateMaxClock = 5200.0;
// The share of the visible width that each clock search looks in, at either edge.
inline constexpr double kClockSearchShare = 0.4;

struct TEstimate {
    double Value = 0;  // the value as read back from Text
    std::string Text;  // fixed notation, 11 significant digits, 6 decimals
};

// `value` written and read back as above.
TEstimate FixedEstimate(double value);
// Held to kEstimateMinClock .. kEstimateMaxClock.
double ClampClock(double clock);

// Carrier from one marker at X: carrier + X / (harm + 1), in double precision.
TEstimate CarrierFromMarker(double carrier, double x, uint32_t harm);
// Carrier from the peak found at X: the same sum in single precision, stored through a
// single-precision value.
TEstimate CarrierFromPeak(double carrier, double peakX, uint32_t harm);
// Clock from the peaks p1, p2 found near two markers: |p2 - p1| / 2 (not clamped: the operator
// confirms it first).
TEstimate ClockFromMarkers(double p1, double p2);
// Clock from the peaks found at each edge of the view: |x2 - x1| / 2 in single precision, stored
// through a single-precision value, clamped.
TEstimate ClockFromPeaks(double x1, double x2);
// The two ranges the clock search looks in: the first and the last kClockSearchShare of `view`.
std::pair<TAxisRange, TAxisRange> ClockSearchRanges(const TAxisRange& view);

}  // namespace prog

#endif

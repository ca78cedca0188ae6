// The simulator dialog's clock limits (ImitSettings.h), which the configuration store holds the
// clock read from a file to as well.
#ifndef PROGRAM_CORE_IMITLIMITS_H
#define PROGRAM_CORE_IMITLIMITS_H

namespace prog {

// Clock limits in kHz, both included; a clock outside takes kImitClockDefault.
inline constexpr double kImitClockLow = 11.4;
inline constexpr double kImitClockHigh = 5200;
inline constexpr double kImitClockDefault = 1000;

}  // namespace prog

#endif

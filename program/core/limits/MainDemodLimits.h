// The limits and defaults of the main window's carrier, clock and step (MainDemodInput.h), which
// the configuration store holds values read from a file to as well.
#ifndef PROGRAM_CORE_MAINDEMODLIMITS_H
#define PROGRAM_CORE_MAINDEMODLIMITS_H

#include <cstdint>
#include <optional>

namespace prog {

// ---- limits and defaults, kHz ----
struct TFreqLimits {
    double Low;
    double High;
};

// Carrier limits of a working mode: 0 L-band convertor 950000..2150000, 1 IF 140 MHz
// 104000..176000, 2 IF 70 MHz 47000..93000; nullopt for any other mode (no limits: only a
// negative or not-a-number carrier is held, to 0).
std::optional<TFreqLimits> CarrierLimits(uint8_t demMode);
// The highest carrier a convertor takes, by the kind the board library reports for it: 0 (a
// two-band convertor) 2100000, 1 2150000; nothing for another kind.
std::optional<double> ConvertorCarrierTop(uint8_t convertorKind);

inline constexpr TFreqLimits kClockLimits{11.4, 5200.0};  // a typed clock
inline constexpr double kClockSpinLow = 100.0;            // the spin button's lower bound
inline constexpr TFreqLimits kStepLimits{0.00001, 1000.0};
inline constexpr double kCarrierDefault = 70000.0;  // then held to the mode's limits
inline constexpr double kClockDefault = 1000.0;
inline constexpr double kStepDefault = 0.1;

}  // namespace prog

#endif

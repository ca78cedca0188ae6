// The limits and defaults of the main window's carrier, clock and step (MainDemodInput.h), which
// the configuration store holds values read from a file to as well.
#ifndef PROGRAM_CORE_MAINDEMODLIMITS_H
#define PROGRAM_CORE_MAINDEMODLIMITS_H

#include <cstdint>
#include <optional>
#include <string>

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
// The carriers the board takes in a working mode: CarrierLimits, in the L-band mode (0) brought
// down to the convertor's highest carrier when its kind has one. nullopt as CarrierLimits.
std::optional<TFreqLimits> BoardCarrierLimits(uint8_t demMode, std::optional<uint8_t> convertorKind);
// "<low>..<high>" as the program writes numbers (kHz where the limits are carriers).
std::string LimitsText(const TFreqLimits& limits);

inline constexpr TFreqLimits kClockLimits{11.4, 5200.0};  // a typed clock
inline constexpr double kClockSpinLow = 100.0;            // the spin button's lower bound
inline constexpr TFreqLimits kStepLimits{0.00001, 1000.0};
inline constexpr double kCarrierDefault = 70000.0;  // then held to the mode's limits
inline constexpr double kClockDefault = 1000.0;
inline constexpr double kStepDefault = 0.1;

}  // namespace prog

#endif

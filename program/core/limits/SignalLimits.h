// The signal-parameter dialog's ranges of its burst parameters (UniqueWordGrid.h, TBurstParams),
// which the configuration store holds the values read from a file to as well.
#ifndef PROGRAM_CORE_SIGNALLIMITS_H
#define PROGRAM_CORE_SIGNALLIMITS_H

namespace prog {

// Both ends included.
struct TCountRange {
    int Low;
    int High;
};

inline constexpr TCountRange kUWLengthRange{1, 64};     // UWord.Length
inline constexpr TCountRange kStartPhaseRange{0, 7};    // UWord.FiOpt
inline constexpr TCountRange kPacketDelayRange{1, 64};  // PacketDelay
inline constexpr TCountRange kARU2TimeRange{0, 5};      // ARU2.TimeHigh and TimeLow

}  // namespace prog

#endif

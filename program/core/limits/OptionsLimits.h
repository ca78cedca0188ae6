// The settings dialog's limits (OptionsActions.h), which the configuration store holds the values
// read from a file to as well.
#ifndef PROGRAM_CORE_OPTIONSLIMITS_H
#define PROGRAM_CORE_OPTIONSLIMITS_H

#include <cstdint>

namespace prog {

// The second gain stage's limit (MaxARU2): the largest the 12-bit field may carry in the dialog's
// range.
inline constexpr uint32_t kMaxARU2Limit = 4032;

}  // namespace prog

#endif

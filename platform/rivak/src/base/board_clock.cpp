/*
 * Converts the shared libzport clock's counter ticks into seconds.
 */
#include "base/board_clock.h"

#include "zport/zport.h"

namespace rivak {

double clock_seconds() {
    return static_cast<double>(zp_clock_counter()) / static_cast<double>(zp_clock_frequency());
}

}  // namespace rivak

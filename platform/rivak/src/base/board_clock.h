// The time the boards run on: the clock the library and the driver share through libzport (real,
// or virtual in tests). Any thread.
#ifndef RIVAK_SRC_BOARD_CLOCK_H
#define RIVAK_SRC_BOARD_CLOCK_H

namespace rivak {

// Seconds on the shared clock since an arbitrary start.
double clock_seconds();

}  // namespace rivak

#endif

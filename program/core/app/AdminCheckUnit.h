// Whether the user has the rights the board driver needs.
#ifndef PROGRAM_CORE_ADMINCHECKUNIT_H
#define PROGRAM_CORE_ADMINCHECKUNIT_H

namespace prog {

// Non-zero when the current user has the rights the board driver needs to open its boards, as
// the driver answers through the outside access library (RIVAK_CheckAccess of libtervio, loaded
// once from the program's folder and kept). 0 when the user lacks them, and whenever the
// question cannot be asked (no libtervio, no such function, no driver). Opens no board. Any
// thread.
int IsUserAdmin();

}  // namespace prog

#endif

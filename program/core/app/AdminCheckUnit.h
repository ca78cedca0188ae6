// Whether the user has the rights the board driver needs.
#ifndef PROGRAM_CORE_ADMINCHECKUNIT_H
#define PROGRAM_CORE_ADMINCHECKUNIT_H

namespace prog {

// Non-zero when the current user may use the board driver. The driver here is the simulated
// one, loaded into the program itself, which asks for no rights at all.
int IsUserAdmin();

}  // namespace prog

#endif

#include "app/AdminCheckUnit.h"

namespace prog {

int IsUserAdmin() {
    // The simulated driver runs inside the process: any user may open its boards.
    return 1;
}

}  // namespace prog

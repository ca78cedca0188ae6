#include "board.h"
#include "base/bus.h"

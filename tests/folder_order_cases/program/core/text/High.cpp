#include "base/Low.h"
#include "High.h"

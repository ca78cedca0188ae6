#include "rivak/board.h"
#include "tervio/api.h"

#include "tervio/api.h"
#include "zport/base.h"

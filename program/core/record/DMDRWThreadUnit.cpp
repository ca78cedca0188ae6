// The demodulator record thread needs nothing beyond the shared record loop.
#include "record/DMDRWThreadUnit.h"

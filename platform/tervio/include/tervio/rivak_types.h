/*
 * The records libtervio's callers pass (TPortIO, TMapMemBuffer, TMapMemData, TChannelIrqInfo, TInterruptInfo):
 * the driver defines them, this header hands them on, so that a caller of libtervio needs no
 * header of the driver's by name.
 */
#ifndef TERVIO_RIVAK_TYPES_H
#define TERVIO_RIVAK_TYPES_H

#include "rivak/records.h"

#endif

/*
 * libtervio: the outside access library of the rivak driver.
 * A handle is an int32, -1 invalid. Every other function returns 0 on success; any other
 * result is a failure whose reason is in the thread's last error (zp_get_last_error).
 */
#ifndef TERVIO_TERVIO_H
#define TERVIO_TERVIO_H

#include "tervio/rivak_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TERVIO_API __attribute__((visibility("default")))

/** Opens the board of that member index of the device enumeration; -1 on failure. */
TERVIO_API int32_t RIVAK_Open(uint32_t device_number);
/** Closes the handle. */
TERVIO_API int32_t RIVAK_Close(int32_t handle);
/** Reads the register at io->Address into io->Value (used when the register window is null). */
TERVIO_API int32_t RIVAK_Read(int32_t handle, TPortIO* io);
/** Writes io->Value to the register at io->Address (used when the register window is null). */
TERVIO_API int32_t RIVAK_Write(int32_t handle, TPortIO* io);
/** Maps the DMA buffers into the process and fills the record. */
TERVIO_API int32_t RIVAK_MemoryMap(int32_t handle, TMapMemData* data);
/** Unmaps the DMA buffers; the second argument is not used (pass NULL). */
TERVIO_API int32_t RIVAK_MemoryUnmap(int32_t handle, TMapMemData* unused);
/** Maps the register window; *window receives its address, NULL when the board has no plain window. */
TERVIO_API int32_t RIVAK_BARMap(int32_t handle, void** window);
/** Unmaps the register window. */
TERVIO_API int32_t RIVAK_BARUnmap(int32_t handle, void** window);
/** Fills the interrupt information (per-channel completion counters). */
TERVIO_API int32_t RIVAK_GetInterruptInfo(int32_t handle, TInterruptInfo* info);
/** Number of boards the driver presents. */
TERVIO_API int32_t DeviceSupportedCount(void);
/** Slot number of the board (0 for an invalid handle). */
TERVIO_API uint32_t RIVAK_GetSlotNumber(int32_t handle);
/**
 * Whether the calling user has the rights the driver needs to open its boards (for the simulated
 * driver: its run folder and lock files, as an open of at least one board would find them; a
 * hardware driver would ask for its device nodes). Opens and makes nothing. 0 when the user has them; else non-zero with the last error: 5
 * (ERROR_ACCESS_DENIED) when the user lacks them, ZP_ERROR_MOD_NOT_FOUND without a driver.
 */
TERVIO_API int32_t RIVAK_CheckAccess(void);

#ifdef __cplusplus
}
#endif

#endif

/*
 * The entry table of the simulated rivak kernel driver. libzport loads the driver once per
 * process (zp_driver) and libtervio calls it through this table; the functions behave as the
 * libtervio functions of the same names (tervio/tervio.h): 0 success, else a failure with the
 * thread's last error set. The driver's own failures return the error code itself as the result;
 * an injected fault returns the result it was given.
 *
 * A board is open in one process at a time, as a real driver's exclusive open makes it: handles
 * of one process share it; an open of a board another process holds fails with the last error
 * RIVAK_ERROR_ACCESS_DENIED. The hold is an flock(2) on the board's lock file in the simulator's
 * run folder (ZANDO_SIM_RUN, else $XDG_RUNTIME_DIR/zando-rivak, else /tmp/zando-rivak-<euid>),
 * one file per device path; it ends with the process's last handle of the board, a reload, or
 * the process itself, so a program that dies never leaves a board held. The run folder is made
 * (0700) when missing and used only when it is a real folder (no link) of the effective user that
 * neither group nor others may write; a lock file only when it is a plain file (no link) of that
 * user that neither group nor others may open. An open that finds either otherwise, or cannot
 * make or open them, fails with ZP_ERROR_GEN_FAILURE and a line on stderr naming the folder or
 * the file and why; it never waits on a lock.
 *
 * check_access asks, without making or opening anything, whether an open of at least one board
 * would pass those checks (a board another process holds counts: that is no matter of rights);
 * with no boards, the run folder alone answers (a missing one: whether it could be made). 0 when
 * so; else RIVAK_ERROR_ACCESS_DENIED, which is also the last error. Any thread.
 */
#ifndef RIVAK_DRIVER_H
#define RIVAK_DRIVER_H

#include "rivak/records.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RIVAK_DRIVER_VERSION 2u

/** ERROR_ACCESS_DENIED: the board is open in another process. */
#define RIVAK_ERROR_ACCESS_DENIED 5u

typedef struct rivak_driver_ops {
    uint32_t version; /* RIVAK_DRIVER_VERSION */
    int32_t (*open)(uint32_t device_number);
    int32_t (*close)(int32_t handle);
    int32_t (*read)(int32_t handle, TPortIO* io);
    int32_t (*write)(int32_t handle, TPortIO* io);
    int32_t (*memory_map)(int32_t handle, TMapMemData* data);
    int32_t (*memory_unmap)(int32_t handle);
    int32_t (*bar_map)(int32_t handle, void** window);
    int32_t (*bar_unmap)(int32_t handle, void** window);
    int32_t (*get_interrupt_info)(int32_t handle, TInterruptInfo* info);
    int32_t (*device_count)(void);
    uint32_t (*get_slot_number)(int32_t handle);
    int32_t (*check_access)(void);
} rivak_driver_ops;

/** Name of the entry function that librivak exports: const rivak_driver_ops* rivak_driver_entry(void). */
#define RIVAK_DRIVER_ENTRY "rivak_driver_entry"

__attribute__((visibility("default"))) const rivak_driver_ops* rivak_driver_entry(void);

#ifdef __cplusplus
}
#endif

#endif

/*
 * libzport: the services the system's components expect from the operating system.
 *
 * Named events and waits, the registry view, the device-interface list, the clock and sleep
 * (real or virtual), the thread's last error, Windows-Cyrillic text conversion and loading a
 * library by name from the folder of its loader. Every function is thread-safe.
 *
 * Error numbers follow the Windows ones the components were written against (ZP_ERROR_*).
 */
#ifndef ZPORT_ZPORT_H
#define ZPORT_ZPORT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZP_API __attribute__((visibility("default")))

/* ---- errors (thread's last error) ---- */
#define ZP_ERROR_SUCCESS 0u
#define ZP_ERROR_FILE_NOT_FOUND 2u
#define ZP_ERROR_ACCESS_DENIED 5u
#define ZP_ERROR_INVALID_HANDLE 6u
#define ZP_ERROR_NOT_ENOUGH_MEMORY 8u
#define ZP_ERROR_GEN_FAILURE 31u
#define ZP_ERROR_INVALID_PARAMETER 87u
#define ZP_ERROR_INSUFFICIENT_BUFFER 122u
#define ZP_ERROR_MOD_NOT_FOUND 126u
#define ZP_ERROR_PROC_NOT_FOUND 127u
#define ZP_ERROR_FILENAME_EXCED_RANGE 206u
#define ZP_ERROR_MORE_DATA 234u
#define ZP_ERROR_NO_MORE_ITEMS 259u
#define ZP_ERROR_DEVICE_NOT_CONNECTED 1167u

/** The calling thread's last error, as the last failing call left it. */
ZP_API uint32_t zp_get_last_error(void);
/** Sets the calling thread's last error. */
ZP_API void zp_set_last_error(uint32_t code);

/* ---- named events and waits ---- */
#define ZP_INFINITE 0xFFFFFFFFu
#define ZP_WAIT_OBJECT_0 0u
#define ZP_WAIT_TIMEOUT 258u
#define ZP_WAIT_FAILED 0xFFFFFFFFu

/**
 * An event handle. Handles are numbers that the process never hands out twice: a closed handle
 * is refused by every call (ZP_ERROR_INVALID_HANDLE), also after new events were made. A set,
 * reset or close wakes only the waits on that event.
 */
typedef struct zp_event zp_event;

enum zp_event_kind {
    /** Windows auto-reset: one waiter takes the signal, then the event is clear again. */
    ZP_EVENT_AUTO_RESET = 0,
    /** Windows manual-reset: stays signalled until reset. */
    ZP_EVENT_MANUAL_RESET = 1,
    /** Counting: every handle counts the signals given since it was opened, and each wait on
     *  the handle takes one; a waiter that was busy loses none. Used for the driver's buffer events. */
    ZP_EVENT_COUNTING = 2
};

/**
 * Creates an event, or opens the named one when it exists already (then kind and initial state
 * are those of the existing event). name NULL or "" makes an unnamed event. Names are
 * case-sensitive, as Windows object names are, and at most 256 bytes.
 *
 * Named auto-reset and manual-reset events are shared by the processes of one user that have
 * the same ZANDO_EVENT_SESSION (unset or empty is a session too): any of them can open, set,
 * reset and wait on the event, and an auto-reset signal is taken by one wait of one process.
 * They live in the file "events-2[-<session hash>]" (the hash is the session text's 64-bit
 * FNV-1a in 16 lower-case hex digits) of the folder "$XDG_RUNTIME_DIR/zport" (when
 * XDG_RUNTIME_DIR is a folder of this user that group and others cannot write), else
 * "<home>/.cache/zport" (the home from the password database, not $HOME, when it is such a
 * folder on a local filesystem), else "/dev/shm/zport-<euid>"; the folder is used only while it
 * is this user's, mode 0700, and the file only while it is a regular file of this user closed to
 * others. The file is rebuilt by a
 * process that finds no other using it and removed by the last one ending by exit(). An event
 * goes away when no process holds a handle of it any more, however the holders ended, so its
 * state never outlives them. When the table cannot be had (another user's folder or file, a
 * table of another layout in use, a damaged lock), named events stay in the process and the
 * reason is written once to stderr. A named counting event stays in its process (its counts are
 * per handle), unless the name is shared already.
 * A child forked without exec uses the table as a process of its own.
 * Limits: names of at most 256 bytes (ZP_ERROR_FILENAME_EXCED_RANGE past it); per table 128
 * events, 16 processes holding one event, 256 blocked waits on named events
 * (ZP_ERROR_NOT_ENOUGH_MEMORY past each: from create or open, or the wait fails) and 256
 * processes (past it, a process's named events stay in it, as when the table cannot be had).
 * Returns a new handle; NULL with the last error set when out of memory (or
 * ZP_ERROR_INVALID_PARAMETER for an unknown kind, ZP_ERROR_FILENAME_EXCED_RANGE for a name
 * too long, ZP_ERROR_NOT_ENOUGH_MEMORY when the shared table is full). On success the last error is 183
 * (ERROR_ALREADY_EXISTS) when an existing event was opened, else ZP_ERROR_SUCCESS.
 * A counting event created signalled gives its one signal to the creating handle.
 */
ZP_API zp_event* zp_event_create(const char* name, int kind, int initially_signalled);
/** Opens an existing named event. NULL with ZP_ERROR_FILE_NOT_FOUND when none has that name (or
 *  the shared table's reason when it cannot be had: ZP_ERROR_ACCESS_DENIED, ZP_ERROR_GEN_FAILURE). */
ZP_API zp_event* zp_event_open(const char* name);
/** Signals the event. 1 done; 0 on a null (or closed) handle, last error ZP_ERROR_INVALID_HANDLE
 *  (ZP_ERROR_GEN_FAILURE for a named event when the shared table's lock cannot be had). */
ZP_API int zp_event_set(zp_event* event);
/** Clears the event (and this handle's count for a counting event). 1 done; 0 on a null handle. */
ZP_API int zp_event_reset(zp_event* event);
/** Closes the handle; the event goes away with its last handle. NULL is ignored. */
ZP_API void zp_event_close(zp_event* event);
/**
 * Waits until one of count (1..8) events is signalled, or ms milliseconds (ZP_INFINITE: no limit)
 * have passed in real time. Returns ZP_WAIT_OBJECT_0 + index of the event taken (the lowest index
 * when several are signalled), ZP_WAIT_TIMEOUT, or ZP_WAIT_FAILED (bad arguments, or one of the
 * handles closed while waiting, or no room in the shared table for a wait on a named event,
 * ZP_ERROR_NOT_ENOUGH_MEMORY, or the shared table's lock cannot be had, ZP_ERROR_GEN_FAILURE).
 * Real time even when the clock is virtual. A wait on a named event finds a signal by itself
 * within 100 ms even when the process that set it died before waking the wait.
 */
ZP_API uint32_t zp_wait_any(zp_event* const* events, uint32_t count, uint32_t ms);
/** zp_wait_any on one event. */
ZP_API uint32_t zp_wait_one(zp_event* event, uint32_t ms);

/** What the event table has done since the process started; for tests of the wake-up rule. */
typedef struct zp_event_stats {
    /** Wake-ups this process sent to its blocked waits: one per blocked wait on the event for each set, and one
     *  per blocked wait on the handle for each close. */
    uint64_t wakeups;
    /** Waits of this process blocked now. */
    uint32_t blocked_waits;
} zp_event_stats;
/** Fills *out (NULL is ignored). */
ZP_API void zp_event_get_stats(zp_event_stats* out);

/* ---- registry view over a .reg export file (ZANDO_REGISTRY) ---- */
#define ZP_REG_NONE 0u
#define ZP_REG_SZ 1u
#define ZP_REG_BINARY 3u
#define ZP_REG_DWORD 4u
#define ZP_REG_QWORD 11u

/**
 * Reads value `name` of registry key `key` (full path such as
 * "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\rivak\\Parameters"; letter case ignored).
 * The file named by ZANDO_REGISTRY is read anew on every call; without it no key exists.
 * On entry *size is the capacity of data (data may be NULL with *size 0 to ask for the size).
 * Returns ZP_ERROR_SUCCESS (type, data and *size filled), ZP_ERROR_FILE_NOT_FOUND (no such key or
 * value) or ZP_ERROR_MORE_DATA (*size set to the size needed, data untouched).
 * name NULL or "" is the key's default value (@). type may be NULL; it is filled on
 * ZP_ERROR_MORE_DATA too. String values (REG_SZ) come back in UTF-8 with their NUL. size NULL
 * gives ZP_ERROR_INVALID_PARAMETER. Files over 16 MiB count as unreadable.
 */
ZP_API uint32_t zp_reg_query(const char* key, const char* name, uint32_t* type, void* data,
                             uint32_t* size);
/** ZP_ERROR_SUCCESS when the key exists (a key whose sub-key is listed exists too), else
 *  ZP_ERROR_FILE_NOT_FOUND. */
ZP_API uint32_t zp_reg_key_exists(const char* key);

/* ---- device-interface list ---- */
/* Classes compare ignoring letter case. Failed queries also set the last error. */
/** The driver registers one present device under an interface class ("{guid}"); a path already
 *  registered under the class is not added twice. */
ZP_API void zp_devif_add(const char* class_guid, const char* device_path);
/** The driver removes every device it registered under the class. */
ZP_API void zp_devif_clear(const char* class_guid);
/** Makes the next `count` device-set queries fail (the set cannot be had). */
ZP_API void zp_devif_fail_queries(uint32_t count);
/**
 * Present devices of the class. Loads the driver on first use.
 * Returns ZP_ERROR_SUCCESS with *count set, or ZP_ERROR_GEN_FAILURE when the set cannot be had.
 */
ZP_API uint32_t zp_devif_count(const char* class_guid, uint32_t* count);
/**
 * Device path of member `index` of the class. Returns ZP_ERROR_SUCCESS (out holds the path and its
 * NUL), ZP_ERROR_NO_MORE_ITEMS (no such member), ZP_ERROR_INSUFFICIENT_BUFFER (*needed set to the
 * bytes needed, NUL included), or ZP_ERROR_GEN_FAILURE (the set cannot be had).
 */
ZP_API uint32_t zp_devif_path(const char* class_guid, uint32_t index, char* out, size_t capacity,
                              size_t* needed);

/* ---- the driver ---- */
/**
 * The simulated kernel driver's entry table (librivak, loaded once from this library's folder).
 * NULL when it cannot be loaded; the last error is then ZP_ERROR_MOD_NOT_FOUND. The load is
 * tried once per process: a failure stays a failure.
 */
ZP_API const void* zp_driver(void);

/* ---- clock and sleep ---- */
/** High-resolution counter. Real mode: steady-clock nanoseconds. Virtual mode: microseconds, and
 *  every read advances it by one. Switching modes never turns time (counter/frequency) back. */
ZP_API int64_t zp_clock_counter(void);
/** Counts per second of zp_clock_counter. */
ZP_API int64_t zp_clock_frequency(void);
/** Blocks for ms milliseconds; in virtual mode returns at once and advances the clock. */
ZP_API void zp_sleep_ms(uint32_t ms);
/** 1 when the clock is virtual (ZANDO_CLOCK=virtual at first use, or set by zp_clock_set_virtual). */
ZP_API int zp_clock_is_virtual(void);
/** Switches the clock between real (0) and virtual (1). */
ZP_API void zp_clock_set_virtual(int on);

/* ---- Windows-Cyrillic (code page 1251) text ---- */
/**
 * Converts a NUL-terminated CP1251 text to UTF-8 into out (capacity bytes, always NUL-terminated
 * when capacity > 0; truncated at a character boundary). Returns the length the whole text needs,
 * without the NUL. Byte 0x98, which the code page lacks, becomes U+FFFD.
 */
ZP_API size_t zp_cp1251_to_utf8(const char* in, char* out, size_t capacity);
/** Converts UTF-8 to CP1251 the same way; characters the code page lacks become '?', and so does
 *  each malformed UTF-8 sequence (as zport/utf8.hpp defines one). */
ZP_API size_t zp_utf8_to_cp1251(const char* in, char* out, size_t capacity);

/* ---- files named by settings ---- */
/**
 * Opens for reading a file that a setting, an argument or another file names, never blocking:
 * only a regular file opens (a link to one too). A FIFO, a device, a socket or a folder is
 * refused at once and not opened at all, and one put in its place meanwhile is refused after an
 * open that cannot block either. Returns a descriptor (read-only, close-on-exec, reads blocking as
 * usual) that the caller closes, or -1 with errno: the system's reason (ENOENT, EACCES, ...),
 * EISDIR for a folder, EINVAL for any other file that is no regular file (and for path NULL or
 * ""). Leaves the last error alone. The C++ helpers are in zport/file.hpp.
 */
ZP_API int zp_open_regular_file(const char* path);

/* ---- loading libraries ---- */
/**
 * Loads library `name` from the folder of the module (library or program) that contains the
 * address `anchor`; never from the working directory or the search path. A Windows name
 * "x.dll" stands for "libx.so" (x lower-cased; any letter case of ".dll"). The name must be a
 * plain file name (no '/' nor '\\', not "." or ".."); anchor must not be NULL.
 * Returns the handle, or NULL with the last error set (ZP_ERROR_MOD_NOT_FOUND,
 * ZP_ERROR_INVALID_PARAMETER).
 */
ZP_API void* zp_load_library(const char* name, const void* anchor);
/**
 * Address of `symbol` defined in the library itself (a symbol that only a dependency defines
 * is not found). NULL with ZP_ERROR_PROC_NOT_FOUND.
 */
ZP_API void* zp_get_proc(void* library, const char* symbol);
/** Unloads a library loaded by zp_load_library. NULL is ignored. */
ZP_API void zp_free_library(void* library);

#ifdef __cplusplus
}
#endif

#endif

/*
 * libquosset: blocks of recorded data handed to other processes through POSIX shared memory.
 *
 * One segment per device number, named "/zando_quosset_<uid>_<device>" (the user id keeps the
 * segments of different users apart), created for this user only (mode 0600). The segment is a
 * header, a record per slot and a ring of slots of one block each; quosset/layout.h gives it
 * byte by byte. The writer fills the ring in order and never waits for readers; a reader
 * (quosset/reader.h, or the tool quosset_read) follows it from another process and sees every
 * block in order, or learns how many it missed itself and how many the writer lost (blocks its
 * source never delivered, which the writer reports with NoteLostBlocks).
 *
 * The writer functions are exported in C; each returns 0 on success or a QUOSSET_E_* code. All
 * may be called from any thread; connect and disconnect are serialised with writes of
 * the same device, so a disconnect that meets a write in progress waits for it to finish (one
 * block's copy) and the write after it is refused.
 */
#ifndef QUOSSET_QUOSSET_H
#define QUOSSET_QUOSSET_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QUOSSET_API __attribute__((visibility("default")))

#define QUOSSET_OK 0
/** A bad argument: mode other than 0, device above 255, block size 0 or above
 *  QUOSSET_MAX_BLOCK_SIZE, a null handle or block address. */
#define QUOSSET_E_ARGUMENT 1
/** WriteToMem: the handle is not (or no longer) connected. */
#define QUOSSET_E_NOT_CONNECTED 2
/** Connect2SharedMem: the device is connected already with another block size. */
#define QUOSSET_E_BLOCK_SIZE 3
/** Connect2SharedMem: another process writes this device's segment now. */
#define QUOSSET_E_BUSY 4
/** Connect2SharedMem: a segment of that name exists that is not this user's own (another owner,
 *  or access for others): it is left alone and not trusted. */
#define QUOSSET_E_FOREIGN 5
/** The operating system refused (shared memory could not be created, sized or mapped). */
#define QUOSSET_E_SYSTEM 6

/** Largest block size (64 MiB). */
#define QUOSSET_MAX_BLOCK_SIZE 0x4000000u

/**
 * Connects this process as the writer of device `DeviceNum` (0..255) with blocks of BlockSize
 * bytes, creating the device's segment, and fills *Handle. Mode is reserved and must be 0.
 * Connecting a device that this process has connected with the same block size hands out the
 * same handle again and returns 0. A segment left by a writer that is gone (or built with
 * another layout) is replaced by a fresh one, and readers still following the old one learn that
 * its writer died; a segment that another living process writes is refused (QUOSSET_E_BUSY), and
 * one that is not this user's own (QUOSSET_E_FOREIGN). On failure QuossetErrorText says why.
 */
QUOSSET_API int32_t Connect2SharedMem(int32_t Mode, uint32_t DeviceNum, uint32_t BlockSize, uint32_t* Handle);

/**
 * Appends one block (the connected block size, read from Block) to the ring as the next block
 * in sequence. Never waits for readers: a slot a reader has not taken yet is overwritten (the
 * reader counts it as missed). Returns 0; QUOSSET_E_ARGUMENT for a null Block;
 * QUOSSET_E_NOT_CONNECTED for a handle that was never handed out or whose device was
 * disconnected since.
 */
QUOSSET_API int32_t WriteToMem(uint32_t Handle, const void* Block);

/**
 * Reports that Count blocks were lost before the next block this connection writes (its source
 * never delivered them): the segment's lost count grows by Count at once, and the next block
 * written carries the gap (quosset/layout.h, Losses). Several calls before one block add up.
 * Returns 0 (also for Count 0); QUOSSET_E_NOT_CONNECTED as WriteToMem.
 */
QUOSSET_API int32_t NoteLostBlocks(uint32_t Handle, uint32_t Count);

/**
 * Disconnects device `DeviceNum`: marks the segment closed (readers then read what is left and
 * end), removes its name and unmaps it; every handle of the connection becomes invalid. A device
 * that is not connected gives 0 as well. Mode is reserved and must be 0.
 */
QUOSSET_API int32_t DisconnectSharedMem(int32_t Mode, uint32_t DeviceNum);

/** A static English text for a result code. */
QUOSSET_API const char* QuossetResultText(int32_t Result);

/**
 * Why the calling thread's last Connect2SharedMem or DisconnectSharedMem failed, in English,
 * naming the segment and, when another process writes it, that process's id: "the shared memory
 * /zando_quosset_1000_0 is written by another process (process 4711)". Empty after a success.
 * The text stays valid until the thread's next call of either function.
 */
QUOSSET_API const char* QuossetErrorText(void);

#ifdef __cplusplus
}
#endif

#endif

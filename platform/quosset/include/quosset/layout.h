/*
 * The layout of a device's shared segment, for programs that read it without the library.
 * Layout version 2; the writer (quosset.h) and the reader (reader.h) of this library speak this
 * version only.
 *
 * Name and access. POSIX shared memory "/zando_quosset_<euid>_<device>" (on Linux the file
 * /dev/shm/zando_quosset_<euid>_<device>), owned by the writer's user, mode 0600. Trust a
 * segment only when it is a regular file of your own user with no access for others. The
 * writer holds an exclusive flock(2) on it while it is connected.
 *
 * Contents, integers in the machine's byte order, each naturally aligned:
 *
 *   offset 0                 struct quosset_header (128 bytes)
 *   offset slots_offset      slot_count records struct quosset_slot (32 bytes each)
 *   offset data_offset       slot_count slots of slot_stride bytes (data_offset is page aligned);
 *                            block n (counted from 0 at the connect) lies in slot n % slot_count,
 *                            its first block_size bytes
 *   total_bytes              the segment's size
 *
 * Creation: the writer fills the header and writes `magic` last (release); a header whose magic
 * is not QUOSSET_MAGIC is not ready or not this library's. Check `version` and `header_bytes`
 * before anything else.
 *
 * Writing block n (one writer; readers never write):
 *   1. slot record n % slot_count: stamp := 2n+1 (the block is being written)
 *   2. lost_before and lost_total of that record, then the block's bytes into its slot
 *   3. stamp := 2n+2 (release): block n is complete
 *   4. header write_sequence := n+1 (release)
 * A reader that wants block n (n < write_sequence, n >= write_sequence - slot_count) loads the
 * stamp (acquire), expects 2n+2, copies the record's loss fields and the block, then loads the
 * stamp again: only when it is still 2n+2 is the copy block n. Otherwise the writer overwrote
 * the slot meanwhile: the reader has missed block n.
 *
 * Losses. Blocks the writer never had (its source lost them before they could be written) are
 * not in the ring and not in the sequence: the numbering has no gap for them. The writer counts
 * them in the header's lost_blocks and marks the first block it writes after such a gap: that
 * block's lost_before says how many blocks are missing directly before it, its lost_total the
 * writer's count up to and including that gap. A source that can place a loss only within a few
 * blocks (the operator program's, for buffers its board dropped) has it marked on the first block
 * surely after it. Blocks a reader misses (overwritten before it
 * read them) are the reader's own loss and appear nowhere in the segment.
 *
 * End. A writer that disconnects sets state QUOSSET_STATE_CLOSED (release) after its last
 * block. A writer that dies leaves state QUOSSET_STATE_LIVE: a reader learns of its death from
 * writer_pid (no such process, or a process that started at another time than writer_start), and
 * the next writer of the device, taking the name over, sets QUOSSET_STATE_ABANDONED in the old
 * segment for readers that still map it. A state other than these three, or a writer_pid of 0 or
 * below, marks a damaged segment: nothing tells whether its writer lives or closed it, and the
 * library's reader refuses it (also when it finds it so while reading).
 *
 * Versions. 1: a bare 8-byte stamp per slot at slots_offset, no loss fields (lost_blocks and
 * writer_start were reserved and zero). 2: this layout. A reader refuses a version it does not
 * know; a writer replaces a segment of another version only once its writer is gone.
 */
#ifndef QUOSSET_LAYOUT_H
#define QUOSSET_LAYOUT_H

#include <stdint.h>

#define QUOSSET_MAGIC 0x544553534F55515AULL /* "ZQUOSSET" in memory on a little-endian machine */
#define QUOSSET_LAYOUT_VERSION 2u

#define QUOSSET_STATE_LIVE 1u      /* a writer is connected (or died without disconnecting) */
#define QUOSSET_STATE_CLOSED 2u    /* the writer disconnected */
#define QUOSSET_STATE_ABANDONED 3u /* the writer died; a later writer took the name over */

struct quosset_header {
    uint64_t magic;          /*   0: QUOSSET_MAGIC, written last at creation */
    uint32_t version;        /*   8: QUOSSET_LAYOUT_VERSION */
    uint32_t header_bytes;   /*  12: sizeof(struct quosset_header), 128 */
    uint32_t block_size;     /*  16: bytes of one block */
    uint32_t slot_count;     /*  20: blocks the ring holds */
    uint32_t slot_stride;    /*  24: bytes between slots: block_size rounded up to 64 */
    uint32_t device;         /*  28: the device number of the name */
    uint64_t slots_offset;   /*  32: the slot records */
    uint64_t data_offset;    /*  40: the first slot */
    uint64_t total_bytes;    /*  48: the segment's size */
    uint64_t write_sequence; /*  56: blocks completely written */
    uint32_t state;          /*  64: QUOSSET_STATE_* */
    int32_t writer_pid;      /*  68: the writing process */
    uint64_t lost_blocks;    /*  72: blocks the writer lost so far (see Losses) */
    uint64_t writer_start;   /*  80: the writer's start time, clock ticks after boot
                                     (field 22 of /proc/<pid>/stat); 0 when unknown */
    uint8_t reserved[40];    /*  88: zero */
};

struct quosset_slot {
    uint64_t stamp;       /*  0: 0 never written; 2n+1 block n being written; 2n+2 block n complete */
    uint64_t lost_before; /*  8: blocks the writer lost directly before this block (0: no gap) */
    uint64_t lost_total;  /* 16: the writer's lost blocks up to this block, lost_before included */
    uint64_t reserved;    /* 24: zero */
};

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(quosset_header) == 128 && offsetof(quosset_header, write_sequence) == 56 &&
              offsetof(quosset_header, state) == 64 && offsetof(quosset_header, writer_pid) == 68 &&
              offsetof(quosset_header, lost_blocks) == 72 && offsetof(quosset_header, writer_start) == 80);
static_assert(sizeof(quosset_slot) == 32);
#endif

#endif

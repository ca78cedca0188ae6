// The reader side of libquosset: follows one device's ring of blocks from another process (or
// thread), in order; counts the blocks the writer overwrote before they were read (missed) apart
// from the blocks the writer itself lost before it wrote them (quosset/layout.h, Losses).
//
// A Reader belongs to one thread at a time. It never writes to the segment, so any number of
// readers may follow one writer; a slow reader slows nobody.
#ifndef QUOSSET_READER_H
#define QUOSSET_READER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#define QUOSSET_CPP_API __attribute__((visibility("default")))

namespace quosset {

// The segment name of a device for the calling user ("/zando_quosset_<uid>_<device>").
QUOSSET_CPP_API std::string segment_name(uint32_t device);

class QUOSSET_CPP_API Reader {
public:
    enum class OpenResult {
        Opened,
        NoSegment,  // no writer has connected the device (or it disconnected)
        Foreign,    // the name belongs to another user or grants access to others
        Corrupt,    // not a segment of this library (bad magic, version or geometry), or
                    // damaged: a state no writer sets, or no writing process named
        System,     // the operating system refused
    };

    // Opens the device's segment and places the reader at the oldest block the ring still
    // holds. On failure returns nullptr with the reason in *result and a message in *error.
    static std::unique_ptr<Reader> open(uint32_t device, OpenResult* result, std::string* error);

    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    uint32_t block_size() const;
    uint32_t slot_count() const;
    // Sequence number (from 0 at the writer's connect) of the block next() will try next.
    uint64_t position() const;
    // Blocks written so far.
    uint64_t written() const;
    // Blocks the writer lost so far (its whole recording, also before this reader came).
    uint64_t writer_lost() const;
    // The writing process, as the segment names it.
    int32_t writer_pid() const;
    // The writer ended without disconnecting (it died, or a later writer took its name over):
    // what the ring holds is the last it wrote, and nothing more will come.
    bool writer_died() const;
    // Why the segment was found damaged while it was read (Status::Damaged); empty before.
    std::string damage() const;

    enum class Status {
        Block,      // a block was copied
        Pending,    // the next block is not written yet
        Closed,     // the writer disconnected and every block left was read or missed
        Abandoned,  // the writer died (writer_died) and every block left was read or missed
        Damaged,    // the header took a state no writer sets or lost its writer's process id
                    // (damage() says which) and every block left was read or missed: nothing
                    // tells any more whether the writer lives or closed it
    };
    struct Next {
        Status status = Status::Pending;
        uint64_t sequence = 0;     // Block: its sequence number
        uint64_t missed = 0;       // blocks skipped (overwritten unread) since the previous result
        uint64_t writer_lost = 0;  // blocks the writer lost since the previous result: with a
                                   // Block, directly before it (or before the blocks missed)
    };
    // Copies the next block into out, which must hold block_size() bytes (a shorter span gives
    // Pending and copies nothing). Never blocks.
    Next next(std::span<std::byte> out);
    // next(), waiting up to timeout_ms (real time) for a block to come; polls every millisecond.
    Next wait_next(std::span<std::byte> out, uint32_t timeout_ms);

private:
    struct Impl;
    explicit Reader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace quosset

#endif

// Where a recording goes: a file, or the shared memory of libquosset. A sink belongs to one
// record thread, which opens, feeds and closes it.
//
// A file is opened, written and closed by the sink's own writer thread, behind a queue of up to
// kFileQueueBytes: the record thread only hands its copies over, so a disk that stalls for a
// moment (write-back, another writer) costs no DMA buffer. A buffer that finds the queue full is
// dropped and reported as such, never waited for.
#ifndef PROGRAM_CORE_RECORDSINK_H
#define PROGRAM_CORE_RECORDSINK_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "record/RecordFile.h"

namespace prog {

// A recording's destination, fixed when the recording starts and handed to the thread whole.
struct TRecordTarget {
    enum class Kind : uint8_t { File = 0, SharedMemory = 1 };
    Kind Destination = Kind::File;
    std::string FileName;          // File: UTF-8 path; the file is (re)written from its start
    uint32_t MemHandle = 0;        // SharedMemory: the handle Connect2SharedMem gave
    uint32_t BlockSize = 0x20000;  // SharedMemory: the block size connected
};

// About 1.6 s of the IQ channel's top rate.
inline constexpr size_t kFileQueueBytes = 64u << 20;

class TRecordSink {
public:
    enum class TWrite { Written, Dropped, Failed };

    TRecordSink();
    ~TRecordSink();
    TRecordSink(const TRecordSink&) = delete;
    TRecordSink& operator=(const TRecordSink&) = delete;

    // Opens the destination. File: created or emptied and locked against other writers (a second
    // writer is refused before the file is touched; a link or a file that is not a regular one is
    // refused), by the writer thread, whose verdict this waits for. False with a UTF-8 reason in
    // *error; for a file, FileError() then says what was wrong with it.
    bool Open(const TRecordTarget& target, std::string* error);
    // Appends one whole buffer. File: the buffer's contents are taken over (the vector comes back
    // with a recycled one of the same size); Dropped when the queue is full; Failed when the
    // writer failed (disk full, file-size limit): the file then holds the whole buffers before
    // the failing one only. Shared memory: a shorter buffer is padded with zeros, a longer one
    // refused. Failed comes with the reason in *error; the caller closes the sink.
    TWrite Write(std::vector<std::byte>& buffer, std::string* error);
    // Writes what is queued and closes. Idempotent. False with the reason in *error when the
    // writer failed and no Write has said so yet.
    bool Close(std::string* error);

    bool IsOpen() const { return open_; }
    // Why the last Open of a file failed (Fault None when it did not).
    const TRecordFileError& FileError() const { return fileError_; }
    // Bytes recorded since Open: in the file, or handed to shared memory.
    uint64_t Bytes() const;

private:
    struct TFileWriter;
    TWrite WriteMemory(std::span<const std::byte> buffer, std::string* error);

    TRecordTarget target_;
    bool open_ = false;
    uint64_t memoryBytes_ = 0;
    std::vector<std::byte> block_;  // shared memory: a short buffer padded to the block size
    std::unique_ptr<TFileWriter> file_;
    TRecordFileError fileError_;
};

}  // namespace prog

#endif

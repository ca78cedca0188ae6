// The record file as the recording opens it: at the start, to learn whether the name is usable
// and to empty it once the operator agreed, and in the record sink's writer thread, to write it.
// A recording writes into regular files only, never through a symbolic link (the question before
// emptying a file names the link, not what it points to), and never cuts a file that another
// writer holds: the file's exclusive lock is taken before anything changes it.
#ifndef PROGRAM_CORE_RECORDFILE_H
#define PROGRAM_CORE_RECORDFILE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/MessageNumbers.h"

namespace prog {

enum class TRecordFileFault : uint8_t {
    None,
    NoName,      // the name is empty
    Link,        // the name is a symbolic link
    Busy,        // another writer holds the file's lock
    NotRegular,  // a device, a pipe or another file that is not a regular one
    System,      // the system refused: Errno says why (missing folder, read-only, no access ...)
};

struct TRecordFileError {
    TRecordFileFault Fault = TRecordFileFault::None;
    int Errno = 0;
};

// The file a record file name stands for: an absolute name as it is, a relative one inside the
// program's Data/ folder, programDir + "Data/" + name (where the file dialog opens: never the
// folder the program happened to be started from); an empty name stays empty.
std::string RecordFilePath(std::string_view name, std::string_view programDir);

// The message-table row that says what `fault` means; nothing for System and None, whose reason
// is the system's text of Errno.
std::optional<TMsg> RecordFileFaultMessage(TRecordFileFault fault);

class TRecordFile {
public:
    TRecordFile() = default;
    ~TRecordFile() { Close(); }
    TRecordFile(const TRecordFile&) = delete;
    TRecordFile& operator=(const TRecordFile&) = delete;

    // Opens `path` (UTF-8) for writing, creating it (mode 0644 less the umask) when it does not
    // exist, and takes its exclusive lock (flock, never waiting). The file's contents are not
    // touched. False with Error() set; nothing is created then, except when the lock or the type
    // check fails after a creation (the empty file stays). Any thread; one object per thread.
    bool Open(const std::string& path);
    // Empties the file (the lock is ours). False with Error() set (System).
    bool Empty();
    // Releases the lock and closes. Idempotent.
    void Close();

    int Fd() const { return fd_; }
    // Whether Open created the file (it did not exist before).
    bool Created() const { return created_; }
    const TRecordFileError& Error() const { return error_; }

private:
    bool Fail(TRecordFileFault fault, int err);

    int fd_ = -1;
    bool created_ = false;
    TRecordFileError error_;
};

}  // namespace prog

#endif

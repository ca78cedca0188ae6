/*
 * Turns a record file name into a path and opens that file for a recording. Open tries the
 * existing file first, creates it exclusively when it is absent, and checks through lstat and
 * fstat what kind of file the name is. It then takes a non-blocking exclusive flock, and Empty
 * truncates the file under that lock. Every failure goes through Fail, which closes the descriptor
 * and keeps the fault kind with its errno. RecordFileFaultMessage maps each kind except System and
 * None to a message-table row.
 */
#include "record/RecordFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace prog {

std::string RecordFilePath(std::string_view name, std::string_view programDir) {
    // An empty or absolute name comes back unchanged. For example, "rec.bin" with programDir
    // "/opt/p" becomes "/opt/p/Data/rec.bin"; the slash is added only when programDir lacks one.
    if (name.empty() || name.front() == '/') return std::string(name);
    std::string path(programDir);
    if (!path.empty() && path.back() != '/') path += '/';
    return path + "Data/" + std::string(name);
}

std::optional<TMsg> RecordFileFaultMessage(TRecordFileFault fault) {
    switch (fault) {
    case TRecordFileFault::NoName: return kMsgRecordNoName;
    case TRecordFileFault::Link: return kMsgRecordLink;
    case TRecordFileFault::Busy: return kMsgRecordBusy;
    case TRecordFileFault::NotRegular: return kMsgRecordNotRegular;
    default: return std::nullopt;
    }
}

bool TRecordFile::Fail(TRecordFileFault fault, int err) {
    // Closing first drops any lock already taken, so a failed Open never leaves the file held.
    Close();
    error_ = {fault, err};
    return false;
}

bool TRecordFile::Open(const std::string& path) {
    Close();
    error_ = {};
    created_ = false;
    if (path.empty()) return Fail(TRecordFileFault::NoName, 0);
    // O_NOFOLLOW: a link as the last part of the name is refused (ELOOP), never followed.
    // O_NONBLOCK: opening a pipe that nobody reads fails instead of waiting for a reader.
    constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(path.c_str(), kFlags);
    // Only a missing file leads to the create. O_EXCL makes the create fail, rather than open
    // whatever appeared in between.
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
        created_ = fd >= 0;
        // EEXIST: a link or a file came meanwhile; open it as it is now.
        if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), kFlags);
    }
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        // lstat looks at the name itself, so a link refused by O_NOFOLLOW is reported as Link
        // rather than as ELOOP's text. ENXIO, which a pipe without a reader gives under
        // O_NONBLOCK, is reported as NotRegular.
        if (::lstat(path.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) return Fail(TRecordFileFault::Link, err);
            if (err == ENXIO || (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)))
                return Fail(TRecordFileFault::NotRegular, err);
        }
        return Fail(TRecordFileFault::System, err);
    }
    fd_ = fd;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return Fail(TRecordFileFault::System, errno);
    if (!S_ISREG(st.st_mode)) return Fail(TRecordFileFault::NotRegular, 0);
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    // LOCK_NB makes a file already locked elsewhere fail at once with EWOULDBLOCK, reported as
    // Busy, instead of waiting.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        return Fail(err == EWOULDBLOCK ? TRecordFileFault::Busy : TRecordFileFault::System, err);
    }
    return true;
}

bool TRecordFile::Empty() {
    if (fd_ < 0) return Fail(TRecordFileFault::System, EBADF);
    if (::ftruncate(fd_, 0) != 0) return Fail(TRecordFileFault::System, errno);
    return true;
}

void TRecordFile::Close() {
    if (fd_ >= 0) ::close(fd_);  // also drops the lock
    fd_ = -1;
}

}  // namespace prog

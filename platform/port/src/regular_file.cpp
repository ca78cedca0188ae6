// Opening files that settings name: a FIFO without a writer would block an open(2) for good, a
// device may act on its open; both are told from a regular file before anything is opened.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "zport/zport.h"

namespace {

// 0 for a regular file, else the errno that zp_open_regular_file gives it.
int kind_error(mode_t mode) {
    if (S_ISREG(mode)) return 0;
    return S_ISDIR(mode) ? EISDIR : EINVAL;
}

}  // namespace

extern "C" ZP_API int zp_open_regular_file(const char* path) {
    if (path == nullptr || path[0] == '\0') {
        errno = EINVAL;
        return -1;
    }
    struct stat info {};
    if (::stat(path, &info) != 0) return -1;
    if (const int err = kind_error(info.st_mode); err != 0) {
        errno = err;
        return -1;
    }
    // Swapped for a FIFO or a device since the stat: non-blocking, and no controlling terminal.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    int err = ::fstat(fd, &info) != 0 ? errno : kind_error(info.st_mode);
    if (err == 0) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) err = errno;
    }
    if (err != 0) {
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

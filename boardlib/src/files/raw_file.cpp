#include "files/raw_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "zport/zport.h"

namespace zando {

RawFile::RawFile(const char* path) {
    if (path == nullptr) return;
    // Only a regular file opens: a FIFO without a writer cannot hang the open.
    const int fd = zp_open_regular_file(path);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    size_ = static_cast<uint64_t>(st.st_size);
}

RawFile::~RawFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawFile::Read(std::span<std::byte> out) {
    if (fd_ < 0 || out.size() < size_) return false;
    if (::lseek(fd_, 0, SEEK_SET) != 0) return false;
    uint64_t done = 0;
    while (done < size_) {
        const uint64_t left = size_ - done;
        const size_t chunk = left > (size_t{1} << 30) ? (size_t{1} << 30) : static_cast<size_t>(left);
        const ssize_t got = ::read(fd_, out.data() + done, chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return false;  // the file shrank since it was opened
        done += static_cast<uint64_t>(got);
    }
    return true;
}

}  // namespace zando
